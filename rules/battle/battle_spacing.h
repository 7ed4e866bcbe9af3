#pragma once
// Unit footprints and the separation of allied units that stand inside each
// other after a tick's moves. Whole numbers only, in an order fixed by the
// unit list, so every peer that replays a battle gets the same positions.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/maps/field_obstacle.h"

namespace brevanox {

struct BattleUnit;
class worker_pool;

namespace battle_spacing {

// Extra room added wherever two footprints are compared.
inline constexpr FieldPoint GAP{6, 4};
// Unit positions stay this far inside the field's edges.
inline constexpr int MARGIN = 50;
inline constexpr int MAX_PASSES = 12;
// Hash cells are 64 wide and 32 deep: x >> 6, y >> 5.
inline constexpr int CELL_SHIFT_X = 6;
inline constexpr int CELL_SHIFT_Y = 5;
inline constexpr FieldPoint DEFAULT_BOUNDS{1000, 900};
// Below this many units in all layers a separation is too short to share out.
inline constexpr std::size_t PARALLEL_PARTICIPANTS = 256;

// Half width and half depth of a unit's box, from its category name
// ("infantry", "vehicle", "air") and its unit id.
FieldPoint footprint(std::string_view category, std::string_view kind);

// A BattleUnit, or anything else with a `category` enum and a `kind`.
template <class Unit>
  requires requires(const Unit& unit) {
    category_name(unit.category);
    std::string_view(unit.kind);
  }
FieldPoint footprint(const Unit& unit) {
  return footprint(category_name(unit.category), std::string_view(unit.kind));
}

// A catalogue row: its id serves as the kind.
template <class Spec>
  requires(
      requires(const Spec& spec) {
        category_name(spec.category);
        std::string_view(spec.id);
      } && !requires(const Spec& spec) { spec.kind; })
FieldPoint footprint(const Spec& spec) {
  return footprint(category_name(spec.category), std::string_view(spec.id));
}

// Inclusive range of hash cells, unclamped.
struct CellWindow {
  int first_column = 0;
  int first_row = 0;
  int last_column = 0;
  int last_row = 0;
  friend bool operator==(const CellWindow&, const CellWindow&) = default;
};

// One layer's spatial hash: a flat array of cells, each holding the list
// indices of its occupants in no particular order.
using HashCells = std::vector<std::vector<int>>;

// Splits `overlap` along one axis: a moves by direction, b the opposite way,
// both kept within [MARGIN, maximum]; when a clamp swallows part of a push the
// other unit takes it. Returns (new a, new b).
std::pair<int, int> push_axis(int a, int b, int overlap, int direction, int maximum);

// The hash cells covering x ± radius.x and y ± radius.y.
CellWindow search_window(int x, int y, FieldPoint radius);

// Indices above `after` in the window's cells (window clamped to the hash),
// ascending.
std::vector<int> neighbors(const HashCells& cells, const CellWindow& window, int columns, int rows,
                           int after);
// The same into a caller's buffer, which is cleared first.
void neighbors(const HashCells& cells, const CellWindow& window, int columns, int rows, int after,
               std::vector<int>& out);

// Moves `index` from cell `old` to cell `current`; nothing when they are equal.
void reindex(HashCells& cells, int index, int old, int current);

// What the separation did, summed over its layers and over every call since
// the workspace was made: passes run (a pass a repeat stops early counts only
// when it ran), candidate pairs tested and pairs pushed.
struct Counters {
  std::int64_t layer_runs = 0;
  std::int64_t passes = 0;
  std::int64_t pair_checks = 0;
  std::int64_t pushes = 0;
};

// The reusable buffers of `resolve`. A battle keeps one so that its ticks
// allocate nothing once the buffers have grown to the battle's size.
//
// Layers (one team on the ground or in the air) never push each other, and a
// layer's pass that moves nobody leaves it as it was, so each layer runs its
// own passes until it is quiet: the same pushes as passes over all units
// together, which lets the layers run on a worker pool.
class Workspace {
 public:
  // Separates overlapping allies in place, running at most `max_passes`
  // passes. Returns the number of passes run (the most any layer ran, at
  // least 1 when `max_passes` is), counting the passes that a repeat made
  // needless as run. With a pool, large layers run in parallel.
  int resolve(std::vector<BattleUnit>& units, FieldPoint bounds = DEFAULT_BOUNDS,
              int max_passes = MAX_PASSES, worker_pool* pool = nullptr);

  const Counters& counters() const { return totals_; }

 private:
  // What the overlap test reads of a candidate, packed together: working
  // position and footprint. No padding, so whole layers compare bytewise.
  struct Spot {
    std::int32_t x = 0;
    std::int32_t y = 0;
    FieldPoint footprint;
  };
  // One layer's members in unit order, indexed by their place in the layer.
  // The hash cells of a large layer are linked lists through `next` and
  // `previous`, so a move between cells is a few writes and nothing grows
  // once warm; those of a smaller one are bit-sets (`dense`).
  struct Layer {
    int id = 0;
    FieldPoint largest;
    bool down_first = false;  // team 0 splits a pure vertical tie downward
    int passes = 0;       // as if every pass up to the stop had run
    Counters counters;    // this call's
    std::vector<std::int32_t> members;  // unit indices, ascending
    std::vector<Spot> spot;
    // In the workspace's shared buffer, so its size follows the participants.
    Spot* recent = nullptr;  // spot at the start of the pass in progress
    Spot* older = nullptr;   // and of the pass before it
    std::vector<FieldPoint> radius;  // anything that can overlap lies closer on both axes
    std::vector<std::int32_t> cell;
    std::vector<std::int32_t> head;  // per hash cell: first member, -1 for none
    std::vector<std::int32_t> next;
    std::vector<std::int32_t> previous;
    std::vector<std::uint64_t> marks;  // candidate set of the member in turn
    // A layer of at most DENSE_WORDS bit-set words keeps each hash cell's
    // members as a whole bit-set of that size instead of a list: a window
    // ORs its cells word by word, with no pointer chase and no branch on
    // what a cell holds, and a move is two bit writes. 64 words (4,096
    // members) cover one seat's largest army.
    bool dense = false;
    std::vector<std::uint64_t> cell_bits;  // words per cell, cell by cell
  };
  static constexpr std::size_t DENSE_WORDS = 64;

  int _layer_slot(int layer, std::size_t units);
  int _cell_of(int x, int y) const;
  void _prepare(const std::vector<BattleUnit>& units, FieldPoint bounds);
  void _run_layer(Layer& layer, std::vector<BattleUnit>& units, FieldPoint bounds, int max_passes) const;
  bool _pass(Layer& layer, FieldPoint bounds) const;

  // The hash used inside resolve: cells of 2^shift_x_ × 2^shift_y_.
  CellWindow _window(int x, int y, FieldPoint radius) const;
  int shift_x_ = CELL_SHIFT_X;
  int shift_y_ = CELL_SHIFT_Y;
  int columns_ = 0;
  int rows_ = 0;
  int layer_count_ = 0;
  std::size_t participants_ = 0;
  std::vector<Layer> layers_;  // first layer_count_ in use this call
  std::vector<std::int32_t> order_;  // slots, largest layer first
  std::vector<Spot> snapshots_;      // two per participant
  Counters totals_;
};

// Convenience form that uses a fresh workspace.
void resolve(std::vector<BattleUnit>& units, FieldPoint bounds = DEFAULT_BOUNDS);

}  // namespace battle_spacing
}  // namespace brevanox
