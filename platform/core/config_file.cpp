#include "platform/core/config_file.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/core/atomic_file.h"

namespace brevanox {
namespace {

bool _is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view _trim(std::string_view text) {
  while (!text.empty() && _is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && _is_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool _valid_name(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.' || c == '/';
    if (!ok) return false;
  }
  return true;
}

bool _is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the run of digits at the start of text.
std::size_t _digits(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && _is_digit(text[n])) ++n;
  return n;
}

void _append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::optional<std::uint32_t> _hex4(std::string_view text) {
  if (text.size() < 4) return std::nullopt;
  std::uint32_t code = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + 4, code, 16);
  if (ec != std::errc{} || end != text.data() + 4) return std::nullopt;
  return code;
}

// A quoted text at the start of rest; on success rest holds what follows the
// closing quote.
std::optional<std::string> _parse_text(std::string_view& rest) {
  std::string out;
  std::size_t i = 1;  // past the opening quote
  while (i < rest.size()) {
    const char c = rest[i];
    if (c == '"') {
      rest.remove_prefix(i + 1);
      return out;
    }
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return std::nullopt;
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= rest.size()) return std::nullopt;
    const char escaped = rest[i + 1];
    i += 2;
    switch (escaped) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        const auto code = _hex4(rest.substr(i));
        // Surrogate halves and NUL are not characters we keep.
        if (!code || *code == 0 || (*code >= 0xD800 && *code <= 0xDFFF)) return std::nullopt;
        _append_utf8(out, *code);
        i += 4;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

// -?digits(.digits)?([eE][+-]?digits)? at the start of rest: an integer when
// it has neither a fraction nor an exponent, else a real.
std::optional<ConfigValue> _parse_number(std::string_view& rest) {
  std::size_t n = rest.front() == '-' ? 1 : 0;
  const std::size_t whole = _digits(rest.substr(n));
  if (whole == 0) return std::nullopt;
  n += whole;
  bool real = false;
  if (n < rest.size() && rest[n] == '.') {
    const std::size_t fraction = _digits(rest.substr(n + 1));
    if (fraction == 0) return std::nullopt;
    n += 1 + fraction;
    real = true;
  }
  if (n < rest.size() && (rest[n] == 'e' || rest[n] == 'E')) {
    std::size_t e = n + 1;
    if (e < rest.size() && (rest[e] == '+' || rest[e] == '-')) ++e;
    const std::size_t exponent = _digits(rest.substr(e));
    if (exponent == 0) return std::nullopt;
    n = e + exponent;
    real = true;
  }
  const char* first = rest.data();
  const char* last = rest.data() + n;
  ConfigValue value;
  if (real) {
    double number = 0;
    const auto [end, ec] = std::from_chars(first, last, number);
    if (ec != std::errc{} || end != last || !std::isfinite(number)) return std::nullopt;
    value = number;
  } else {
    std::int64_t number = 0;
    const auto [end, ec] = std::from_chars(first, last, number);
    if (ec != std::errc{} || end != last) return std::nullopt;
    value = number;
  }
  rest.remove_prefix(n);
  return value;
}

std::optional<ConfigValue> _parse_value(std::string_view text) {
  std::string_view rest = text;
  std::optional<ConfigValue> value;
  if (rest.empty()) return std::nullopt;
  if (rest.front() == '"') {
    if (auto parsed = _parse_text(rest)) value = std::move(*parsed);
  } else if (rest.starts_with("true")) {
    value = true;
    rest.remove_prefix(4);
  } else if (rest.starts_with("false")) {
    value = false;
    rest.remove_prefix(5);
  } else if (rest.front() == '-' || _is_digit(rest.front())) {
    value = _parse_number(rest);
  }
  if (!value) return std::nullopt;
  // Only blanks or a comment may follow; "truex" or "1.5.2" are not values.
  if (!rest.empty() && !_is_blank(rest.front()) && rest.front() != ';' && rest.front() != '#') return std::nullopt;
  rest = _trim(rest);
  if (!rest.empty() && rest.front() != ';' && rest.front() != '#') return std::nullopt;
  return value;
}

std::string _format_real(double value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, ec == std::errc{} ? end : buffer);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string _format_text(std::string_view value) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\u00";
          out += HEX[byte >> 4];
          out += HEX[byte & 0xF];
        } else {
          out += c;
        }
      }
    }
  }
  out += '"';
  return out;
}

std::string _format(const ConfigValue& value) {
  struct {
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return _format_real(v); }
    std::string operator()(const std::string& v) const { return _format_text(v); }
  } const visitor;
  return std::visit(visitor, value);
}

}  // namespace

config_file::status config_file::load(const std::filesystem::path& path) {
  _clear();
  std::error_code ec;
  const auto kind = std::filesystem::symlink_status(path, ec);
  if (ec && kind.type() != std::filesystem::file_type::not_found) return _refuse(status::unreadable, "cannot be read");
  if (kind.type() == std::filesystem::file_type::not_found) return _refuse(status::missing, "missing");
  // A dangling link is no file either.
  if (std::filesystem::is_symlink(kind) && !std::filesystem::exists(path, ec) && !ec) {
    return _refuse(status::missing, "missing");
  }
  std::string why;
  const auto bytes = read_file(path, MAX_BYTES, &why);
  if (!bytes) return _refuse(status::unreadable, why);
  return parse(*bytes);
}

config_file::status config_file::parse(std::string_view text) {
  _clear();
  return _parse_lines(text);  // a refusal leaves the contents empty
}

void config_file::_clear() {
  _sections.clear();
  _section_at.clear();
  _error.clear();
}

