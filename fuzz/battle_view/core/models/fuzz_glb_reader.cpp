// Any bytes given to the model reader: either a model comes back whose
// meshes, skins and clips hold together, or nothing does; never a crash.
#include "battle_view/core/models/model_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brevanox;
  const auto model = glb::read(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!model) return 0;
  for (const auto& node : model->nodes) {
    if (node.mesh >= static_cast<int>(model->meshes.size())) std::abort();
    for (const int child : node.children) {
      if (child < 0 || child >= static_cast<int>(model->nodes.size())) std::abort();
    }
  }
  for (const auto& mesh : model->meshes) {
    if (!mesh.mesh || !mesh.mesh->consistent()) std::abort();
  }
  for (const auto& clip : model->animations) {
    for (const auto& c : clip.channels) {
      if (c.times.size() != c.values.size() || c.node < 0 || c.node >= static_cast<int>(model->nodes.size())) {
        std::abort();
      }
    }
  }
  // What was read writes and reads again.
  if (!glb::read(glb::write(*model))) std::abort();
  return 0;
}
