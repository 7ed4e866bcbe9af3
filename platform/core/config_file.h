#pragma once
// The sectioned key-value settings file ("settings.cfg", "eos.local.cfg"):
//
//   [display]
//   quality=1
//   reduce_motion=false
//
//   [audio]
//   effects=0.65
//
// Values are typed: true/false, integers (64-bit), reals (written with a '.'
// or an exponent so they read back as reals; shortest round-trip digits), and
// double-quoted texts with the escapes \" \\ \/ \n \r \t \b \f \uXXXX.
// Sections and keys are names of letters, digits and "_-./". Keys before the
// first section header belong to the section "" and are written first, with no
// header. A repeated section header continues that section; a repeated key
// keeps its first place and takes the last value. Lines starting with ';' or
// '#' are comments, as is the rest of a line after a value; comments and blank
// lines are dropped when the file is written again. Anything else (other
// value kinds such as Vector2(...), inf or nan, a text spanning lines, a NUL
// byte) makes the whole file malformed.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace brevanox {

using ConfigValue = std::variant<bool, std::int64_t, double, std::string>;

class config_file {
 public:
  enum class status { ok, missing, unreadable, malformed };

  // Files above this size are refused as unreadable. A settings file holds a
  // few dozen short keys; 64 KiB leaves ample room and bounds the work.
  static constexpr std::size_t MAX_BYTES = 64 * 1024;

  // Replaces the contents with the file's. Anything but ok leaves the contents
  // empty: missing when no file exists, unreadable when it exists but cannot
  // be read (not a regular file, or too large), malformed when it does not
  // parse. A FIFO or device in the file's place is refused without waiting.
  status load(const std::filesystem::path& path);
  // The same for text in memory: ok or malformed.
  status parse(std::string_view text);
  // Why the last load or parse refused (for instance "larger than 65536
  // bytes" or "line 3: no '=' after the key"); empty after ok.
  const std::string& error() const { return _error; }

  std::optional<ConfigValue> get(std::string_view section, std::string_view key) const;
  // An integer or a real, as a real.
  std::optional<double> get_real(std::string_view section, std::string_view key) const;
  std::optional<bool> get_bool(std::string_view section, std::string_view key) const;
  // Integers only: a real such as 1.0 is not an integer.
  std::optional<std::int64_t> get_int(std::string_view section, std::string_view key) const;
  std::optional<std::string> get_string(std::string_view section, std::string_view key) const;

  // Section names in file order, and a section's keys in file order (empty for
  // an unknown section); readers use them to check exact key sets.
  std::vector<std::string> sections() const;
  std::vector<std::string> keys(std::string_view section) const;

  // Sets or adds a key (a new section goes last, a new key last in its
  // section). Refuses, changing nothing, a section or key that is not a valid
  // name (the section "" is allowed), a non-finite real, and a text holding a
  // NUL byte.
  bool set(std::string_view section, std::string_view key, ConfigValue value);

  // The file text; sections and keys in their original order.
  std::string to_text() const;
  // Writes to_text() with write_file_atomic.
  bool save(const std::filesystem::path& path) const;

 private:
  // Names keep their file order in the lists; the maps beside them find a
  // name without a scan, so reading stays linear in the size of the file.
  using _index = std::map<std::string, std::size_t, std::less<>>;
  using _entries = std::vector<std::pair<std::string, ConfigValue>>;
  struct _section {
    std::string name;
    _entries entries;
    _index keys;
  };
  status _parse_lines(std::string_view text);
  status _refuse(status result, std::string reason);
  const ConfigValue* _find(std::string_view section, std::string_view key) const;
  // Index of the named section, added last when new.
  std::size_t _section_index(std::string_view name);
  // Sets key in place, or appends it.
  static void _put(_section& section, std::string_view key, ConfigValue value);
  void _clear();

  std::vector<_section> _sections;
  _index _section_at;
  std::string _error;
};

// Read-modify-write of one section that keeps every other section and key:
// loads the file (a missing file counts as empty), refuses when it exists but
// is unreadable or malformed, sets the keys, and saves atomically. False, with
// nothing written, on any refusal or failure.
bool update_config_section(const std::filesystem::path& path, std::string_view section,
                           const std::vector<std::pair<std::string, ConfigValue>>& keys);

}  // namespace brevanox