config_file::status config_file::_refuse(status result, std::string reason) {
  _sections.clear();
  _section_at.clear();
  _error = std::move(reason);
  return result;
}

config_file::status config_file::_parse_lines(std::string_view text) {
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return _refuse(status::malformed, "NUL byte at byte " + std::to_string(nul));
  }
  std::optional<std::size_t> current;
  std::size_t number = 0;
  const auto refuse = [this, &number](const char* reason) {
    return _refuse(status::malformed, "line " + std::to_string(number) + ": " + reason);
  };
  while (!text.empty()) {
    ++number;
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = _trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') return refuse("a section header without ']'");
      const std::string_view name = _trim(line.substr(1, line.size() - 2));
      if (!_valid_name(name)) return refuse("not a section name");
      current = _section_index(name);
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return refuse("no '=' after the key");
    const std::string_view key = _trim(line.substr(0, equals));
    if (!_valid_name(key)) return refuse("not a key name");
    auto value = _parse_value(_trim(line.substr(equals + 1)));
    if (!value) return refuse("not a value");
    if (!current) current = _section_index("");
    _put(_sections[*current], key, std::move(*value));
  }
  return status::ok;
}

const ConfigValue* config_file::_find(std::string_view section, std::string_view key) const {
  const auto s = _section_at.find(section);
  if (s == _section_at.end()) return nullptr;
  const _section& found = _sections[s->second];
  const auto k = found.keys.find(key);
  return k == found.keys.end() ? nullptr : &found.entries[k->second].second;
}

std::optional<ConfigValue> config_file::get(std::string_view section, std::string_view key) const {
  const auto* value = _find(section, key);
  if (!value) return std::nullopt;
  return *value;
}

std::optional<double> config_file::get_real(std::string_view section, std::string_view key) const {
  const auto* value = _find(section, key);
  if (!value) return std::nullopt;
  if (const auto* real = std::get_if<double>(value)) return *real;
  if (const auto* whole = std::get_if<std::int64_t>(value)) return static_cast<double>(*whole);
  return std::nullopt;
}

std::optional<bool> config_file::get_bool(std::string_view section, std::string_view key) const {
  const auto* value = _find(section, key);
  if (const auto* flag = value ? std::get_if<bool>(value) : nullptr) return *flag;
  return std::nullopt;
}

std::optional<std::int64_t> config_file::get_int(std::string_view section, std::string_view key) const {
  const auto* value = _find(section, key);
  if (const auto* whole = value ? std::get_if<std::int64_t>(value) : nullptr) return *whole;
  return std::nullopt;
}

std::optional<std::string> config_file::get_string(std::string_view section, std::string_view key) const {
  const auto* value = _find(section, key);
  if (const auto* text = value ? std::get_if<std::string>(value) : nullptr) return *text;
  return std::nullopt;
}

std::vector<std::string> config_file::sections() const {
  std::vector<std::string> names;
  for (const auto& section : _sections) names.push_back(section.name);
  return names;
}

std::vector<std::string> config_file::keys(std::string_view section) const {
  std::vector<std::string> names;
  const auto s = _section_at.find(section);
  if (s == _section_at.end()) return names;
  for (const auto& entry : _sections[s->second].entries) names.push_back(entry.first);
  return names;
}

std::size_t config_file::_section_index(std::string_view name) {
  const auto found = _section_at.find(name);
  if (found != _section_at.end()) return found->second;
  _sections.push_back(_section{std::string(name), {}, {}});
  _section_at.emplace(std::string(name), _sections.size() - 1);
  return _sections.size() - 1;
}

void config_file::_put(_section& section, std::string_view key, ConfigValue value) {
  const auto found = section.keys.find(key);
  if (found != section.keys.end()) {
    section.entries[found->second].second = std::move(value);
    return;
  }
  section.entries.emplace_back(std::string(key), std::move(value));
  section.keys.emplace(std::string(key), section.entries.size() - 1);
}

bool config_file::set(std::string_view section, std::string_view key, ConfigValue value) {
  if ((!section.empty() && !_valid_name(section)) || !_valid_name(key)) return false;
  if (const auto* real = std::get_if<double>(&value); real && !std::isfinite(*real)) return false;
  if (const auto* text = std::get_if<std::string>(&value); text && text->find('\0') != std::string::npos) {
    return false;
  }
  _put(_sections[_section_index(section)], key, std::move(value));
  return true;
}

std::string config_file::to_text() const {
  std::string out;
  const auto write_entries = [&out](const _section& section) {
    for (const auto& [key, value] : section.entries) {
      out += key;
      out += '=';
      out += _format(value);
      out += '\n';
    }
  };
  for (const auto& section : _sections) {
    if (section.name.empty()) write_entries(section);
  }
  for (const auto& section : _sections) {
    if (section.name.empty()) continue;
    if (!out.empty()) out += '\n';
    out += '[' + section.name + "]\n";
    write_entries(section);
  }
  return out;
}

bool config_file::save(const std::filesystem::path& path) const {
  try {
    return write_file_atomic(path, to_text());
  } catch (...) {
    return false;
  }
}

bool update_config_section(const std::filesystem::path& path, std::string_view section,
                           const std::vector<std::pair<std::string, ConfigValue>>& keys) {
  try {
    config_file file;
    const auto loaded = file.load(path);
    if (loaded != config_file::status::ok && loaded != config_file::status::missing) return false;
    for (const auto& [key, value] : keys) {
      if (!file.set(section, key, value)) return false;
    }
    return file.save(path);
  } catch (...) {
    return false;
  }
}

}  // namespace brevanox
