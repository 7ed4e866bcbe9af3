// Photo strings made from picture files and picker thumbnails, and turned
// back into textures: every step's refusal, the centred square, and sources
// that carry what Qt would otherwise copy into the photo.
#include "shell/core/profile_photo.h"
#include "shell/profile/profile_photo_image.h"
#include "tests/qt/support_app.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QUrl>

#include <fstream>

namespace brevanox {
namespace {

namespace photo = ProfilePhoto;

std::string _encoded(const QImage& image, const char* format) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.write(image);
  return {out.constData(), static_cast<std::size_t>(out.size())};
}

QImage _filled(int w, int h, QColor colour, QImage::Format format = QImage::Format_RGB32) {
  QImage image(w, h, format);
  image.fill(colour);
  return image;
}

std::string _segment(std::uint8_t code, std::string_view payload) {
  const std::size_t length = payload.size() + 2;
  return std::string{'\xFF', static_cast<char>(code), static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} +
         std::string(payload);
}

// EXIF with orientation 6 (rotate a quarter turn).
std::string _exif_rotated() {
  return _segment(0xE1, std::string("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 32));
}

class ProfilePhotoFile : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::string put(const char* name, const std::string& bytes) {
    const std::string file = dir.filePath(QString::fromLatin1(name)).toStdString();
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  photo::PhotoResult from(const char* name, const std::string& bytes) {
    return photo::from_file(put(name, bytes), dir.path().toStdString());
  }
};

TEST_F(ProfilePhotoFile, EachFailingStepGivesItsMessage) {
  const std::string png = _encoded(_filled(50, 50, Qt::red), "png");
  std::string lying = png;  // the header claims 100 × 100; the checksum breaks too
  lying[19] = 100;
  lying[23] = 100;
  std::string fake_large = photo::_png_size(png) ? png.substr(0, 33) : std::string();
  fake_large[18] = 0x10;  // 4096
  fake_large[19] = 0;
  fake_large[22] = 0x10;
  fake_large[23] = 0;
  fake_large += std::string(1000, 'x');  // never decoded
  std::string wide = fake_large;
  wide[19] = 1;  // 4097 × 4096
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  for (const Case& c : std::vector<Case>{
           {"tiny.png", std::string(23, 'x'), photo::ERROR_FILE_SIZE},
           {"huge.png", std::string(photo::MAX_SOURCE_BYTES + 1, 'x'), photo::ERROR_FILE_SIZE},
           {"anim.gif", std::string("GIF89a\x1e\0\x1e\0") + std::string(40, '\0'), photo::ERROR_FORMAT},
           {"too_many.png", fake_large, photo::ERROR_FORMAT},
           {"too_wide.png", wide, photo::ERROR_FORMAT},
           {"trailing.jpg", _encoded(_filled(30, 30, Qt::red), "jpeg") + "x", photo::ERROR_FORMAT},
           {"lying.png", lying, photo::ERROR_DECODE},
       }) {
    const auto result = from(c.name, c.bytes);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.photo, "") << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
  }
  const std::string data = dir.path().toStdString();
  EXPECT_EQ(photo::from_file("", data).error, photo::ERROR_NOT_LOCAL);
  EXPECT_EQ(photo::from_file("https://example.com/a.png", data).error, photo::ERROR_NOT_LOCAL);
  EXPECT_EQ(photo::from_file("file:///etc/hostname", data).error, photo::ERROR_NOT_LOCAL);
  EXPECT_EQ(photo::from_file(dir.filePath("none.png").toStdString(), data).error, photo::ERROR_OPEN);
  EXPECT_EQ(photo::from_file("content://media/1", data).error, photo::ERROR_OPEN);
  // A file URL into the data folder is taken.
  const std::string inside = put("inside.png", png);
  EXPECT_TRUE(photo::from_file(QUrl::fromLocalFile(QString::fromStdString(inside)).toString().toStdString(), data).ok);
}

TEST_F(ProfilePhotoFile, KeepsTheCentredSquare) {
  // 300 × 200: red left of x 50, blue right of x 250, green between.
  QImage source(300, 200, QImage::Format_RGB32);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) source.setPixelColor(x, y, x < 50 ? Qt::red : x >= 250 ? Qt::blue : Qt::green);
  }
  const auto result = from("wide.png", _encoded(source, "png"));
  ASSERT_TRUE(result.ok) << result.error;
  const QImage out = photo::texture(result.photo);
  ASSERT_EQ(out.size(), QSize(96, 96));
  EXPECT_EQ(test::count_near(out, out.rect(), Qt::green, 40), 96 * 96);
}

