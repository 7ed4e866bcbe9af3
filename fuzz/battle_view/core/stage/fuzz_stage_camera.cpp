// Any sequence of camera commands on any map leaves the stage's camera
// finite, its zoom inside its limits and its viewport at least 2 × 2.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "battle_view/core/stage/battle_stage.h"
#include "battle_view/core/scene/recording_scene.h"
#include "rules/format/match_format.h"
#include "rules/maps/battlefields.h"
#include "support_bytes.h"

namespace {

using namespace brevanox;

// Any 64-bit pattern, NaN and infinities included, or a plain small value.
double _real(fuzzing::Bytes& in) {
  if (in.below(4) == 0) {
    const auto bits = static_cast<std::uint64_t>(in.wide());
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  return in.between(-4000, 4000) / 8.0;
}

bool _finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void _check(const battle_stage& stage) {
  const CameraSpec& c = stage.camera;
  if (!_finite(c.position) || !_finite(c.look_at) || !std::isfinite(c.view_height) || !(c.view_height > 0.0)) {
    std::abort();
  }
  if (!(stage.zoom >= 0.8 && stage.zoom <= 6.0) || !std::isfinite(stage.pan.x) || !std::isfinite(stage.pan.y)) {
    std::abort();
  }
  if (stage.viewport.width < 2 || stage.viewport.height < 2) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::shared_ptr<const MapData>& maps = fuzzing::build_maps();
  fuzzing::Bytes in(data, size);
  auto stage = battle_stage::create();
  stage->setup(std::make_unique<recording_scene>(), nullptr, {704, 1050});
  for (int step = 0; step < 64 && !in.empty(); ++step) {
    switch (in.below(11)) {
      case 0: {
        const std::size_t map = in.below(battlefields::IDS.size() + 2);
        const std::string id = map < battlefields::IDS.size() ? std::string(battlefields::IDS[map])
                                                              : (map == battlefields::IDS.size() ? "" : "nowhere");
        stage->configure(match_format::IDS[in.below(match_format::IDS.size())], id, maps);
        break;
      }
      case 1: stage->set_zoom(_real(in)); break;
      case 2: stage->pan_pixels({_real(in), _real(in)}); break;
      case 3: stage->zoom_at(_real(in), {_real(in), _real(in)}); break;
      case 4: stage->resize({_real(in), _real(in)}); break;
      case 5: stage->set_desktop_wide(in.below(2) == 1); break;
      case 6: stage->set_viewer_side(in.between(-2, 4)); break;
      case 7: stage->deployment = in.below(2) == 1; stage->deployment_owner = in.between(0, 3); break;
      case 8: stage->reset_view(); break;
      case 9: stage->fit_all_view(); break;
      default: stage->set_camera_area({_real(in), _real(in), _real(in), _real(in)}); break;
    }
    _check(*stage);
  }
  return 0;
}
