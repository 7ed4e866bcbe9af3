// The board's input handlers driven by scripted events without a display:
// the camera's touch, wheel, right-drag and magnify gestures and its block
// window, and the deployment drag's threshold, drop rules and colours.
#include "support_maps.h"
#include "battle_view/core/board/board_input.h"
#include "battle_view/core/scene/recording_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/package.h"

namespace brevanox {
namespace {

ArmyGroup group_of(const char* id, int cell, int count = 1) {
  ArmyGroup g;
  g.id = id;
  g.cell = cell;
  g.count = count;
  return g;
}

struct fake_board : input_board {
  std::shared_ptr<battle_stage> stage;
  recording_scene* scene = nullptr;
  bool enabled = true;
  bool drag = true;
  bool retired = false;
  ViewRect area{0, 0, 704, 1050};
  double scale = 1.0;
  int changes = 0;
  std::vector<ArmyGroup> army;
  std::vector<std::pair<int, int>> drops;
  std::function<void()> on_drop;

  bool input_camera_enabled() const override { return enabled; }
  ViewRect input_camera_area() const override { return area; }
  battle_stage* input_stage() const override { return stage.get(); }
  double input_global_scale() const override { return scale; }
  void input_camera_changed() override { ++changes; }
  bool input_drag_enabled() const override { return drag; }
  const std::vector<ArmyGroup>& input_army() const override { return army; }
  int input_round() const override { return 1; }
  void input_drop(int index, int cell) override {
    drops.emplace_back(index, cell);
    if (on_drop) on_drop();
  }
  bool input_retired() const override { return retired; }
};

InputEvent touch(InputKind kind, int id, Vec2 p, std::int64_t msec = 0) {
  InputEvent e;
  e.kind = kind;
  e.touch = id;
  e.point = p;
  e.msec = msec;
  return e;
}

InputEvent mouse(InputKind kind, Vec2 p, int buttons, int button = 0, std::int64_t msec = 0) {
  InputEvent e;
  e.kind = kind;
  e.point = p;
  e.buttons = buttons;
  e.button = button;
  e.msec = msec;
  return e;
}

class BoardInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { package::set_root(BREVANOX_ASSET_ROOT); }

  void SetUp() override { make("", {group_of("aegis_rifle", 7), group_of("aegis_rifle", 12, 5)}); }
  void make(const std::string& map, std::vector<ArmyGroup> army) {
    board.stage = battle_stage::create();
    auto host = std::make_unique<recording_scene>();
    board.scene = host.get();
    board.stage->setup(std::move(host), nullptr, {704, 1050});
    board.stage->configure("duel", map, testing_support::packaged_maps());
    board.army = std::move(army);
    board.stage->show_deployment(board.army, 0, 0);
  }
  // Routes one event as the board does: the drag first, then the camera.
  bool route(InputEvent e) {
    if (drag.handle(e)) return true;
    camera.handle(e);
    return e.handled;
  }
  Vec2 centre_of_cell(int cell) const {
    const ViewRect r = board.stage->cell_rect(cell);
    return {r.x + r.width / 2.0, r.y + r.height / 2.0};
  }
  Vec2 at_group(int index) const {
    return board.stage->project(board.stage->placement_point(board.army[static_cast<std::size_t>(index)].cell));
  }
  Vec3 actor_at(int key) const {
    const vec3 p = board.stage->actor(key)->position();
    return {static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)};
  }
  // The dragged ring's colour as 0xrrggbb.
  std::uint32_t tint() const {
    const auto* n = board.scene->get(board.scene->find("RingTint"));
    EXPECT_NE(n, nullptr);
    if (n == nullptr) return 0;
    const auto channel = [](float v) { return static_cast<std::uint32_t>(std::lround(v * 255.0f)); };
    const rgba c = n->part.material->color;
    return channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
  }

  fake_board board;
  map_camera camera{board};
  formation_drag drag{board, camera};
};

TEST_F(BoardInput, TapUnderTwelveUnitsIsNotConsumed) {
  const Vec2 p = at_group(0);
  const double zoom = board.stage->zoom;
  EXPECT_FALSE(route(mouse(InputKind::mouse_press, p, LEFT_BUTTON, LEFT_BUTTON)));
  EXPECT_EQ(drag.candidate, 0);
  EXPECT_TRUE(route(mouse(InputKind::mouse_move, {p.x + 11, p.y}, LEFT_BUTTON)));  // jitter is swallowed
  EXPECT_FALSE(route(mouse(InputKind::mouse_release, {p.x + 11, p.y}, 0, LEFT_BUTTON)));
  EXPECT_TRUE(board.drops.empty());
  EXPECT_FALSE(camera.blocked(0));
  EXPECT_EQ(board.stage->zoom, zoom);
  EXPECT_EQ(board.stage->pan, Vec2{});
}