TEST_F(ProfilePhotoFile, SourcesWithMetadataStillGiveValidPhotos) {
  QImage icc = _filled(120, 80, QColor(200, 40, 90));
  icc.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
  QImage commented = _filled(64, 64, Qt::yellow);
  commented.setText(QStringLiteral("Description"), QStringLiteral("from a camera"));
  QImage alpha = _filled(100, 100, QColor(0, 0, 0, 0), QImage::Format_ARGB32);
  alpha.setPixelColor(50, 50, QColor(10, 200, 30, 255));
  QImage deep = _filled(200, 150, QColor(30, 60, 90), QImage::Format_RGBA64);
  // A 200 × 100 JPEG marked as rotated: with the rotation applied it would
  // decode as 100 × 200, against its header.
  const std::string rotated = [] {
    const std::string jpeg = _encoded(_filled(200, 100, Qt::cyan), "jpeg");
    return jpeg.substr(0, 2) + _exif_rotated() + jpeg.substr(2);
  }();
  {
    QByteArray bytes(rotated.data(), static_cast<qsizetype>(rotated.size()));
    QBuffer buffer(&bytes);
    QImageReader turned(&buffer, "jpeg");
    turned.setAutoTransform(true);
    ASSERT_EQ(turned.read().size(), QSize(100, 200)) << "the EXIF rotation is real";
  }
  struct Case {
    const char* name;
    std::string bytes;
  };
  for (const Case& c : std::vector<Case>{
           {"icc.png", _encoded(icc, "png")},
           {"icc.jpg", _encoded(icc, "jpeg")},
           {"comment.jpg", _encoded(commented, "jpeg")},
           {"rotated.jpg", rotated},
           {"alpha.png", _encoded(alpha, "png")},
           {"grey.png", _encoded(_filled(40, 40, Qt::gray).convertToFormat(QImage::Format_Grayscale8), "png")},
           {"deep.png", _encoded(deep, "png")},
           {"one_pixel.png", _encoded(_filled(1, 1, Qt::magenta), "png")},
       }) {
    const auto result = from(c.name, c.bytes);
    ASSERT_TRUE(result.ok) << c.name << ": " << result.error;
    EXPECT_TRUE(photo::valid(result.photo)) << c.name;
    EXPECT_LE(result.photo.size(), photo::MAX_ENCODED_LENGTH);
  }
  // Alpha is dropped, the colour kept: the transparent black stays black.
  const QImage out = photo::texture(from("alpha2.png", _encoded(alpha, "png")).photo);
  EXPECT_GT(test::count_near(out, QRect(0, 0, 20, 20), Qt::black, 20), 390);
}

TEST(ProfilePhotoThumbnail, CleansMetadataAndRefusesWrongSizes) {
  const std::string jpeg = _encoded(_filled(96, 96, Qt::darkRed), "jpeg");
  const std::string clean = photo::base64_encode(jpeg);
  ASSERT_TRUE(photo::valid(clean));
  const std::string with_exif = photo::base64_encode(jpeg.substr(0, 2) + _exif_rotated() + jpeg.substr(2));
  EXPECT_FALSE(photo::valid(with_exif));
  const std::string cleaned = photo::from_native_thumbnail(with_exif);
  EXPECT_TRUE(photo::valid(cleaned));
  EXPECT_EQ(photo::texture(cleaned).size(), QSize(96, 96));
  // A comment and a colour profile from the device are read into the image
  // by Qt; neither may come back out.
  QImage tagged = _filled(96, 96, Qt::darkBlue);
  tagged.setText(QStringLiteral("Description"), QStringLiteral("phone"));
  tagged.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  const std::string tagged_jpeg = _encoded(tagged, "jpeg");
  ASSERT_FALSE(photo::_jpeg_size(tagged_jpeg, true)) << "the source does carry metadata";
  EXPECT_TRUE(photo::valid(photo::from_native_thumbnail(photo::base64_encode(tagged_jpeg))));
  const std::string narrow = photo::base64_encode(_encoded(_filled(95, 96, Qt::darkRed), "jpeg"));
  EXPECT_EQ(photo::from_native_thumbnail(narrow), "");
  EXPECT_TRUE(photo::texture(narrow).isNull());
  EXPECT_TRUE(photo::texture(with_exif).isNull());
  EXPECT_EQ(photo::from_native_thumbnail("not base64"), "");
}

}  // namespace
}  // namespace brevanox
