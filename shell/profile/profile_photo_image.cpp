#include "shell/profile/profile_photo_image.h"

#include "platform/core/package.h"
#include "shell/core/profile_photo_lanczos.h"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>

#include <cstring>
#include <optional>

namespace brevanox::ProfilePhoto {
namespace {

constexpr std::string_view PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);

PhotoResult _failed(const char* message) { return {false, {}, message}; }

bool _inside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  const auto a = std::filesystem::weakly_canonical(file, ec);
  if (ec) return false;
  const auto b = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return false;
  const auto [end, rest] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return end == b.end();
}

// The local file a path names, or nothing when it is not one we may read.
std::optional<QString> _local_file(const std::string& path, const std::filesystem::path& data_folder) {
  if (path.empty()) return std::nullopt;
  const QString text = QString::fromStdString(path);
  if (path.find("://") == std::string::npos) return text;
  if (path.rfind("content://", 0) == 0) return text;  // opened (or not) by the platform
  const QUrl url(text);
  if (!url.isLocalFile()) return std::nullopt;
  const std::filesystem::path file = url.toLocalFile().toStdString();
  if (_inside(file, data_folder) || _inside(file, package::root())) return url.toLocalFile();
  return std::nullopt;
}

QImage _decode(const QByteArray& bytes, const char* format) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // The header's size is what was checked: an EXIF rotation must not turn it.
  reader.setAutoTransform(false);
  return reader.read();
}

std::string _bytes(const QByteArray& data) { return {data.constData(), static_cast<std::size_t>(data.size())}; }

}  // namespace

std::string _encode_jpeg(const QImage& picture) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  // Qt writes a COM segment per text key and an APP2 profile for a colour
  // space; a photo string carries neither, so only the pixels are copied.
  QImage clean(rgb.constBits(), rgb.width(), rgb.height(), rgb.bytesPerLine(), QImage::Format_RGB888);
  clean = clean.copy();
  clean.setColorSpace(QColorSpace());
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(80);
  if (!writer.write(clean)) return {};
  return _bytes(out);
}

PhotoResult from_file(const std::string& path, const std::filesystem::path& data_folder) {
  const auto local = _local_file(path, data_folder);
  if (!local) return _failed(ERROR_NOT_LOCAL);
  QFile file(*local);
  if (!file.open(QIODevice::ReadOnly)) return _failed(ERROR_OPEN);
  const qint64 size = file.size();
  if (size < 24 || size > static_cast<qint64>(MAX_SOURCE_BYTES)) return _failed(ERROR_FILE_SIZE);
  const QByteArray data = file.readAll();
  if (data.size() != size) return _failed(ERROR_READ);

  const std::string_view view(data.constData(), static_cast<std::size_t>(data.size()));
  const bool png = view.substr(0, 8) == PNG_SIGNATURE;
  const auto header = png ? _png_size(view) : _jpeg_size(view, false);
  if (!header || !within_source_limits(*header)) return _failed(ERROR_FORMAT);

  const QImage decoded = _decode(data, png ? "png" : "jpeg");
  if (decoded.isNull() || decoded.width() != header->width || decoded.height() != header->height) {
    return _failed(ERROR_DECODE);
  }
  // Non-premultiplied, so dropping alpha keeps the colour values as they are.
  const QImage rgba = decoded.convertToFormat(QImage::Format_RGBA8888);
  const auto square = _lanczos_square(rgba.constBits(), static_cast<int>(rgba.bytesPerLine()),
                                      centred_square(rgba.width(), rgba.height()), PHOTO_EDGE);
  const QImage small(square.rgb.data(), square.width, square.height, square.width * 3, QImage::Format_RGB888);
  const std::string jpeg = _encode_jpeg(small);
  if (jpeg.empty() || jpeg.size() > MAX_PHOTO_BYTES) return _failed(ERROR_ENCODE);
  std::string text = base64_encode(jpeg);
  if (!valid(text)) return _failed(ERROR_RESULT);
  return {true, std::move(text), {}};
}

std::string from_native_thumbnail(const std::string& text) {
  const auto bytes = _photo_bytes(text, false);
  if (!bytes) return {};
  const QImage decoded = _decode(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())), "jpeg");
  if (decoded.isNull()) return {};
  const std::string jpeg = _encode_jpeg(decoded);
  if (jpeg.empty()) return {};
  std::string clean = base64_encode(jpeg);
  return valid(clean) ? clean : std::string();
}

QImage texture(const std::string& text) {
  const auto bytes = _photo_bytes(text, true);
  if (!bytes) return {};
  return _decode(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())), "jpeg");
}

}  // namespace brevanox::ProfilePhoto
