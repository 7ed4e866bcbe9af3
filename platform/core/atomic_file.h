#pragma once
// Whole-file reading and writing for the per-user data folder. A write goes to
// "<name>.tmp" beside the target, is flushed to disk and checked, then renamed
// over the target, so a reader sees either the old file or the new one.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brevanox {

// The sibling a write goes through first: the target's name with ".tmp" appended.
std::filesystem::path temporary_sibling(const std::filesystem::path& target);

// Writes bytes to the .tmp sibling (never through a symbolic link), fsyncs it,
// reads it back to compare, and renames it over target. On any failure the old
// target is left untouched, the .tmp sibling is removed, and false is returned.
// The folder must exist already.
bool write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// The whole file, or empty when it is missing, not a regular file, unreadable,
// or longer than max_bytes.
std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace brevanox
