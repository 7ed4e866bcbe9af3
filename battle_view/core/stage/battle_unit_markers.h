#pragma once
// The rings and health bars of a battle's actors drawn as a few
// multi-instance meshes: one batch per seat and ring size, one fill batch
// per seat, one for every bar's background. The actors keep their own ring
// and bar nodes, which move and hide with them but no longer draw; each
// frame the visible ones become the batches' instances.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle_view/core/scene/scene.h"
#include "battle_view/core/units/unit_model.h"
#include "battle_view/core/stage/unit_table.h"

namespace brevanox {

class battle_unit_markers {
 public:
  using actor_map = unit_table<std::unique_ptr<unit_model>>;

  // An actor's mesh node drawn by a batch.
  struct Source {
    int key = 0;  // the actor's key
    node_id part = NO_NODE;
    scene::node handle = 0;
  };
  struct Group {
    scene::node node = 0;
    std::vector<Source> sources;  // in the order they were added
    std::vector<affine> written;  // the instances last handed to the scene
    std::vector<affine> next;     // this sync's instances, being gathered
    bool stale = true;
  };

  battle_unit_markers() = default;
  // The scene and the marker node ("BattleUnitMarkers") the batches go under.
  battle_unit_markers(scene& host, scene::node root) : scene_(&host), root_(root) {}
  // Moved, the batches keep their places; a copy would point into the
  // original's batches.
  battle_unit_markers(battle_unit_markers&&) = default;
  battle_unit_markers& operator=(battle_unit_markers&&) = default;
  battle_unit_markers(const battle_unit_markers&) = delete;
  battle_unit_markers& operator=(const battle_unit_markers&) = delete;

  // Batches for every actor whose visuals are still there, then a sync. The
  // map must outlive the batches (until clear or the next build).
  void build(const actor_map& actors);
  // The visible sources' transforms into their batches; sources that are
  // gone leave their batch. Only batches whose instances changed are written.
  void sync();
  // Forgets every batch and frees the batch nodes at once.
  void clear();
  // Empties every batch and forgets it, leaving the nodes to whoever frees
  // the marker node.
  void release();

  // Batch keys: "ring/<seat>/<inner radius>", "health_fill/<seat>",
  // "health_background".
  std::map<std::string, Group> groups;

 private:
  void _add(const std::string& key, int actor_key, const unit_model& actor, node_id part);

  // Every source in the order it was added: actor by actor, so one pass
  // reads each actor once and fills every batch in its own order.
  struct Entry {
    Group* group = nullptr;
    Source source;
  };
  std::vector<Entry> order_;

  scene* scene_ = nullptr;
  scene::node root_ = 0;
  const actor_map* actors_ = nullptr;
};

}  // namespace brevanox
