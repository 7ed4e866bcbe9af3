// The formation screen: the acting seat places its groups on the deployment
// cells of the real 3D board. Transparent buttons over every cell and model
// keep taps exact at any zoom; the screen is rebuilt from the session after
// every change, keeping the camera and its gesture guard.
#include "shell/controller/main.h"

#include "battle_view/arena.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/ui_factory.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"
#include "rules/session/match_autoplay.h"
#include "shell/formation/battle_scoreboard33.h"
#include "shell/layout/desktop_layout33.h"
#include "shell/ui/golden_theme.h"
#include "shell/ui/premium_theme.h"

#include <QDateTime>
#include <QQuickItem>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace brevanox {

namespace {

// In UI root units, while camera areas and the stage's projected rectangles count from the board's
// own corner. Code that crosses between the two adds or subtracts the board's position: y 460 on
// the board is y 608 on the root.
constexpr QRectF BOARD_RECT(8, 148, 704, 1050);
constexpr double GROUP_PANEL_HEIGHT = 116;
// The selected group's panel while new groups wait, and once all are placed.
constexpr double GROUP_PANEL_Y = 516;
// Sits 100 higher because the cards of new groups, which end at y 504, are gone by then; the panel
// shown in their place ends at 396.
constexpr double ALL_PLACED_GROUP_PANEL_Y = 416;
const QColor SAND{0xd9, 0xc6, 0x94, 0x70};
const QColor DARK_GREEN{0x0b, 0x3d, 0x2c};
const QColor OUTLINE{0x02, 0x0f, 0x18};

// Passes the size along because a string_view need not end in a zero byte; the bytes are read as
// UTF-8.
QString text_of(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

bool is(const std::string& value, const char* text) { return value == text; }

// A skin from flat boxes: `normal` at rest, teal when hovered or pressed.
ControlSkin cell_skin(const QColor& border, double width) {
  ControlSkin skin;
  // The fill is transparent so the board stays visible through the button. Width and margins are
  // set before `lit` is copied from this box, so hovering changes only the colours and never the
  // size of the frame.
  StyleBox rest = main::_style(Qt::transparent, border, 4).box;
  rest.border_width = width;
  rest.content_margins = {};
  StyleBox lit = rest;
  lit.color = QColor(0x00, 0xe4, 0xef, 0x40);
  lit.border_color = main::TEAL;
  skin.normal = rest;
  skin.hover = lit;
  skin.pressed = lit;
  skin.disabled = rest;
  return skin;
}

// The part of `r` inside `band`; empty when nothing is left.
QRectF cut(const QRectF& r, const QRectF& band) { return r.intersected(band); }

QRectF to_rect(const ViewRect& r) { return {r.x, r.y, r.width, r.height}; }

// Where a button goes over its projected rectangle, in UI root units.
void place_over(QQuickItem* button, const QRectF& projected, const QRectF& visible) {
  // Only the part inside the band can be tapped. A cell projected to y 590-650 with the band
  // starting at 608 gets a button from 608 to 650, so it does not reach under the panels above.
  const QRectF r = cut(projected, visible);
  // isEmpty() is false for NaN sizes, since it only tests for zero or less, so the finite test is
  // needed as well. A hidden button takes no taps, and a later call shows it again once its
  // rectangle is back in view.
  if (r.isEmpty() || !std::isfinite(r.width()) || !std::isfinite(r.height())) {
    button->setVisible(false);
    return;
  }
  button->setVisible(true);
  button->setPosition(r.topLeft());
  button->setSize(r.size());
}

}  // namespace

// Returns the board laid out at `rect` and makes it the current `arena`. That member hides the
// type of the same name inside the class, so the type is written brevanox::arena here; in front of
// :: the lookup skips non-types, which is why arena::deployment_drop still works.
brevanox::arena* main::_make_arena(const QRectF& rect) {
  // One board serves every field screen: a new one only for other display
  // settings (they shape the view when it is made) or once the old is gone.
  const auto look = [this] {
    // The three settings that force a new board when one changes, packed into an array so they can
    // be compared in one step with `kept_look`.
    return std::array<int, 3>{display_settings->quality, display_settings->reduce_motion ? 1 : 0,
                              display_settings->compatibility ? 1 : 0};
  };
  brevanox::arena* board = kept_board.data();
  if (board && (board->retired || board->parentItem() != ui() || kept_look != look())) {
    board->retire_presentation();
    _retire_ui({board});
    kept_board.clear();
    board = nullptr;
  }
  // A reused board keeps its signal connections. Without the disconnect, each rebuild would add
  // one more deployment_drop handler, and after three rebuilds a single drop would be handled
  // three times.
  if (board) {
    // The last screen's handlers go with it.
    disconnect(board, nullptr, this, nullptr);
    board->unpark();
  } else {
    board = new brevanox::arena(loop_, engine_);
    board->display_profile = display_settings;
    if (maps) board->map_data = maps;
    board->setPosition(rect.topLeft());
    board->setSize(rect.size());
    // Qt Quick keeps two parents: the parent item decides where the board is drawn, the QObject
    // parent owns it and deletes it along with the UI root. Setting one does not set the other.
    board->setParentItem(ui());
    board->setParent(ui());
    // The 3D view comes out holding the active focus without having the focus;
    // the window would keep pointing at it once the board is freed.
    if (QQuickItem* focused = window_.activeFocusItem(); focused && board->isAncestorOf(focused)) ui()->forceActiveFocus();
    // Board and look are stored together; the next call compares the settings of that moment with
    // this copy.
    kept_board = board;
    kept_look = look();
  }
  // Applied on both paths, since a reused board may still have the rectangle of another field
  // screen.
  board->setPosition(rect.topLeft());
  board->setSize(rect.size());
  // Runs for a reused board too, because the match, its format or its battlefield may differ from
  // those the board was last prepared for.
  if (match_state && board->stage) {
    board->prepare_field(match_state->state().format, match_state->state().battlefield);
    board->stage->set_desktop_wide(desktop_layout33::enabled(size(), mobile()));
  }
  arena = board;
  return board;
}

void main::_scoreboard(bool compact) { battle_scoreboard33::build(*this, compact); }

void main::_field_header(const QString& title) {
  _scoreboard(true);
  if (QQuickItem* home = _button(QStringLiteral("رجوع"), {16, 115, 108, 43}, [this] { request_back(); }, false,
                                 QStringLiteral("Home")))
    home->setProperty("font_size", 17);
  _label(title, {150, 110, 420, 52}, 26, GOLD)->setObjectName(QStringLiteral("FieldTitle"));
}

// Builds the whole screen from the session and from the few members that outlast a rebuild:
// selected_unit, building_walls, reinforcement_page and formation_hint. Handlers change the
// session or those members and then ask for a new build, rather than editing the items on screen.
void main::_formation_build() {
  // The camera survives the rebuild: view and gesture guard.
  struct KeptCamera {
    double zoom;
    Vec2 pan;
    std::int64_t blocked_until;
    bool require_new_press;
  };
  // Must be read before _clear and _make_arena touch the old screen. Stays empty when the previous
  // screen was not the formation, so another screen's view is not carried over.
  std::optional<KeptCamera> kept;
  if (auto* old = qobject_cast<brevanox::arena*>(arena.data());
      screen == QLatin1String("formation") && old && old->stage && old->input_camera)
    kept = KeptCamera{old->stage->zoom, old->stage->pan, old->input_camera->blocked_until,
                      old->input_camera->require_new_press};
  _save_progress();
  _clear(QStringLiteral("formation"));
  if (!match_state || !ui()) {
    _topbar(true);
    return;
  }
  const MatchState& state = match_state->state();
  const int seat = state.seat;
  // The seat is tested for being negative first, as the cast to an unsigned type would turn -1
  // into a huge index.
  if (seat < 0 || static_cast<std::size_t>(seat) >= state.armies.size()) {
    _topbar(true);
    return;
  }
  const std::vector<ArmyGroup>& army = state.armies[static_cast<std::size_t>(seat)];
  // The selection is an index into the army and outlasts rebuilds, while the army may have become
  // shorter. With 4 groups left, index 4 is dropped to -1, which means nothing selected.
  if (selected_unit >= static_cast<int>(army.size())) selected_unit = -1;
  const bool walls = state.walls_enabled;
  if (!walls) building_walls = false;

  // 3.-4. The board with the seat's own placed groups.
  brevanox::arena* board = _make_arena(BOARD_RECT);
  // In wall mode a tap on a cell goes to _wall_tap, so dragging groups is switched off for as long
  // as it lasts.
  board->deployment_drag_enabled = !building_walls;
  board->deployment_round = state.round_number;
  board->show_deployment(army, seat, selected_unit);
  // The handler holds a guarded pointer, which turns null when the board is destroyed. A drop from
  // a board that is gone, or is no longer the current `arena`, is ignored.
  const QPointer<brevanox::arena> guard(board);
  connect(board, &arena::deployment_drop, this, [this, guard](int index, int cell) {
    if (!guard || arena.data() != guard.data()) return;
    drop_deployment(index, cell);
  });
  // Besides pan and zoom, the input block is restored, because choose_cell asks the input camera
  // whether a tap is blocked. Without it, a rebuild in the middle of a gesture could let the end
  // of that gesture through as a tap.
  if (kept && board->stage) {
    board->stage->pan = kept->pan;
    board->stage->set_zoom(kept->zoom);
    if (board->input_camera) {
      board->input_camera->blocked_until = kept->blocked_until;
      board->input_camera->require_new_press = kept->require_new_press;
    }
  }

  // 5. Header and notice.
  _field_header(QStringLiteral("وزّع جيشك"));
  _panel({95, 186, 530, 65});
  _label(QStringLiteral("مواقع الخصوم مخفية قبل القتال"), {95, 186, 530, 65}, 22, MUTED);

  // 6. A button over every placement cell of the seat.
  const int cells = match_state->placement_count();
  for (int cell = 0; cell < cells; ++cell) {
    // Made as a 1x1 placeholder; _reproject_cells gives it its place and size later. It finds the
    // button by the object name, "Cell" followed by the index, so the name must keep that form.
    QQuickItem* button =
        _button(QString(), {0, 0, 1, 1}, [this, cell] { choose_cell(cell); }, false, QStringLiteral("Cell%1").arg(cell));
    if (!button) continue;
    const int occupant = match_state->unit_at(cell);
    // An empty cell gives a negative occupant and no selection is -1, so without the first test
    // every empty cell could be framed as chosen while nothing is selected.
    const bool chosen = occupant >= 0 && occupant == selected_unit;
    apply_skin(button, chosen ? cell_skin(TEAL, 2) : cell_skin(SAND, 1));
    if (occupant >= 0)
      button->setProperty("tooltip", text_of(roster::get_unit(army[static_cast<std::size_t>(occupant)].id).name));
  }
  // 7. Tokens over the models, the farthest first so the nearest lies on top.
  if (board->stage) {
    // Distances are stored negated so that the plain ascending sort puts the farthest first: 12
    // and 7 become -12 and -7, and -12 leads. Siblings created later are drawn above earlier ones
    // and get the tap first. Equal distances fall back to the lower key.
    std::vector<std::pair<double, int>> order;
    const Vec3 eye = board->stage->camera.position;
    for (const auto& [key, actor] : board->stage->actors) {
      // Keys of actors are indices into the seat's army; an actor with any other key has no group
      // to look up and gets no token.
      if (key < 0 || key >= static_cast<int>(army.size())) continue;
      const Vec3 p = board->stage->placement_point(army[static_cast<std::size_t>(key)].cell);
      const double d = std::hypot(p.x - eye.x, p.y - eye.y, p.z - eye.z);
      order.emplace_back(-d, key);
    }
    std::sort(order.begin(), order.end());
    for (const auto& [distance, key] : order) {
      const ArmyGroup& group = army[static_cast<std::size_t>(key)];
      const int cell = group.cell;
      // A token calls choose_cell with its group's cell, so tapping a model and tapping the cell
      // under it take the same path, including the gesture guard. "DeploymentUnit" plus the key is
      // what _reproject_cells looks for.
      QQuickItem* token = _button(QString(), {0, 0, 1, 1}, [this, cell] { choose_cell(cell); }, false,
                                  QStringLiteral("DeploymentUnit%1").arg(key));
      if (!token) continue;
      premium_theme::transparent_button(token);
      token->setProperty("tooltip", text_of(roster::get_unit(group.id).name));
    }
  }

  // 8. The new groups, three a page.
  const std::vector<int> waiting = match_state->unplaced();
  const int count = static_cast<int>(waiting.size());
  if (count > 0) {
    // change_reinforcement_page moves the page without checking it, so the range is enforced here.
    // Seven groups allow pages 0 to 2, as (7 - 1) / 3 is 2. When placing a group empties the last
    // page, the clamp steps back to the one before.
    reinforcement_page = std::clamp(reinforcement_page, 0, (count - 1) / 3);
    // With 5 groups on page 1, `first` is 3 and `last` is 5, so the caption reads 4–5 of 5 and two
    // cards are shown. `last` is exclusive, which is why it needs no + 1 in the caption.
    const int first = reinforcement_page * 3;
    const int last = std::min(count, first + 3);
    _label(QStringLiteral("مجموعات جديدة %1–%2 من %3").arg(first + 1).arg(last).arg(count), {122, 280, 476, 42}, 20, GOLD)
        ->setObjectName(QStringLiteral("NewGroupsCaption"));
    if (count > 3) {
      if (QQuickItem* previous = _button(QStringLiteral("‹"), {52, 279, 60, 44}, [this] { change_reinforcement_page(-1); },
                                         false, QStringLiteral("PreviousGroups")))
        previous->setProperty("enabled", reinforcement_page > 0);
      if (QQuickItem* next = _button(QStringLiteral("›"), {608, 279, 60, 44}, [this] { change_reinforcement_page(1); },
                                     false, QStringLiteral("NextGroups")))
        next->setProperty("enabled", last < count);
    }
    for (int i = first; i < last; ++i) {
      // Three numbers are in play: `i` counts through the waiting list, `at` is the slot on this
      // page, and `index` is the group's place in the army. The click handler needs the last one.
      const int index = waiting[static_cast<std::size_t>(i)];
      const ArmyGroup& group = army[static_cast<std::size_t>(index)];
      const int at = i - first;
      // The slots start at x 40, 258 and 476, leaving 14 between cards. Their foot, 340 + 164 =
      // 504, is the value _formation_band_top uses for waiting groups, so change both together.
      QQuickItem* button = _button(QString(), {40.0 + 218.0 * at, 340, 204, 164}, [this, index] { select_deploy_unit(index); },
                                   false, QStringLiteral("New%1").arg(at));
      if (!button) continue;
      if (index == selected_unit) {
        // The cell skin is see-through, as cells must show the board; a selected card gets solid
        // fills for rest, hover and press instead.
        ControlSkin skin = cell_skin(holo_theme30::CYAN, 2);
        skin.normal->color = DARK_GREEN;
        skin.hover->color = DARK_GREEN.lighter(130);
        skin.pressed->color = DARK_GREEN.darker(120);
        apply_skin(button, skin);
      }
      _texture(group.id, {12, 8, 180, 92}, button);
      _label(QStringLiteral("×%1").arg(group.count), {8, 98, 188, 28}, 22, TEAL, Qt::AlignHCenter, button)
          ->setObjectName(QStringLiteral("NewCount"));
      _label(text_of(roster::get_unit(group.id).name), {8, 126, 188, 32}, 19, TEXT, Qt::AlignHCenter, button)
          ->setObjectName(QStringLiteral("NewName"));
    }
  } else {
    // 9. Everything placed.
    _panel({70, 282, 580, 114});
    _label(QStringLiteral("كل المجموعات موزعة · %1 وحدة").arg(match_state->total_units()), {80, 288, 560, 48}, 24, TEAL)
        ->setObjectName(QStringLiteral("AllPlaced"));
    if (selected_unit >= 0)
      _label(QStringLiteral("المحدد: ") + text_of(roster::get_unit(army[static_cast<std::size_t>(selected_unit)].id).name),
             {80, 338, 560, 50}, 22, GOLD)
          ->setObjectName(QStringLiteral("AllPlacedSelection"));
    else
      _label(QStringLiteral("اضغط للاختيار، ثانية للإلغاء، واسحب للنقل"), {80, 338, 560, 50}, 21, TEXT)
          ->setObjectName(QStringLiteral("AllPlacedSelection"));
  }

  // 10. The selected group.
  if (selected_unit >= 0) _group_panel(selected_unit, count > 0 ? GROUP_PANEL_Y : ALL_PLACED_GROUP_PANEL_Y);

  // 11. Walls.
  if (walls) {
    QQuickItem* build = _button(building_walls ? QStringLiteral("إنهاء البناء") : QStringLiteral("بناء جدران · $%1").arg(Session::WALL_COST),
                                {104, 1038, 302, 62}, [this] { toggle_wall_building(); }, building_walls,
                                QStringLiteral("BuildWalls"));
    if (build) build->setProperty("font_size", 23);
    const auto cash = state.cash[static_cast<std::size_t>(seat)];
    _label(QStringLiteral("الرصيد $%1").arg(cash), {416, 1038, 214, 62}, 20, GOLD)
        ->setObjectName(QStringLiteral("ConstructionWallet"));
  }

  // 12.-14. Hint, automatic placement, confirm.
  _panel({36, 1115, 648, 62});
  _label(formation_hint, {36, 1115, 648, 62}, 19)->setObjectName(QStringLiteral("FormationHint"));
  _button(QStringLiteral("توزيع تلقائي"), {24, 1195, 238, 65}, [this] { auto_place(); }, false,
          QStringLiteral("AutoPlace"));
  // Affects the caption only: with 3 players, seat 2 is the last. What really follows a
  // confirmation is decided in confirm_deployment from the session's phase.
  const bool last_seat = seat == state.player_count - 1;
  QQuickItem* confirm = _button(mode == QLatin1String("training") || last_seat ? QStringLiteral("ابدأ المعركة")
                                                                                : QStringLiteral("تأكيد التشكيلة"),
                                {276, 1195, 420, 65}, [this] { confirm_deployment(); }, true, QStringLiteral("Confirm"));
  if (confirm) confirm->setProperty("enabled", match_state->can_confirm());

  // 15. Camera controls, then the band for this root's height.
  _add_camera_controls(true);
  // Has to come after _add_camera_controls, which sets its own area from 460 to 845. Top and
  // height add up to 845 plus whatever the root has beyond 1280, so a higher top shortens the
  // band: a top of 492 on a 1280 root leaves 353. The desktop layout keeps the area already set.
  if (board->isVisible() && !desktop_layout33::enabled(size(), mobile())) {
    const double top = _formation_band_top();
    board->set_camera_area({0, top, BOARD_RECT.width(), 845 - top + (ui()->height() - 1280.0)});
  }

  // 16. Back to buying.
  if (QQuickItem* revise = _button(QStringLiteral("تعديل الشراء"), {524, 115, 184, 43}, [this] { confirm_purchase_revision(); },
                                   false, QStringLiteral("RevisePurchases")))
    revise->setProperty("font_size", 17);
  // Repeated although _add_camera_controls has done it once, because the band may have changed
  // since and the buttons are clipped to it.
  _reproject_cells();
}

// The camera band starts below the lowest panel over the board, so that no
// panel covers the nearest placement rows; its foot stays where it was.
double main::_formation_band_top() const {
  if (!match_state) return 460;
  const bool waiting = !match_state->unplaced().empty();
  // Root units, turned into board units below. A selected group while others wait gives 516 + 116
  // = 632, then 632 + 8 - 148 = 492. The other cases end at 532, 504 or 396 and come out under
  // 460, so the minimum applies to them.
  const double panels_bottom = selected_unit >= 0 ? (waiting ? GROUP_PANEL_Y : ALL_PLACED_GROUP_PANEL_Y) + GROUP_PANEL_HEIGHT
                               : waiting          ? 504.0
                                                  : 396.0;
  return std::max(460.0, panels_bottom + 8 - BOARD_RECT.y());
}

// `index` must be a valid index into the acting seat's army, and `y` is the panel's top edge in
// root units; neither is checked here. _formation_build calls it only with a selection it has
// already brought into range.
void main::_group_panel(int index, double y) {
  const std::vector<ArmyGroup>& army = match_state->state().armies[static_cast<std::size_t>(match_state->state().seat)];
  const ArmyGroup& group = army[static_cast<std::size_t>(index)];
  const UnitSpec& spec = roster::get_unit(group.id);
  QString title = QStringLiteral("مدى الهجوم");
  // Reach is the default figure. Walls replace it with their hit points; healers keep it under
  // another title. The wall test comes first, so a wall is never described by its healing or its
  // targets.
  int value = spec.reach;
  QString description;
  if (spec.wall) {
    title = QStringLiteral("قوة الجدار");
    value = spec.hp;
    description = QStringLiteral("يمنع المشاة والمركبات حتى تدميره · الطيران يمر فوقه");
  } else if (spec.heal > 0) {
    title = QStringLiteral("مدى العلاج");
    description = QStringLiteral("يعالج الحلفاء المتضررين");
  } else {
    QStringList names;
    for (const unit_category category : spec.targets.list())
      names << (category == unit_category::infantry ? QStringLiteral("مشاة")
                : category == unit_category::vehicle ? QStringLiteral("مركبات")
                                                      : QStringLiteral("طيران"));
    description = QStringLiteral("يستهدف: ") + names.join(QStringLiteral("، "));
  }
  const bool placed = group.cell >= 0;
  // Replaces whichever description was chosen above, for walls and healers too; title and value
  // stay.
  if (!placed) description = QStringLiteral("ضع الوحدة لإظهار المدى على الساحة");
  // Decides the layout as well: with buttons the text is 330 wide and ends at x 412, just before
  // the buttons at 420, otherwise it takes the full 556. A group not yet placed, or one limited to
  // a single unit, gets neither button.
  const bool expandable = roster::group_limit(group.id) > 1 && placed;
  _panel({70, y, 580, GROUP_PANEL_HEIGHT});
  QQuickItem* range = _label(QStringLiteral("%1: %2\n%3").arg(title).arg(value).arg(description),
                             expandable ? QRectF(82, y + 4, 330, 82) : QRectF(82, y + 4, 556, 82), expandable ? 18 : 20,
                             TEAL);
  if (range) range->setObjectName(QStringLiteral("RangeDescription"));
  if (expandable) {
    QQuickItem* more = _button(QStringLiteral("زيادة العدد ×%1").arg(group.count), {420, y + 8, 222, 48},
                               [this, index] { show_reinforcement(index); }, false, QStringLiteral("ReinforceGroup"));
    if (more) {
      more->setProperty("font_size", 18);
      // With no reinforcement possible the button stays in view but is disabled, so the tooltip's
      // rule and the current count keep their place.
      more->setProperty("enabled", match_state->max_reinforcement(index) > 0);
      more->setProperty("tooltip",
                        QStringLiteral("الكومبيتاتيف: زد فقط نوعًا اشتريته في هذه الجولة، أو ادمج مجموعة مماثلة."));
    }
    // Any module opens the workshop: air units take only missiles.
    const bool upgradable = std::any_of(unit_progression::KEYS.begin(), unit_progression::KEYS.end(),
                                        [&](std::string_view key) { return unit_progression::eligible(group.id, key); });
    if (upgradable)
      if (QQuickItem* shop_button = _button(QStringLiteral("ورشة التطوير"), {420, y + 60, 222, 48},
                                            [this, index] { show_workshop(index); }, false, QStringLiteral("FieldUpgrades")))
        shop_button->setProperty("font_size", 18);
  }
  // Experience is kept per member, so veterans are counted one by one: levels 0, 1 and 2 in a
  // group of three make 2 veterans.
  int veterans = 0;
  for (int m = 0; m < group.count; ++m) veterans += unit_progression::level(group.member_xp(m)) >= 1 ? 1 : 0;
  _label(QStringLiteral("%1 مخضرم · %2 إضافات").arg(veterans).arg(group.modules.size()), {82, y + 86, 330, 26}, 16, GOLD)
      ->setObjectName(QStringLiteral("GroupProgress"));
}

// Serves the formation and, with `formation` false, the field during combat. It needs a current
// board and does nothing without one. Only the formation has buttons lying over the board, so only
// there is the reprojection hooked up.
void main::_add_camera_controls(bool formation) {
  auto* board = qobject_cast<brevanox::arena*>(arena.data());
  if (!board) return;
  board->camera_enabled = true;
  board->set_camera_area({0, formation ? 460.0 : 90.0, 704, formation ? 385.0 : 850.0});
  const double y = formation ? 1018 : 260;
  const double step = 58;
  // The zoom handlers look the board up at the moment of the tap instead of capturing it, so they
  // act on the current one or do nothing. The two factors are inverses: 1.2 times 1 / 1.2 is 1.
  _button(QStringLiteral("+"), {642, y, 60, 50}, [this] {
    if (auto* b = qobject_cast<brevanox::arena*>(arena.data())) b->zoom_by(1.2);
  }, false, QStringLiteral("ZoomIn"));
  _button(QStringLiteral("−"), {642, y + step, 60, 50}, [this] {
    if (auto* b = qobject_cast<brevanox::arena*>(arena.data())) b->zoom_by(1.0 / 1.2);
  }, false, QStringLiteral("ZoomOut"));
  if (QQuickItem* reset = _button(QStringLiteral("كامل"), {18, y + step, 84, 50}, [this] {
        if (auto* b = qobject_cast<brevanox::arena*>(arena.data())) b->reset_camera();
      }, false, QStringLiteral("ZoomReset")))
    reset->setProperty("font_size", 16);
  // Pan and zoom move the cells under the buttons, so every camera change lays them out again.
  // _make_arena drops this connection before the board is reused.
  if (formation) connect(board, &arena::camera_changed, this, [this] { _reproject_cells(); });
  const bool desktop = desktop_layout33::enabled(size(), mobile());
  QString hint;
  if (formation)
    hint = desktop ? QStringLiteral("اسحب الوحدة • زر الفأرة الأيمن للتحريك • العجلة للتكبير")
                   : QStringLiteral("اسحب الوحدة لنقلها • الفراغ لتحريك الخريطة • إصبعان للتكبير");
  else
    hint = desktop ? QStringLiteral("زر الفأرة الأيمن للتحريك • العجلة للتكبير • القتال تلقائي")
                   : QStringLiteral("اسحب لتحريك الخريطة • إصبعان للتكبير • القتال تلقائي");
  if (QQuickItem* line = _label(hint, {130, formation ? 990.0 : 234.0, 460, 28}, 15, TEXT)) {
    line->setObjectName(QStringLiteral("GestureHint"));
    line->setProperty("outline_size", 5);
    line->setProperty("outline_color", OUTLINE);
  }
  if (formation) _reproject_cells();
}

// Moves existing buttons instead of rebuilding the screen, which keeps it usable on every camera
// change. It may be called at any time and returns early unless the formation screen, a board with
// a stage and the root are all there.
void main::_reproject_cells() {
  auto* board = qobject_cast<brevanox::arena*>(arena.data());
  QQuickItem* root = ui();
  if (screen != QLatin1String("formation") || !board || !board->stage || !root) return;
  const ViewRect band = board->camera_area();
  const QPointF at = board->position();
  // Both the band and the projected rectangles count from the board's corner, while the buttons
  // are children of the root, so the same offset goes on each before they are intersected.
  const QRectF visible = QRectF(band.x, band.y, band.width, band.height).translated(at);
  const battle_stage& stage = *board->stage;
  for (QQuickItem* child : root->childItems()) {
    const QString name = child->objectName();
    bool ok = false;
    if (name.startsWith(QLatin1String("Cell"))) {
      // Skips the 4 letters of "Cell": "Cell12" gives 12. A name whose rest is not a number leaves
      // `ok` false and the item untouched. The 14 below is the length of "DeploymentUnit".
      const int cell = QStringView(name).mid(4).toInt(&ok);
      if (ok) place_over(child, to_rect(stage.cell_rect(cell)).translated(at), visible);
    } else if (name.startsWith(QLatin1String("DeploymentUnit"))) {
      const int key = QStringView(name).mid(14).toInt(&ok);
      if (ok) place_over(child, to_rect(stage.unit_rect(key)).translated(at), visible);
    }
  }
}

// Target of the calls queued for the end of a frame. Screen and phase are tested again because
// either may have changed between queueing and running.
void main::_refresh_formation() {
  if (screen != QLatin1String("formation") || !match_state || !is(match_state->state().phase, "formation")) return;
  show_formation();
}

// Common entry for taps on cells and on models. The order of the tests matters: gesture guard,
// wall mode, occupied cell, and only then placing the selected group on an empty cell.
void main::choose_cell(int cell) {
  if (!match_state || screen != QLatin1String("formation")) return;
  if (auto* board = qobject_cast<brevanox::arena*>(arena.data()); board && board->input_camera) {
    const std::int64_t now = board_msec ? board_msec() : QDateTime::currentMSecsSinceEpoch();
    if (board->input_camera->blocked(now)) return;
  }
  // Comes before the occupant test, so in wall mode a tap on an occupied cell also goes to
  // _wall_tap and does not select the group.
  if (building_walls && match_state->state().walls_enabled) {
    _wall_tap(cell);
    return;
  }
  const int occupant = match_state->unit_at(cell);
  // A tap on an occupied cell selects or deselects and never places, so merging two groups takes a
  // drag, handled by drop_deployment.
  if (occupant >= 0) {
    select_deploy_unit(occupant);
    return;
  }
  // Online, the tap is only sent as a command; neither the local session nor the selection changes
  // here.
  if (_online()) {
    if (selected_unit >= 0 && online) online->command({{"kind", "place"}, {"args", {selected_unit, cell}}});
    return;
  }
  if (selected_unit >= 0 && match_state->place_unit(selected_unit, cell)) {
    play_pick();
    // Read after the placement so it no longer holds the group just placed. With groups 2 and 5
    // waiting, placing 2 selects 5, and placing 5 leaves -1.
    const std::vector<int> waiting = match_state->unplaced();
    selected_unit = waiting.empty() ? -1 : waiting.front();
    formation_hint = waiting.empty() ? QStringLiteral("جاهز! حرّك الوحدات أو أكّد التشكيلة.")
                                     : QStringLiteral("اختر خانة للوحدة التالية.");
  }
  loop_.call_end_of_frame(this, [this] { _refresh_formation(); });
}

// Works as a toggle: the comparison with the old selection has to come before it is overwritten.
// It also ends wall mode, so the next tap on a cell places the group instead of a wall.
void main::select_deploy_unit(int index) {
  building_walls = false;
  const bool deselect = selected_unit == index;
  selected_unit = deselect ? -1 : index;
  formation_hint = deselect ? QStringLiteral("أُلغي التحديد. اضغط مجموعة لاختيارها.")
                            : QStringLiteral("اضغط خانة فارغة لوضع المجموعة؛ اضغطها ثانية لإلغاء التحديد.");
  show_formation();
}

// The group comes from the drag, not from selected_unit, so any group can be moved without being
// selected first. Drops are refused outside the formation phase and in wall mode.
void main::drop_deployment(int index, int cell) {
  if (screen != QLatin1String("formation") || !match_state || !is(match_state->state().phase, "formation") ||
      building_walls)
    return;
  if (_online()) {
    if (online) online->command({{"kind", "place"}, {"args", {index, cell}}});
    return;
  }
  if (!match_state->place_unit(index, cell)) return;
  // Asks the session who stands on the cell now instead of reusing `index`: a drop can merge two
  // groups, and the dragged index may then no longer name the group on that cell.
  selected_unit = match_state->unit_at(cell);
  formation_hint = QStringLiteral("نُقلت المجموعة أو دُمجت مع نفس النوع. تستطيع زيادة عددها من رصيدك.");
  play_pick();
  loop_.call_end_of_frame(this, [this] { _refresh_formation(); });
}

// May leave the page at -1 or past the end for a moment; the rebuild clamps it before use.
void main::change_reinforcement_page(int direction) {
  reinforcement_page += direction;
  show_formation();
}

void main::auto_place() {
  building_walls = false;
  if (!match_state) return;
  if (_online()) {
    if (online) online->command({{"kind", "auto"}});
    return;
  }
  match_state->auto_deploy();
  // Cleared because the indices and positions from before may no longer fit what the automatic
  // placement has done.
  selected_unit = -1;
  formation_hint = QStringLiteral("وُزّعت الوحدات الجديدة. تستطيع تعديل أي موقع.");
  show_formation();
}

// The session decides what comes next: after a successful confirmation the phase is read afresh,
// "handoff" leading to the next seat or, in training, to the computer seats, and "ready" to the
// battle. A refused confirmation leaves the screen as it is. Online, only the command is sent.
void main::confirm_deployment() {
  if (!match_state) return;
  if (_online()) {
    if (online) online->command({{"kind", "ready"}});
    return;
  }
  if (!match_state->confirm_formation()) return;
  if (is(match_state->state().phase, "handoff")) {
    if (mode == QLatin1String("training")) {
      // The computer seats buy, place and confirm; a seat that cannot stops
      // the loop, and the battle only opens once every seat is ready.
      match_autoplay::prepare_round(*match_state);
      if (is(match_state->state().phase, "ready")) show_battle();
      return;
    }
    show_handoff();
    return;
  }
  if (is(match_state->state().phase, "ready")) show_battle();
}

}  // namespace brevanox
