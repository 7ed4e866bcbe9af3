#pragma once
// Photo strings from pictures and back: the parts of the profile photo that
// need Qt's image readers and JPEG writer. The checks themselves are in
// shell/core/profile_photo.h.
#include "shell/core/profile_photo.h"

#include <QImage>

#include <filesystem>
#include <string>

namespace brevanox::ProfilePhoto {

struct PhotoResult {
  bool ok = false;
  std::string photo;
  std::string error;
};

// The eight refusals of from_file, in the order they are checked.
inline constexpr const char* ERROR_NOT_LOCAL = "اختر صورة من هذا الجهاز.";
inline constexpr const char* ERROR_OPEN = "تعذر فتح الصورة.";
inline constexpr const char* ERROR_FILE_SIZE = "حجم الصورة يجب ألا يتجاوز 8 ميغابايت.";
inline constexpr const char* ERROR_READ = "تعذر قراءة الصورة كاملة.";
inline constexpr const char* ERROR_FORMAT = "اختر PNG أو JPEG سليمة لا تتجاوز 4096 بكسل لكل ضلع.";
inline constexpr const char* ERROR_DECODE = "ملف الصورة غير سليم.";
inline constexpr const char* ERROR_ENCODE = "تعذر تجهيز صورة صغيرة للحساب.";
inline constexpr const char* ERROR_RESULT = "تعذر تجهيز صورة سليمة للحساب.";

// A photo string made from a PNG or JPEG file: its centred square, Lanczos to
// 96 × 96, 8-bit RGB, JPEG at quality 80, base64. The size comes from the
// header and is checked before anything is decoded. A path with "://" is
// taken only as a file URL into `data_folder` or the package, or as an
// Android "content://" address.
PhotoResult from_file(const std::string& path, const std::filesystem::path& data_folder);

// A picker's base64 JPEG made clean: re-encoded without any metadata
// segment. Empty when it is unusable.
std::string from_native_thumbnail(const std::string& text);

// The decoded picture of a valid photo string; a null image otherwise.
QImage texture(const std::string& text);

// Stripped JPEG bytes at quality 80: no comment, no colour profile.
std::string _encode_jpeg(const QImage& picture);

}  // namespace brevanox::ProfilePhoto
