#include "shell/core/profile_photo.h"

#include <array>
#include <cstdint>

namespace brevanox::ProfilePhoto {
namespace {

constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> _decode_table() {
  std::array<std::int8_t, 256> table{};
  for (auto& entry : table) entry = -1;
  for (std::size_t i = 0; i < ALPHABET.size(); ++i) table[static_cast<unsigned char>(ALPHABET[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto DECODE = _decode_table();

std::uint32_t _u32(std::string_view data, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(data[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(data[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(data[at + 2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(data[at + 3])};
}

std::size_t _u16(std::string_view data, std::size_t at) {
  return (std::size_t{static_cast<unsigned char>(data[at])} << 8) | std::size_t{static_cast<unsigned char>(data[at + 1])};
}

unsigned char _byte(std::string_view data, std::size_t at) { return static_cast<unsigned char>(data[at]); }

// Steps over entropy-coded data after a scan header; returns the position of
// the marker that ends it, or nothing when the data runs out first.
std::optional<std::size_t> _skip_coded(std::string_view data, std::size_t at) {
  while (at < data.size()) {
    if (_byte(data, at) != 0xFF) {
      ++at;
      continue;
    }
    if (at + 1 >= data.size()) return std::nullopt;
    const unsigned char next = _byte(data, at + 1);
    if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
      at += 2;
      continue;
    }
    return at;
  }
  return std::nullopt;
}

bool _allowed_segment(unsigned char marker, bool stripped_only) {
  if (marker == 0xC4 || marker == 0xCC || marker == 0xDA || marker == 0xDB || marker == 0xDD) return true;
  if (marker == 0xE0) return true;
  if (marker == 0xFE || (marker >= 0xE1 && marker <= 0xEF)) return !stripped_only;
  return false;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string text;
  text.reserve(4 * ((bytes.size() + 2) / 3));
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (std::uint32_t{_byte(bytes, i)} << 16) | (std::uint32_t{_byte(bytes, i + 1)} << 8) |
                                std::uint32_t{_byte(bytes, i + 2)};
    for (int shift = 18; shift >= 0; shift -= 6) text.push_back(ALPHABET[(group >> shift) & 63u]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t group = std::uint32_t{_byte(bytes, i)} << 16;
    if (rest == 2) group |= std::uint32_t{_byte(bytes, i + 1)} << 8;
    text.push_back(ALPHABET[(group >> 18) & 63u]);
    text.push_back(ALPHABET[(group >> 12) & 63u]);
    text.push_back(rest == 2 ? ALPHABET[(group >> 6) & 63u] : '=');
    text.push_back('=');
  }
  return text;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const std::size_t data_chars = last ? 4 - padding : 4;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      std::int8_t value = 0;
      if (k < data_chars) {
        value = DECODE[static_cast<unsigned char>(text[i + k])];
        if (value < 0) return std::nullopt;
      }
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    // Non-zero spare bits would re-encode differently.
    if (last && padding == 1 && (group & 0xFFu) != 0) return std::nullopt;
    if (last && padding == 2 && (group & 0xFFFFu) != 0) return std::nullopt;
    bytes.push_back(static_cast<char>((group >> 16) & 0xFFu));
    if (data_chars >= 3) bytes.push_back(static_cast<char>((group >> 8) & 0xFFu));
    if (data_chars == 4) bytes.push_back(static_cast<char>(group & 0xFFu));
  }
  return bytes;
}

bool within_source_limits(PictureSize size) {
  return size.width >= 1 && size.height >= 1 && size.width <= MAX_SOURCE_EDGE && size.height <= MAX_SOURCE_EDGE &&
         static_cast<long>(size.width) * static_cast<long>(size.height) <= MAX_SOURCE_PIXELS;
}

std::optional<PictureSize> _png_size(std::string_view data) {
  constexpr std::string_view SIGNATURE("\x89PNG\r\n\x1a\n", 8);
  if (data.size() < 33 || data.substr(0, 8) != SIGNATURE) return std::nullopt;
  if (_u32(data, 8) != 13 || data.substr(12, 4) != "IHDR") return std::nullopt;
  const std::uint32_t width = _u32(data, 16);
  const std::uint32_t height = _u32(data, 20);
  const auto edge = static_cast<std::uint32_t>(MAX_SOURCE_EDGE);
  if (width < 1 || height < 1 || width > edge || height > edge) return std::nullopt;
  return PictureSize{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<PictureSize> _jpeg_size(std::string_view data, bool stripped_only) {
  if (data.size() < 4 || _byte(data, 0) != 0xFF || _byte(data, 1) != 0xD8) return std::nullopt;
  std::optional<PictureSize> size;
  bool scan_seen = false;
  std::size_t at = 2;
  while (at < data.size()) {
    if (_byte(data, at) != 0xFF) return std::nullopt;
    while (at < data.size() && _byte(data, at) == 0xFF) ++at;
    if (at >= data.size()) return std::nullopt;
    const unsigned char marker = _byte(data, at);
    ++at;
    if (marker == 0xD9) {
      if (scan_seen && at == data.size()) return size;
      return std::nullopt;
    }
    if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) return std::nullopt;
    if (data.size() - at < 2) return std::nullopt;
    const std::size_t length = _u16(data, at);
    if (length < 2 || length > data.size() - at) return std::nullopt;
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      if (size || length < 8 || _byte(data, at + 2) != 8) return std::nullopt;
      const std::size_t components = _byte(data, at + 7);
      if ((components != 1 && components != 3) || length != 8 + 3 * components) return std::nullopt;
      const PictureSize found{static_cast<int>(_u16(data, at + 5)), static_cast<int>(_u16(data, at + 3))};
      if (!within_source_limits(found)) return std::nullopt;
      size = found;
    } else if (!_allowed_segment(marker, stripped_only)) {
      return std::nullopt;
    }
    at += length;
    if (marker == 0xDA) {
      if (!size) return std::nullopt;
      scan_seen = true;
      const auto next = _skip_coded(data, at);
      if (!next) return std::nullopt;
      at = *next;
    }
  }
  return std::nullopt;
}

std::optional<std::string> _photo_bytes(std::string_view text, bool stripped_only) {
  if (text.size() < 4 || text.size() > MAX_ENCODED_LENGTH || text.size() % 4 != 0) return std::nullopt;
  // The size it stands for is known before anything is decoded.
  std::size_t padding = 0;
  if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  if (text.size() / 4 * 3 - padding > MAX_PHOTO_BYTES) return std::nullopt;
  auto bytes = base64_decode(text);
  if (!bytes || bytes->empty() || bytes->size() > MAX_PHOTO_BYTES) return std::nullopt;
  constexpr PictureSize EDGE{PHOTO_EDGE, PHOTO_EDGE};
  if (_jpeg_size(*bytes, stripped_only) != EDGE) return std::nullopt;
  if (jpeg_decoded_size(*bytes, MAX_SOURCE_PIXELS) != EDGE) return std::nullopt;
  return bytes;
}

bool valid(std::string_view text) { return _photo_bytes(text, true).has_value(); }

}  // namespace brevanox::ProfilePhoto
