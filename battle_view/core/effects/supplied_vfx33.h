#pragma once
// The stage's companion for the effects drawn by a shader on one quad each:
// the fireball of a strong impact, the flat ring under an area healer while
// it heals, the healing station's floating cross and the small rising cross
// over every unit an area healer heals. The stage makes it on first need
// and runs its update first in every effect frame.
//
// It never keeps its stage alive. It keeps the stage's scene, so that once
// the stage is gone its next update can still free the nodes it made.
#include <map>
#include <memory>
#include <vector>

#include "battle_view/core/scene/scene.h"
#include "rules/battle/battle_unit.h"

namespace brevanox {

class effect_site;
class unit_model;

struct BlastRecord {
  scene::node node = 0;
  EffectLook mat;
  double age = 0.0;
  double life = 0.64;
};

struct HealRingRecord {
  scene::node node = 0;
  EffectLook mat;
  scene::node beacon = 0;  // the station's cross, a child of the ring; 0 when none
  EffectLook beacon_mat;
  double age = 0.0;
  double remaining = 1.1;
};

struct HealMarkRecord {
  scene::node node = 0;
  EffectLook mat;
  double age = 0.0;
  double remaining = 0.8;
};

class supplied_vfx33 {
 public:
  static constexpr double HEAL_HEIGHT = 0.065;
  static constexpr double BLAST_LIFE = 0.64;
  static constexpr double RING_HOLD = 1.1;
  static constexpr double MARK_HOLD = 0.8;
  static constexpr double FADE = 0.25;
  static constexpr double BEACON_SIDE = 0.8;
  static constexpr double BEACON_LIFT = 0.4;  // above the health bar
  static constexpr double MARK_SIDE = 0.55;
  static constexpr double MARK_LIFT = 0.35;

  explicit supplied_vfx33(const std::shared_ptr<effect_site>& stage);
  ~supplied_vfx33();
  supplied_vfx33(const supplied_vfx33&) = delete;
  supplied_vfx33& operator=(const supplied_vfx33&) = delete;

  // Live fireballs, rings and crosses at most, by profile.
  static int blast_cap(bool compatibility) { return compatibility ? 8 : 18; }
  static int ring_cap(bool compatibility) { return compatibility ? 6 : 12; }
  static int mark_cap(bool compatibility) { return compatibility ? 12 : 24; }
  // The fireball's side for an impact's strength.
  static double blast_side(double strength);

  // One fireball at a world point.
  void explosion(Vec3 point, double strength);
  // One area-heal event: the healer's ring (and the station's cross) and
  // the healed unit's cross.
  void heal(const BattleEvent& event);
  // Advances every effect by the frame's visual time.
  void update(double delta);
  // Frees every live node and empties the collections.
  void clear();

  std::weak_ptr<effect_site> owner;
  std::vector<BlastRecord> blasts;
  std::map<int, HealRingRecord> heals;
  std::map<int, HealMarkRecord> recipients;

 private:
  void _mark(effect_site& stage, int uid);
  void _free(scene::node node);

  std::shared_ptr<scene> scene_;
};

}  // namespace brevanox
