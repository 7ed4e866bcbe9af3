#pragma once
// Shared by the saved-match tests: a scratch folder, plain file access that
// bypasses the writer, the hand-written fixtures and a few sessions.
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "rules/session/match_session.h"
#include "support_maps.h"
#include "support_match.h"

namespace brevanox::testing_support {

// A fresh folder below the system's temp folder, removed with its contents.
class save_folder {
 public:
  save_folder();
  save_folder(const save_folder&) = delete;
  save_folder& operator=(const save_folder&) = delete;
  ~save_folder();
  std::filesystem::path operator/(std::string_view name) const { return root_ / name; }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

void put_file(const std::filesystem::path& path, std::string_view bytes);
// The file's bytes, or "<missing>".
std::string file_bytes(const std::filesystem::path& path);

// A hand-written file of tests/shell/core/saves/.
std::filesystem::path fixture(std::string_view name);
nlohmann::json fixture_json(std::string_view name);

// The maps' manifests come from the source tree.
void use_source_package();

// A ranked duel of two Aegis seats in the first draft, seat 0 to buy.
match_session drafted_duel(std::int64_t seed = 1);

}  // namespace brevanox::testing_support
