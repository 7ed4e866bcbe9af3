#include "support_profile_pictures.h"

#include "shell/core/profile_photo.h"

#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace brevanox::profile_test {

std::string encode_jpeg(int width, int height, int components, int quality) {
  jpeg_compress_struct writer{};
  jpeg_error_mgr errors{};
  writer.err = jpeg_std_error(&errors);
  jpeg_create_compress(&writer);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&writer, &buffer, &size);
  writer.image_width = static_cast<JDIMENSION>(width);
  writer.image_height = static_cast<JDIMENSION>(height);
  writer.input_components = components;
  writer.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&writer);
  jpeg_set_quality(&writer, quality, TRUE);
  jpeg_start_compress(&writer, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width * components));
  while (writer.next_scanline < writer.image_height) {
    const auto y = static_cast<int>(writer.next_scanline);
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        row[static_cast<std::size_t>(x * components + c)] = static_cast<JSAMPLE>((x * 2 + y * 3 + c * 70) % 256);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&writer, rows, 1);
  }
  jpeg_finish_compress(&writer);
  jpeg_destroy_compress(&writer);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

std::string photo_string(int components) {
  return ProfilePhoto::base64_encode(encode_jpeg(ProfilePhoto::PHOTO_EDGE, ProfilePhoto::PHOTO_EDGE, components));
}

std::string marker(std::uint8_t code) { return std::string{'\xFF', static_cast<char>(code)}; }

std::string segment(std::uint8_t code, std::string_view payload) {
  const std::size_t length = payload.size() + 2;
  std::string out = marker(code);
  out.push_back(static_cast<char>(length >> 8));
  out.push_back(static_cast<char>(length & 0xFF));
  out.append(payload);
  return out;
}

std::string frame_header(std::uint8_t code, int width, int height, int components) {
  std::string payload;
  payload.push_back(8);
  payload.push_back(static_cast<char>(height >> 8));
  payload.push_back(static_cast<char>(height & 0xFF));
  payload.push_back(static_cast<char>(width >> 8));
  payload.push_back(static_cast<char>(width & 0xFF));
  payload.push_back(static_cast<char>(components));
  for (int c = 0; c < components; ++c) payload.append({static_cast<char>(c + 1), '\x11', '\x00'});
  return segment(code, payload);
}

std::string scan(std::string_view coded) {
  return segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6)) + std::string(coded);
}

std::string small_jpeg(int width, int height) {
  return marker(0xD8) + segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)) +
         segment(0xDB, std::string(65, '\x01')) + frame_header(0xC0, width, height) +
         segment(0xC4, std::string(20, '\x00')) + scan() + marker(0xD9);
}

std::string with_segment_after_start(const std::string& jpeg, const std::string& inserted) {
  return jpeg.substr(0, 2) + inserted + jpeg.substr(2);
}

std::string png_header(std::uint32_t width, std::uint32_t height) {
  std::string out("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (const std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
  out.append(std::string("\x08\x02\x00\x00\x00\x00\x00\x00\x00", 9));
  return out;
}

}  // namespace brevanox::profile_test
