#pragma once
// Draws the battle effects once, out of sight, at start-up, so that their
// shaders are prepared before the first battle shows them: one dust puff,
// one destructive impact with its fireball and one box under the wreck
// overlay, in a hidden 64 × 64 view of the game window, which is removed
// again once that frame has been drawn. What lasts are the run-long effect
// materials, shaders and meshes this makes.
#include <functional>

class QQmlEngine;
class QQuickItem;

namespace brevanox {

class frame_loop;

class effect_shader_warmup {
 public:
  static constexpr const char* VIEW_NAME = "EffectShaderWarmup";

  // Starts the warm-up under `host` (an item in the window that `loop`
  // drives) and returns at once. `done` runs once, from the frame loop,
  // after the effects were drawn and the hidden view released (out of the
  // window, freed once no frame in flight draws it): one drawn frame and one
  // further frame later. On a headless display (the offscreen or
  // minimal platform, where Quick 3D draws nothing) or without a host it
  // runs at once and nothing is added. If the host is freed first, the
  // warm-up ends there without touching anything and `done` never runs.
  static void prepare(QQuickItem* host, frame_loop& loop, QQmlEngine& engine, std::function<void()> done);

  // The platform draws no 3D.
  static bool headless();
};

}  // namespace brevanox