TEST_F(BoardInput, ValidDragDropsOnceAndBlocksTaps) {
  const Vec2 target = centre_of_cell(3);
  route(touch(InputKind::touch_press, 0, at_group(0), 0));
  EXPECT_TRUE(route(touch(InputKind::touch_move, 0, {at_group(0).x + 30, at_group(0).y}, 10)));
  EXPECT_TRUE(route(touch(InputKind::touch_move, 0, target, 20)));
  EXPECT_NEAR(actor_at(0).x, board.stage->placement_point(3).x, 1e-4);
  EXPECT_EQ(tint(), 0x51dcccu);
  const Vec2 pan_before = board.stage->pan;
  EXPECT_TRUE(route(touch(InputKind::touch_release, 0, target, 1000)));
  EXPECT_EQ(board.drops, (std::vector<std::pair<int, int>>{{0, 3}}));
  EXPECT_EQ(board.stage->pan, pan_before) << "the drag is no pan";
  // The group snaps back until the controller redraws the formation.
  EXPECT_NEAR(actor_at(0).x, board.stage->placement_point(7).x, 1e-4);
  EXPECT_EQ(board.scene->find("RingTint"), 0u);
  EXPECT_TRUE(camera.blocked(1100));
  route(mouse(InputKind::mouse_press, target, LEFT_BUTTON, LEFT_BUTTON, 1300));
  EXPECT_FALSE(camera.blocked(1300));
}

TEST_F(BoardInput, OverfullMergeAndRefusedCellsColourTheRingRed) {
  make("", {group_of("aegis_rifle", 7, 70), group_of("aegis_rifle", 12, 5), group_of("aegis_rifle", 2, 3)});
  const Vec2 p = at_group(0);
  route(mouse(InputKind::mouse_press, p, LEFT_BUTTON, LEFT_BUTTON));
  route(mouse(InputKind::mouse_move, centre_of_cell(12), LEFT_BUTTON));
  EXPECT_EQ(tint(), 0xf28762u);
  route(mouse(InputKind::mouse_move, centre_of_cell(2), LEFT_BUTTON));
  EXPECT_EQ(tint(), 0x51dcccu) << "70 + 3 is within the limit of 73";
  route(mouse(InputKind::mouse_move, centre_of_cell(12), LEFT_BUTTON));
  EXPECT_TRUE(route(mouse(InputKind::mouse_release, centre_of_cell(12), 0, LEFT_BUTTON)));
  EXPECT_TRUE(board.drops.empty());

  // Off every cell: red, and the group stays where it last was.
  route(mouse(InputKind::mouse_press, at_group(2), LEFT_BUTTON, LEFT_BUTTON));
  route(mouse(InputKind::mouse_move, centre_of_cell(0), LEFT_BUTTON));
  EXPECT_EQ(tint(), 0x51dcccu);
  route(mouse(InputKind::mouse_move, {-50, -50}, LEFT_BUTTON));
  EXPECT_EQ(drag.destination, -1);
  EXPECT_EQ(tint(), 0xf28762u);
  EXPECT_NEAR(actor_at(2).x, board.stage->placement_point(0).x, 1e-4);
  EXPECT_TRUE(route(mouse(InputKind::mouse_release, {-50, -50}, 0, LEFT_BUTTON)));
  EXPECT_TRUE(board.drops.empty());
}

TEST_F(BoardInput, SecondFingerCancelsTheDragAndPinches) {
  const Vec2 p = at_group(0);
  route(touch(InputKind::touch_press, 0, p));
  route(touch(InputKind::touch_move, 0, centre_of_cell(3)));
  ASSERT_TRUE(drag.dragging);
  EXPECT_FALSE(route(touch(InputKind::touch_press, 1, {p.x + 200, p.y})));
  EXPECT_FALSE(drag.dragging);
  EXPECT_EQ(drag.candidate, -1);
  EXPECT_NEAR(actor_at(0).x, board.stage->placement_point(7).x, 1e-4);
  // The pinch starts from the fingers' current points: spreading them zooms in.
  const double zoom = board.stage->zoom;
  route(touch(InputKind::touch_move, 1, {p.x + 300, p.y}));
  EXPECT_GT(board.stage->zoom, zoom);
  EXPECT_TRUE(camera.blocked(0));
}

