#pragma once
// Whole-file reading and writing for the per-user data folder. A write goes to
// a temporary sibling of its own ("<name>.tmp." and a random suffix), is
// flushed to disk and checked, then renamed over the target, so a reader sees
// either the old file or the new one, and two writers never share a temporary.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brevanox {

// True when name is what write_file_atomic names a temporary sibling of
// target_name: target_name, ".tmp." and the suffix.
bool is_temporary_sibling(std::string_view target_name, std::string_view name);

// Writes bytes to a new temporary sibling (created exclusively, so never
// through a link or into another writer's file), fsyncs it, reads it back to
// compare, renames it over target and fsyncs the folder; a leftover
// "<target>.tmp" of an interrupted write is then removed. On any failure the
// old target is left untouched, the temporary is removed, and false is
// returned. The folder must exist already.
bool write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// The whole file, or empty when it is missing, not a regular file, unreadable,
// or longer than max_bytes; *why then says which ("missing", "not a regular
// file", "larger than N bytes", "cannot be read"). The file is opened without
// blocking, so a FIFO or a device in its place is refused at once.
std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes,
                                     std::string* why = nullptr);

}  // namespace brevanox
