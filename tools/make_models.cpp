// Writes the packaged unit models: one binary glTF for every model file of
// every catalogue id, made from the procedural figures' dimension tables.
// The same build writes the same bytes with g++ and clang.
//
// usage: make_models <package root> [stamp file]
#include "tools/model_art.h"
#include "battle_view/core/units/unit_figure.h"
#include "rules/catalogue/roster.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

bool write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_models <package root> [stamp file]\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  std::set<std::string> written;
  bool ok = true;
  for (const std::string_view id : brevanox::roster::IDS) {
    for (const std::string& path : brevanox::unit_figure::model_paths(id)) {
      if (!written.insert(path).second) continue;
      ok = write_bytes(root / path, brevanox::glb::write(brevanox::model_art::unit_model(id))) && ok;
    }
  }
  if (!ok) {
    std::fprintf(stderr, "make_models: failed to write every model\n");
    return 1;
  }
  if (argc > 2) write_bytes(argv[2], std::to_string(written.size()) + " models\n");
  return 0;
}
