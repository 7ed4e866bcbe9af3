#include "platform/jpeg/jpeg_check.h"

#include <csetjmp>
#include <cstdlib>

#include <jpeglib.h>

namespace brevanox {
namespace {

struct _errors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void _on_error(j_common_ptr info) {
  std::longjmp(reinterpret_cast<_errors*>(info->err)->jump, 1);
}

// Warnings are counted, never printed.
void _on_message(j_common_ptr info, int level) {
  if (level < 0) ++info->err->num_warnings;
}

// Plain C objects only from here on: a longjmp must not skip a destructor.
bool _decode(const unsigned char* data, std::size_t size, long max_pixels, PictureSize* out) {
  jpeg_decompress_struct reader{};
  _errors errors{};
  reader.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = _on_error;
  errors.manager.emit_message = _on_message;
  // volatile: it changes after setjmp and the error path frees it.
  JSAMPLE* volatile row = nullptr;
  if (setjmp(errors.jump) != 0) {
    std::free(row);
    jpeg_destroy_decompress(&reader);
    return false;
  }
  jpeg_create_decompress(&reader);
  jpeg_mem_src(&reader, data, size);
  if (jpeg_read_header(&reader, TRUE) != JPEG_HEADER_OK) longjmp(errors.jump, 1);
  const long pixels = static_cast<long>(reader.image_width) * static_cast<long>(reader.image_height);
  if (reader.image_width == 0 || reader.image_height == 0 || pixels > max_pixels) longjmp(errors.jump, 1);
  jpeg_start_decompress(&reader);
  const auto stride = static_cast<std::size_t>(reader.output_width) * static_cast<std::size_t>(reader.output_components);
  row = static_cast<JSAMPLE*>(std::malloc(stride));
  if (row == nullptr) longjmp(errors.jump, 1);
  while (reader.output_scanline < reader.output_height) {
    JSAMPROW rows[1] = {static_cast<JSAMPROW>(row)};
    if (jpeg_read_scanlines(&reader, rows, 1) != 1) longjmp(errors.jump, 1);
  }
  jpeg_finish_decompress(&reader);
  const bool clean = errors.manager.num_warnings == 0;
  out->width = static_cast<int>(reader.image_width);
  out->height = static_cast<int>(reader.image_height);
  std::free(row);
  row = nullptr;
  jpeg_destroy_decompress(&reader);
  return clean;
}

}  // namespace

std::optional<PictureSize> jpeg_decoded_size(std::string_view bytes, long max_pixels) {
  if (bytes.empty()) return std::nullopt;
  PictureSize size;
  if (!_decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
               max_pixels, &size)) {
    return std::nullopt;
  }
  return size;
}

}  // namespace brevanox
