#pragma once
// Writing the picture generators' files: whole byte strings, and images
// encoded the same way on every run (PNG at full compression, ".jpg" paths
// as JPEG at quality 90).
#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <filesystem>
#include <fstream>

namespace brevanox::tools {

inline bool write_bytes(const std::filesystem::path& path, const QByteArray& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.constData(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The encoded bytes of the image in "PNG" or "JPG" at a quality 0..100 (for
// PNG, 0 compresses most); empty when it cannot be encoded.
inline QByteArray encode_image(const QImage& image, const char* format, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Qt writes no time or software chunks, so the bytes repeat run to run.
  if (!image.save(&buffer, format, quality)) return {};
  return bytes;
}

inline bool write_image(const std::filesystem::path& path, const QImage& image) {
  const bool jpeg = path.extension() == ".jpg";
  const QByteArray bytes = encode_image(image, jpeg ? "JPG" : "PNG", jpeg ? 90 : 0);
  return !bytes.isEmpty() && write_bytes(path, bytes);
}

}  // namespace brevanox::tools
