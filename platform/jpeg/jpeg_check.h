#pragma once
// A full decode of a JPEG in memory, for checks that must know the picture
// really decodes (not only that its markers look right). Decoding goes
// through libjpeg-turbo, the same decoder Qt's image reader uses here.
#include <optional>
#include <string_view>

namespace brevanox {

struct PictureSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The picture's size when every scan line decodes without an error or a
// warning (corrupt or missing data counts as failure) and the picture is at
// most max_pixels; nothing otherwise. Never throws, writes nothing to stderr.
std::optional<PictureSize> jpeg_decoded_size(std::string_view bytes, long max_pixels);

}  // namespace brevanox
