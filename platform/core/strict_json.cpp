#include "platform/core/strict_json.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

namespace brevanox::strict_json {
namespace {

using json = nlohmann::json;

// Index of the first byte that breaks UTF-8 (overlong forms, surrogates and
// code points above U+10FFFF included), or npos when the text is valid.
std::size_t _invalid_utf8_at(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return i;
    }
    if (text.size() - i < length) return i;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

// Builds the value while it is read, so a duplicate key or too deep a nesting
// stops the parse at once.
class _builder {
 public:
  explicit _builder(std::size_t max_depth) : _max_depth(max_depth) {}

  json& result() { return _root; }
  const std::string& reason() const { return _reason; }

  bool null() { return _put(nullptr); }
  bool boolean(bool value) { return _put(value); }
  bool number_integer(json::number_integer_t value) { return _put(value); }
  bool number_unsigned(json::number_unsigned_t value) { return _put(value); }
  bool number_float(json::number_float_t value, const json::string_t& text) {
    if (text.find_first_of(".eE") == json::string_t::npos) return _fail("integer out of range");
    if (!std::isfinite(value)) return _fail("number out of range");
    return _put(value);
  }
  bool string(json::string_t& value) { return _put(std::move(value)); }
  bool binary(json::binary_t& /*value*/) { return _fail("binary value"); }

  bool start_object(std::size_t /*elements*/) { return _open(json::object()); }
  bool start_array(std::size_t /*elements*/) { return _open(json::array()); }
  bool end_object() { return _close(); }
  bool end_array() { return _close(); }

  bool key(json::string_t& name) {
    json& object = *_open_containers.back();
    if (object.contains(name)) {
      // Outside text goes into the reason only while it stays short.
      return _fail(name.size() <= 32 ? "duplicate key \"" + name + "\"" : std::string("duplicate key"));
    }
    _slot = &object[name];
    return true;
  }

  bool parse_error(std::size_t position, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& error) {
    if (_reason.empty()) {
      // 406: a float literal that overflows to infinity.
      _reason = (error.id == 406 ? "number out of range at byte " : "syntax error at byte ") +
                std::to_string(position);
    }
    return false;
  }

 private:
  // Where the next value goes: the root, the end of an open array, or the
  // member slot made by the last key.
  json* _target() {
    if (_open_containers.empty()) return &_root;
    json& top = *_open_containers.back();
    if (top.is_array()) {
      top.push_back(nullptr);
      return &top.back();
    }
    return _slot;
  }

  template <typename Value>
  bool _put(Value&& value) {
    *_target() = std::forward<Value>(value);
    return true;
  }

  bool _open(json&& container) {
    if (_open_containers.size() >= _max_depth) {
      return _fail("nesting deeper than " + std::to_string(_max_depth));
    }
    json* slot = _target();
    *slot = std::move(container);
    _open_containers.push_back(slot);
    return true;
  }

  bool _close() {
    _open_containers.pop_back();
    return true;
  }

  bool _fail(std::string reason) {
    _reason = std::move(reason);
    return false;
  }

  std::size_t _max_depth;
  json _root;
  std::vector<json*> _open_containers;
  json* _slot = nullptr;
  std::string _reason;
};

std::optional<json> _refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return std::nullopt;
}

}  // namespace

std::optional<json> parse(std::string_view bytes, std::size_t max_bytes, std::size_t max_depth, std::string* why) {
  try {
    if (bytes.size() > max_bytes) return _refuse(why, "larger than " + std::to_string(max_bytes) + " bytes");
    if (const auto at = _invalid_utf8_at(bytes); at != std::string_view::npos) {
      return _refuse(why, "invalid UTF-8 at byte " + std::to_string(at));
    }
    // nlohmann skips a byte-order mark silently; JSON from peers and our own
    // files never carries one.
    if (bytes.starts_with("\xEF\xBB\xBF")) return _refuse(why, "byte-order mark");
    // The underlying parser takes a NUL byte for the end of the text, so
    // whatever follows one would never be looked at. JSON has no place for a
    // raw NUL (inside a string it must be escaped), so one anywhere refuses.
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos) {
      return _refuse(why, "NUL byte at byte " + std::to_string(nul));
    }
    _builder builder(max_depth);
    const bool ok = json::sax_parse(bytes.begin(), bytes.end(), &builder, json::input_format_t::json,
                                    /*strict=*/true, /*ignore_comments=*/false);
    if (!ok) return _refuse(why, builder.reason().empty() ? "syntax error" : builder.reason());
    if (why) why->clear();
    return std::move(builder.result());
  } catch (const std::bad_alloc&) {
    return _refuse(why, "out of memory");
  } catch (...) {
    return _refuse(why, "internal error");
  }
}

bool has_exact_keys(const json& value, std::initializer_list<std::string_view> keys) {
  if (!value.is_object() || value.size() != keys.size()) return false;
  // The object's keys are distinct and as many as listed, so "each of them is
  // listed" means the two sets are equal.
  for (const auto& item : value.items()) {
    if (std::find(keys.begin(), keys.end(), std::string_view(item.key())) == keys.end()) return false;
  }
  return true;
}

}  // namespace brevanox::strict_json
