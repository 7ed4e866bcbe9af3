#pragma once
// What the ground's builders see of a stage beyond its site: the shader
// materials the stage keeps changing, the sun, the flags and the loader of
// packaged scenery.
#include <memory>
#include <vector>

#include "battle_view/core/ground/terrain_kit.h"
#include "battle_view/core/models/packaged_models.h"
#include "battle_view/core/scene/stage_site.h"

namespace brevanox {

class ground_site : public virtual stage_site {
 public:
  LightSpec sun;
  std::vector<scene::node> flags;
  std::vector<std::shared_ptr<plain_material>> flag_materials;  // in the order of `flags`
  // Shader materials the stage keeps changing (detail, wind); none until
  // the ground makes them.
  std::shared_ptr<plain_material> foliage_material;
  std::shared_ptr<plain_material> terrain_material;
  // Reads the packaged prop and scenery models; none leaves them out.
  terrain_kit::model_loader models = packaged_models::load;

  // One sandbag wall (four rounded bags) and one tent into the terrain tree.
  void _sandbags(figure_tree& terrain, Vec3 pos, bool along_z);
  void _tent(figure_tree& terrain, Vec3 pos);
};

}  // namespace brevanox
