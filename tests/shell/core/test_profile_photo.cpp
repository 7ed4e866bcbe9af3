// The photo string's checks: canonical base64, the PNG header, the JPEG
// marker walk, the full decode, and the Lanczos square.
#include "shell/core/profile_photo.h"
#include "shell/core/profile_photo_lanczos.h"
#include "support_profile_pictures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace brevanox {
namespace {

using namespace profile_test;
namespace photo = ProfilePhoto;

TEST(ProfilePhotoBase64, RoundTripsAndRefusesAnythingNotCanonical) {
  for (const std::string bytes : {"", "f", "fo", "foo", "foob", "\xFF\x00\x80"}) {
    const auto text = photo::base64_encode(bytes);
    EXPECT_EQ(photo::base64_decode(text), bytes) << text;
  }
  EXPECT_EQ(photo::base64_encode("foob"), "Zm9vYg==");
  struct Case {
    const char* text;
    const char* why;
  };
  for (const Case c : {Case{"Zm9vYg=", "length not a multiple of 4"}, Case{"Zm=vYg==", "= in the middle"},
                       Case{"Zm9v\nYg==", "line break"}, Case{"Zm9vYh==", "spare bits set"},
                       Case{"Zm9vYmF=", "spare bits set with one ="}, Case{"Zm9-", "not the standard alphabet"},
                       Case{"====", "padding only"}, Case{"Zg=a", "a character after ="}}) {
    EXPECT_FALSE(photo::base64_decode(c.text)) << c.why;
  }
}

TEST(ProfilePhotoPng, HeaderSizeWithinTheEdgeLimit) {
  EXPECT_EQ(photo::_png_size(png_header(4096, 3906)), (PictureSize{4096, 3906}));
  EXPECT_TRUE(photo::within_source_limits({4096, 3906}));
  EXPECT_TRUE(photo::within_source_limits({4000, 4000}));
  EXPECT_FALSE(photo::within_source_limits({4096, 4096})) << "pixel limit";
  EXPECT_FALSE(photo::_png_size(png_header(4097, 10))) << "edge limit";
  EXPECT_FALSE(photo::_png_size(png_header(0, 10)));
  EXPECT_FALSE(photo::_png_size(png_header(10, 10).substr(0, 32))) << "too short";
  std::string renamed = png_header(10, 10);
  renamed[12] = 'i';
  EXPECT_FALSE(photo::_png_size(renamed));
  std::string long_chunk = png_header(10, 10);
  long_chunk[11] = 14;
  EXPECT_FALSE(photo::_png_size(long_chunk));
}

TEST(ProfilePhotoJpegWalk, StructuresAcceptedAndRefused) {
  const std::string good = small_jpeg();
  const std::string app1 = segment(0xE1, "Exif\0\0");
  const std::string comment = segment(0xFE, "hello");
  const std::string body_start = good.substr(0, 2);
  struct Case {
    std::string data;
    bool strict;
    bool lenient;
    const char* why;
  };
  const std::string no_scan = marker(0xD8) + frame_header(0xC0, 96, 96) + marker(0xD9);
  const std::string scan_first = marker(0xD8) + scan() + frame_header(0xC0, 96, 96) + marker(0xD9);
  const std::string two_frames = marker(0xD8) + frame_header(0xC0, 96, 96) + frame_header(0xC0, 96, 96) + scan() +
                                 marker(0xD9);
  const std::string arithmetic = marker(0xD8) + frame_header(0xC9, 96, 96) + scan() + marker(0xD9);
  const std::string progressive = marker(0xD8) + frame_header(0xC2, 96, 96) + scan() + scan() + marker(0xD9);
  const std::string grey = marker(0xD8) + frame_header(0xC0, 96, 96, 1) + scan() + marker(0xD9);
  const std::string cmyk = marker(0xD8) + frame_header(0xC0, 96, 96, 4) + scan() + marker(0xD9);
  const std::string zero_width = marker(0xD8) + frame_header(0xC0, 0, 96) + scan() + marker(0xD9);
  const std::string restart = marker(0xD8) + frame_header(0xC1, 96, 96) + segment(0xDD, "\x00\x04") + scan() +
                              marker(0xD9);
  std::string twelve_bit = grey;
  twelve_bit[6] = 12;
  std::string short_length = grey;
  short_length[5] = 10;  // L no longer 8 + 3 × count
  const std::string ends_in_ff = marker(0xD8) + frame_header(0xC0, 96, 96) + scan("\x12\xFF");
  const std::string cut_segment = good.substr(0, 10);
  for (const Case& c : std::vector<Case>{
           {good, true, true, "plain baseline"},
           {progressive, true, true, "progressive, two scans"},
           {grey, true, true, "one component"},
           {restart, true, true, "extended with a restart interval"},
           {with_segment_after_start(good, app1), false, true, "APP1"},
           {with_segment_after_start(good, comment), false, true, "comment"},
           {good + "x", false, false, "a byte after the end marker"},
           {two_frames, false, false, "two frame headers"},
           {arithmetic, false, false, "arithmetic coding, C9"},
           {scan_first, false, false, "scan before the frame header"},
           {no_scan, false, false, "no scan"},
           {zero_width, false, false, "width 0"},
           {cmyk, false, false, "four components"},
           {twelve_bit, false, false, "12-bit samples"},
           {short_length, false, false, "frame length not 8 + 3 × components"},
           {ends_in_ff, false, false, "FF as the last byte of coded data"},
           {cut_segment, false, false, "a segment past the end"},
           {body_start, false, false, "nothing after SOI"},
           {with_segment_after_start(good, marker(0xD0)), false, false, "restart marker outside a scan"},
       }) {
    EXPECT_EQ(photo::_jpeg_size(c.data, true).has_value(), c.strict) << c.why;
    EXPECT_EQ(photo::_jpeg_size(c.data, false).has_value(), c.lenient) << c.why;
  }
  EXPECT_EQ(photo::_jpeg_size(good, true), (PictureSize{96, 96}));
  EXPECT_EQ(photo::_jpeg_size(marker(0xD8) + frame_header(0xC0, 300, 200) + scan() + marker(0xD9), false),
            (PictureSize{300, 200}));
}

TEST(ProfilePhotoValid, OnlyStrippedDecodable96By96) {
  const std::string colour = photo_string(3);
  EXPECT_TRUE(photo::valid(colour));
  EXPECT_TRUE(photo::valid(photo_string(1))) << "greyscale";
  EXPECT_FALSE(photo::valid(""));
  const std::string jpeg = *photo::base64_decode(colour);
  const std::string with_exif = photo::base64_encode(with_segment_after_start(jpeg, segment(0xE1, "Exif\0\0")));
  EXPECT_FALSE(photo::valid(with_exif));
  EXPECT_TRUE(photo::_photo_bytes(with_exif, false)) << "the lenient form takes it";
  const std::string narrow = photo::base64_encode(encode_jpeg(95, 96));
  EXPECT_FALSE(photo::valid(narrow));
  EXPECT_FALSE(photo::_photo_bytes(narrow, false));
  EXPECT_FALSE(photo::valid(photo::base64_encode(small_jpeg()))) << "markers right, but it does not decode";
  // Coded data cut off in the middle: the markers still walk, the decode fails.
  std::string broken = jpeg.substr(0, jpeg.size() / 2) + "\xFF\xD9";
  ASSERT_TRUE(photo::_jpeg_size(broken, true));
  EXPECT_FALSE(photo::valid(photo::base64_encode(broken)));
  EXPECT_FALSE(photo::valid(std::string(16388, 'A'))) << "over the longest photo string";
  EXPECT_FALSE(photo::valid(colour.substr(0, 8) + "=" + colour.substr(9)));
  EXPECT_FALSE(photo::valid(colour.substr(0, 76) + "\n" + colour.substr(76, colour.size() - 77)));
  // A photo string ending in one "=" with its spare bits set.
  std::string padded_jpeg = jpeg;
  while (padded_jpeg.size() % 3 != 2) padded_jpeg.insert(2, segment(0xE0, "pad"));
  const std::string padded = photo::base64_encode(padded_jpeg);
  ASSERT_TRUE(photo::valid(padded));
  std::string spare = padded;
  spare[spare.size() - 2] = spare[spare.size() - 2] == 'A' ? 'B' : static_cast<char>(spare[spare.size() - 2] + 1);
  EXPECT_FALSE(photo::valid(spare));
}

TEST(ProfilePhotoLanczos, CentredSquareKeepsTheMiddle) {
  EXPECT_EQ(photo::centred_square(300, 200), (photo::SquareCut{50, 0, 200}));
  EXPECT_EQ(photo::centred_square(200, 301), (photo::SquareCut{0, 50, 200}));
  EXPECT_EQ(photo::centred_square(1, 1), (photo::SquareCut{0, 0, 1}));

  // 300 × 200: a red band left of x 50, blue right of x 250, green in between.
  const int width = 300;
  const int height = 200;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      auto* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
      p[0] = x < 50 ? 255 : 0;
      p[1] = x >= 50 && x < 250 ? 255 : 0;
      p[2] = x >= 250 ? 255 : 0;
      p[3] = 0;  // alpha is ignored, the colour kept
    }
  }
  const auto out = photo::_lanczos_square(rgba.data(), width * 4, photo::centred_square(width, height), 96);
  ASSERT_EQ(out.rgb.size(), 96u * 96u * 3u);
  for (const int x : {0, 47, 95}) {
    const auto* p = &out.rgb[static_cast<std::size_t>((48 * 96 + x) * 3)];
    EXPECT_EQ(p[0], 0) << x;
    EXPECT_EQ(p[1], 255) << x;
    EXPECT_EQ(p[2], 0) << x;
  }
}

TEST(ProfilePhotoLanczos, UpscalesATinyPicture) {
  const std::vector<std::uint8_t> rgba{10, 20, 30, 255};
  const auto out = photo::_lanczos_square(rgba.data(), 4, {0, 0, 1}, 96);
  for (std::size_t i = 0; i < out.rgb.size(); i += 3) {
    ASSERT_EQ(out.rgb[i], 10);
    ASSERT_EQ(out.rgb[i + 2], 30);
  }
}

}  // namespace
}  // namespace brevanox
