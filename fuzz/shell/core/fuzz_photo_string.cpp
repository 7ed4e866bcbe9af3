// Photo strings and pictures from other players: base64, the marker walk and
// the decode on arbitrary bytes. Never a crash; the strict walk never takes
// what the lenient one refuses, and a decoded text encodes back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/core/profile_photo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace photo = brevanox::ProfilePhoto;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto decoded = photo::base64_decode(bytes)) {
    if (photo::base64_encode(*decoded) != bytes) std::abort();
  }
  const bool strict_text = photo::valid(bytes);
  const auto lenient_text = photo::_photo_bytes(bytes, false);
  if (strict_text && !lenient_text) std::abort();

  const auto strict = photo::_jpeg_size(bytes, true);
  const auto lenient = photo::_jpeg_size(bytes, false);
  if (strict && (!lenient || !(*strict == *lenient))) std::abort();
  if (lenient && !photo::within_source_limits(*lenient)) std::abort();
  if (const auto png = photo::_png_size(bytes); png && (png->width < 1 || png->height < 1)) std::abort();
  // The decoder sees the raw bytes too, kept small so the run stays fast.
  brevanox::jpeg_decoded_size(bytes, 256 * 256);
  // And the same bytes as a photo string's content.
  photo::valid(photo::base64_encode(bytes.substr(0, photo::MAX_PHOTO_BYTES)));
  return 0;
}