TEST_F(BoardInput, CameraGestures) {
  board.stage->deployment = false;  // the camera alone
  auto& stage = *board.stage;
  // One finger: 8 units pan nothing, further motion follows.
  route(touch(InputKind::touch_press, 0, {300, 500}));
  route(touch(InputKind::touch_move, 0, {300, 508}));
  EXPECT_EQ(stage.pan, Vec2{});
  route(touch(InputKind::touch_move, 0, {300, 540}));
  const Vec2 panned = stage.pan;
  EXPECT_NE(panned, Vec2{});
  EXPECT_TRUE(camera.dragging);
  route(touch(InputKind::touch_release, 0, {300, 540}, 50));
  EXPECT_TRUE(camera.blocked(100));
  EXPECT_TRUE(camera.require_new_press);
  // Two fingers 12 apart: pan, no zoom.
  route(touch(InputKind::touch_press, 0, {300, 500}));
  route(touch(InputKind::touch_press, 1, {312, 500}));
  route(touch(InputKind::touch_move, 1, {340, 520}));
  EXPECT_EQ(stage.zoom, 1.0);
  EXPECT_NE(stage.pan, panned);
  route(touch(InputKind::touch_release, 0, {}));
  route(touch(InputKind::touch_release, 1, {}));
  // The wheel, only inside the area, consumed.
  board.area = {0, 0, 400, 400};
  InputEvent wheel = mouse(InputKind::wheel, {200, 200}, 0);
  wheel.wheel = 1;
  EXPECT_TRUE(route(wheel));
  EXPECT_NEAR(stage.zoom, 1.15, 1e-9);
  wheel.point = {600, 600};
  EXPECT_FALSE(route(wheel));
  EXPECT_NEAR(stage.zoom, 1.15, 1e-9);
  // Magnify.
  InputEvent magnify = mouse(InputKind::magnify, {200, 200}, 0);
  magnify.magnify = 1.5;
  route(magnify);
  EXPECT_NEAR(stage.zoom, 1.725, 1e-9);
  // A right-button drag keeps the ground under the pointer at any UI scale.
  for (const double scale : {1.0, 2.0}) {
    board.scale = scale;
    const Vec3 ground = stage.screen_to_world({200, 200});
    InputEvent right = mouse(InputKind::mouse_move, {200, 200}, RIGHT_BUTTON);
    right.screen_motion = {30.0 * scale, 16.0 * scale};
    route(right);
    const Vec3 after = stage.screen_to_world({230, 216});
    EXPECT_NEAR(after.x, ground.x, 1e-6) << scale;
    EXPECT_NEAR(after.z, ground.z, 1e-6) << scale;
  }
  // A disabled camera does nothing.
  board.enabled = false;
  wheel.point = {200, 200};
  EXPECT_FALSE(route(wheel));
  EXPECT_NEAR(stage.zoom, 1.725, 1e-9);
}

TEST_F(BoardInput, DragOnlyInTheDeploymentViewWithDraggingOn) {
  for (const int off : {0, 1, 2}) {
    SetUp();
    board.enabled = off != 0;
    board.drag = off != 1;
    if (off == 2) board.stage->deployment = false;
    route(mouse(InputKind::mouse_press, at_group(0), LEFT_BUTTON, LEFT_BUTTON));
    EXPECT_FALSE(route(mouse(InputKind::mouse_move, centre_of_cell(3), LEFT_BUTTON))) << off;
    EXPECT_FALSE(drag.dragging) << off;
  }
}

TEST_F(BoardInput, AHandlerThatRetiresTheBoardEndsTheRouting) {
  board.on_drop = [this] {
    board.retired = true;
    board.stage->clear_units();
  };
  route(mouse(InputKind::mouse_press, at_group(0), LEFT_BUTTON, LEFT_BUTTON));
  route(mouse(InputKind::mouse_move, centre_of_cell(3), LEFT_BUTTON));
  EXPECT_TRUE(route(mouse(InputKind::mouse_release, centre_of_cell(3), 0, LEFT_BUTTON)));
  EXPECT_EQ(board.drops.size(), 1u);
  EXPECT_EQ(drag.candidate, -1);
}

}  // namespace
}  // namespace brevanox
