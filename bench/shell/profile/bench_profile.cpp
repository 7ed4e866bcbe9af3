// The profile photo's costs: the full check of a longest photo string (every
// received card and every badge runs it) and a photo from the largest source
// picture the game takes.
#include "shell/core/profile_photo.h"
#include "shell/profile/profile_photo_image.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

namespace photo = brevanox::ProfilePhoto;

void _ensure_app() {
  static int argc = 1;
  static char name[] = "bench_profile";
  static char* argv[] = {name, nullptr};
  static const auto app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
  }();
}

std::string _encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  writer.write(image);
  return {out.constData(), static_cast<std::size_t>(out.size())};
}

// A busy 96 × 96 picture padded with APP0 segments to exactly the largest
// photo: 12288 bytes, 16384 characters.
std::string _longest_photo() {
  QImage noise(96, 96, QImage::Format_RGB888);
  std::uint32_t state = 12345;
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 96; ++x) {
      state = state * 1664525u + 1013904223u;
      noise.setPixel(x, y, state >> 8);
    }
  }
  std::string jpeg = _encoded(noise, "jpeg", 80);
  for (int quality = 80; jpeg.size() > photo::MAX_PHOTO_BYTES - 8 && quality > 10; quality -= 5) {
    jpeg = _encoded(noise, "jpeg", quality);
  }
  while (jpeg.size() < photo::MAX_PHOTO_BYTES) {
    const std::size_t room = std::min<std::size_t>(photo::MAX_PHOTO_BYTES - jpeg.size(), 60000);
    if (room < 4) break;
    std::string segment{'\xFF', '\xE0', static_cast<char>((room - 2) >> 8), static_cast<char>((room - 2) & 0xFF)};
    segment.append(room - 4, 'p');
    jpeg.insert(2, segment);
  }
  return photo::base64_encode(jpeg);
}

void BM_ValidLongestPhoto(benchmark::State& state) {
  _ensure_app();
  const std::string text = _longest_photo();
  if (text.size() != photo::MAX_ENCODED_LENGTH || !photo::valid(text)) {
    state.SkipWithError("the longest photo string is not valid");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(photo::valid(text));
}
BENCHMARK(BM_ValidLongestPhoto)->Unit(benchmark::kMillisecond);

void BM_FromLargestPng(benchmark::State& state) {
  _ensure_app();
  QImage source(4096, 3906, QImage::Format_RGB888);
  for (int y = 0; y < source.height(); ++y) {
    uchar* row = source.scanLine(y);
    for (int x = 0; x < source.width(); ++x) {
      row[x * 3] = static_cast<uchar>(x / 16);
      row[x * 3 + 1] = static_cast<uchar>(y / 16);
      row[x * 3 + 2] = static_cast<uchar>((x + y) / 32);
    }
  }
  QTemporaryDir dir;
  const std::string file = dir.filePath(QStringLiteral("large.png")).toStdString();
  std::ofstream(file, std::ios::binary) << _encoded(source, "png");
  for (auto _ : state) {
    const auto result = photo::from_file(file, dir.path().toStdString());
    if (!result.ok) {
      state.SkipWithError(result.error.c_str());
      break;
    }
  }
}
BENCHMARK(BM_FromLargestPng)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
