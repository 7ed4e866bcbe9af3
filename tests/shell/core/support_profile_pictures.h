#pragma once
// Pictures and files for the profile tests: JPEGs made with libjpeg, a marker
// writer for hand-built JPEG structures and PNG headers. Files and folders come
// from the platform tests' helper.
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/platform/support_temp_folder.h"

namespace brevanox::profile_test {

// A JPEG of a smooth colour pattern; components 1 (grey) or 3.
std::string encode_jpeg(int width, int height, int components = 3, int quality = 80);
// A photo string of a fresh 96 × 96 JPEG.
std::string photo_string(int components = 3);

// Hand-built JPEG structures for the marker walk.
std::string marker(std::uint8_t code);
std::string segment(std::uint8_t code, std::string_view payload);
std::string frame_header(std::uint8_t code, int width, int height, int components = 3);
std::string scan(std::string_view coded = "\x12\x34\xFF\x00\x56\xFF\xD3\x78");
// SOI, APP0, a frame header, a scan and EOI.
std::string small_jpeg(int width = 96, int height = 96);
// The JPEG with a segment put in right after SOI.
std::string with_segment_after_start(const std::string& jpeg, const std::string& inserted);

// The first 33 bytes of a PNG with this IHDR size.
std::string png_header(std::uint32_t width, std::uint32_t height);

}  // namespace brevanox::profile_test
