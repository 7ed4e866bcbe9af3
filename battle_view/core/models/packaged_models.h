#pragma once
// Reads the package's binary glTF props (the battlefield and camp models)
// through the models' glTF reader into node trees: one mesh node per glTF
// node with a mesh, and plain materials from the base colour, roughness,
// alpha mode and double-sided switch. A file the reader refuses gives no
// model.
#include <memory>
#include <string_view>

#include "battle_view/core/mesh/unit_figure_tree.h"

namespace brevanox::packaged_models {

// The model at a package path, read once for the run; null when missing or
// unreadable.
std::shared_ptr<const figure_tree> load(std::string_view path);
// The same from the file's bytes, uncached.
std::shared_ptr<const figure_tree> parse(std::string_view bytes);

}  // namespace brevanox::packaged_models
