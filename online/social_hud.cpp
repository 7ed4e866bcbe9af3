/*
 * Draws the emote overlay of an online match: a toggle button, a paged picker and a stack of
 * short-lived bubbles. Setup builds the controls once, then a frame callback keeps visibility and
 * the mute label in step with the controller. A picked emote goes out through the sender callback,
 * and bubbles are made only from events handed to receive, so sending shows nothing by itself.
 * Layout runs through arrange, which sizes the layers and finishes with the bubble stack. The mute
 * flag lives in the profile; a local snapshot of it reveals changes made elsewhere.
 */
#include "online/social_hud.h"

#include "platform/core/whole_number.h"
#include "platform/qt/control_style.h"
#include "platform/qt/dialog_registry.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/ui_factory.h"
#include "rules/format/match_format.h"
#include "shell/controller/main.h"
#include "shell/ui/golden_theme.h"
#include "shell/ui/holo_theme30.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>
#include <string>

namespace brevanox {

namespace {

// Takes the presses that land on it: the picker's body keeps them from the
// layer behind, which closes the picker on any press outside it.
class input_sink final : public QQuickItem {
 public:
  input_sink(QQuickItem* parent, std::function<void()> pressed) : QQuickItem(parent), pressed_(std::move(pressed)) {
    // Accepting a button is what makes Qt deliver its press here instead of to the item behind, so
    // even buttons that trigger nothing are swallowed.
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    // Only the left button runs the callback; other buttons are just absorbed.
    if (event->button() == Qt::LeftButton) _press();
  }
  void touchEvent(QTouchEvent* event) override {
    event->accept();
    // Updates and the end of the same touch are accepted too, but only its beginning runs the
    // callback, so one tap fires it once.
    if (event->type() == QEvent::TouchBegin) _press();
  }

 private:
  void _press() {
    if (pressed_) pressed_();
  }
  // May be empty, in which case the item only blocks presses.
  std::function<void()> pressed_;
};

// The length is passed explicitly because a string_view need not end in a null character.
QString utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool field_screen(const QString& screen) {
  return screen == QLatin1String("battle") || screen == QLatin1String("formation");
}
bool result_screen(const QString& screen) {
  return screen == QLatin1String("round_result") || screen == QLatin1String("match_result");
}

// The picker's inner layout, in its own design units.
constexpr double MARGIN = 16.0;
// Rows are CELL_H + ROW_GAP = 88 units apart, so three rows start at 58, 146 and 234 and the last
// ends at 316, just above PAGE_ROW. A fourth row would run into the page buttons.
constexpr double GRID_TOP = 58.0;
constexpr double CELL_W = 100.0;
constexpr double CELL_H = 82.0;
constexpr double GAP = 12.0;
constexpr double ROW_GAP = 6.0;
constexpr double PAGE_ROW = 322.0;
constexpr double MUTE_ROW = 366.0;
constexpr double STATUS_ROW = 408.0;
constexpr double INNER_MARGIN = 8.0;

}  // namespace

// The overlay takes no mouse buttons itself, so presses outside its child controls reach the
// screen beneath it. The controls do not exist until setup has run.
social_hud::social_hud(QQuickItem* parent, emote_sender send) : QQuickItem(parent), send_(std::move(send)) {
  setObjectName(QStringLiteral("SocialHUD"));
  setAcceptedMouseButtons(Qt::NoButton);
  setZ(9);
}

// The frame callback captures this, so it must be removed before the object goes. If the
// controller died first, game is already null and its loop is not touched.
social_hud::~social_hud() {
  if (game && _ticker != 0) game->loop().remove(_ticker);
}

social_hud* make_social_hud(QQuickItem* parent, emote_sender send) { return new social_hud(parent, std::move(send)); }

// Runs once; later calls return at the first check. The controls must be built before set_page,
// _update_mute and arrange, which write to them.
void social_hud::setup(main& controller) {
  if (game) return;
  game = &controller;
  connect(&controller, &QObject::destroyed, this, [this] { game = nullptr; });
  setObjectName(QStringLiteral("SocialHUD"));
  _build();
  set_page(0);
  // Installed after the controller's own filter, so it sees the back key first.
  game->window().installEventFilter(this);
  _ticker = game->loop().add(this, frame_loop::CONTROLLER, [this](double) { _frame(); });
  _update_mute();
  arrange();
}

// Siblings of equal z stack in creation order: bubbles lowest, then the toggle, the outside layer
// and the picker. While the picker is open the outside layer thus covers the toggle, and a press
// there closes the picker.
void social_hud::_build() {
  ui_factory& controls = game->controls();
  _bubbles = new QQuickItem(this);
  _bubbles->setObjectName(QStringLiteral("Bubbles"));
  _bubbles->setAcceptedMouseButtons(Qt::NoButton);

  const auto skin = [](QQuickItem* button, int font_size) {
    if (!button) return;
    // The navy skin of a non-primary button, 8 units inside on every side.
    ControlSkin look = holo_theme30::button_skin(QStringLiteral("navy"));
    for (auto* box : {&look.normal, &look.hover, &look.pressed, &look.disabled, &look.focus})
      if (*box) (*box)->content_margins = {INNER_MARGIN, INNER_MARGIN, INNER_MARGIN, INNER_MARGIN};
    apply_skin(button, look);
    button->setProperty("font_size", font_size);
    button->setCursor(Qt::PointingHandCursor);
    // A tap on the overlay leaves the screen's keyboard focus where it was.
    button->setProperty("focusPolicy", static_cast<int>(Qt::NoFocus));
  };

  _toggle = controls.button(this, {0, 0, 76, 48}, QStringLiteral("تفاعل"), [this] { toggle(); },
                            QStringLiteral("EmoteToggle"));
  skin(_toggle, 18);
  if (_toggle) _toggle->setProperty("tooltip", QStringLiteral("تفاعل مع اللاعبين"));

  _outside = new input_sink(this, [this] { close_picker(); });
  _outside->setObjectName(QStringLiteral("OutsideClose"));
  _outside->setVisible(false);

  _picker = controls.panel(this, {0, 0, PANEL_SIZE.width(), PANEL_SIZE.height()}, QStringLiteral("EmotePicker"));
  // The members created below stay null in this case, which is why the other methods test each one
  // before use.
  if (!_picker) return;
  apply_box(_picker, "panel_style", golden_theme::frame(QStringLiteral("navy")));
  // Scaling from the top left keeps the corner where arrange puts it; the default centre origin
  // would shift a shrunken panel away from its computed position.
  _picker->setTransformOrigin(QQuickItem::TopLeft);
  _picker->setVisible(false);
  auto* body = new input_sink(_picker, {});
  body->setSize(PANEL_SIZE);
  // The negative z puts the body beneath the picker's controls, so it receives only the presses
  // they leave. Without it those would fall through to the outside layer and close the picker.
  body->setZ(-0.5);

  const double w = PANEL_SIZE.width();
  QQuickItem* title = controls.label(_picker, {MARGIN, 12, w - 2 * MARGIN - 56, 40}, QStringLiteral("اختر تفاعلك"),
                                     24, QStringLiteral("PickerTitle"));
  if (title) {
    title->setProperty("color", GOLD);
    title->setProperty("horizontalAlignment", 2);  // right, where Arabic starts
  }
  skin(controls.button(_picker, {MARGIN, 10, 48, 44}, QStringLiteral("×"), [this] { close_picker(); },
                       QStringLiteral("ClosePicker")),
       24);

  // Buttons for all pages are created up front, and pages share the same cell positions; set_page
  // shows one page at a time. Slot 4 gives column 1 and row 1, so its cell starts 228 units left
  // of the panel's right edge and 146 down.
  for (std::size_t i = 0; i < emote_catalog::IDS.size(); ++i) {
    const QString id = utf8(emote_catalog::IDS[i]);
    const QString title_text = utf8(emote_catalog::TITLES[i]);
    const auto slot = static_cast<double>(i % PAGE_SIZE);
    const double col = std::fmod(slot, 3.0);
    const double row = std::floor(slot / 3.0);
    // Right to left, as the page reads.
    const QRectF rect{w - MARGIN - (col + 1) * CELL_W - col * GAP, GRID_TOP + row * (CELL_H + ROW_GAP), CELL_W,
                      CELL_H};
    QQuickItem* button = controls.button(_picker, rect, QString(), [this, id] { send(id); },
                                         QStringLiteral("Emote_") + id);
    skin(button, 16);
    if (button) {
      button->setProperty("tooltip", title_text);
      QQuickItem* picture = controls.picture(button, {(CELL_W - 48) / 2, INNER_MARGIN, 48, 48},
                                             emote_bubble::icon(emote_catalog::IDS[i]),
                                             QStringLiteral("EmoteIcon"));
      if (picture) {
        picture->setProperty("fillMode", 1);
        // Lets presses on the icon go to the button under it.
        picture->setAcceptedMouseButtons(Qt::NoButton);
      }
      QQuickItem* caption = controls.label(button, {2, CELL_H - 28, CELL_W - 4, 24}, title_text, 15,
                                           QStringLiteral("EmoteTitle"));
      if (caption) caption->setProperty("wrapMode", 0);
    }
    // Stored even when null, so that the index still matches the catalog and set_page can derive
    // the page from it.
    _emote_buttons.emplace_back(button);
  }

  // Three equal columns between the margins. Next stands on the left and previous on the right,
  // matching the right-to-left reading order.
  const double third = (w - 2 * MARGIN - 2 * GAP) / 3.0;
  _next = controls.button(_picker, {MARGIN, PAGE_ROW, third, 38}, QStringLiteral("التالي"),
                          [this] { set_page(_page + 1); }, QStringLiteral("NextPage"));
  skin(_next, 18);
  _page_label = controls.label(_picker, {MARGIN + third + GAP, PAGE_ROW, third, 38}, QString(), 20,
                               QStringLiteral("PageNumber"));
  if (_page_label) _page_label->setProperty("color", GOLD);
  _previous = controls.button(_picker, {MARGIN + 2 * (third + GAP), PAGE_ROW, third, 38}, QStringLiteral("السابق"),
                              [this] { set_page(_page - 1); }, QStringLiteral("PreviousPage"));
  skin(_previous, 18);
  _mute = controls.button(_picker, {MARGIN, MUTE_ROW, w - 2 * MARGIN, 36}, MUTE, [this] { switch_mute(); },
                          QStringLiteral("MuteEmotes"));
  skin(_mute, 18);
  _status = controls.label(_picker, {MARGIN, STATUS_ROW, w - 2 * MARGIN, 30}, READY, 16, QStringLiteral("Status"));
  if (_status) _status->setProperty("color", main::MUTED);
}

// True only in online mode, on a listed screen, with a room whose state is not empty, and with
// neither a visible round report nor an open dialog. Visibility, opening the picker, sending and
// receiving all depend on it.
bool social_hud::available() const {
  if (!game || game->mode != QLatin1String("online") || !SCREENS.contains(game->screen)) return false;
  if (!game->online || !game->online->room() || game->online->last_state().empty()) return false;
  QQuickItem* root = game->ui();
  if (!root) return false;
  if (auto* report = root->findChild<QQuickItem*>(QStringLiteral("RoundReport"), Qt::FindDirectChildrenOnly);
      report && report->isVisible())
    return false;
  return dialog_registry::open_newest_first().empty();
}

bool social_hud::picker_open() const { return _picker && _picker->isVisible(); }

// Safe to repeat: positions are computed afresh from the parent's size and the current screen. It
// also closes the picker when the overlay becomes unavailable, so it does not reappear open later.
void social_hud::arrange() {
  if (!game) return;
  if (QQuickItem* root = parentItem()) {
    setPosition({0, 0});
    setSize(root->size());
  }
  const bool shown = available();
  setVisible(shown);
  if (!shown) close_picker();
  const double w = width();
  const double h = height();
  if (_outside) _outside->setSize(size());
  if (_bubbles) _bubbles->setSize(size());

  if (_toggle) {
    const QString& screen = game->screen;
    const double tall = field_screen(screen) ? 64.0 : 48.0;
    // The 474 offset is measured inside a 720-wide block centred in the window: at width 1280 that
    // gives 280 + 474 = 754.
    double x = (w - 720.0) / 2.0 + 474.0;
    double y = 22.0;
    if (field_screen(screen)) {
      x = w - 94.0;
      y = 176.0;
    } else if (result_screen(screen)) {
      x = w - 94.0;
    }
    // Keeps the 76-wide button at least 8 units from the right edge, with the left limit winning
    // if both cannot hold. At width 300 the wanted 264 becomes 216.
    x = std::max(8.0, std::min(x, w - 8.0 - 76.0));
    _toggle->setPosition({x, y});
    _toggle->setSize({76.0, tall});
  }

  if (_picker) {
    // Shrinks the panel to leave 8 units on each side but never enlarges it. The smaller of the
    // two ratios wins, so its proportions hold.
    const double scale = std::min({1.0, (w - 16.0) / PANEL_SIZE.width(), (h - 16.0) / PANEL_SIZE.height()});
    // Before the overlay has a size the ratio is negative; the floor keeps the item's scale
    // positive.
    _picker->setScale(std::max(scale, 0.01));
    const double pw = PANEL_SIZE.width() * scale;
    const double ph = PANEL_SIZE.height() * scale;
    const double x = std::max(8.0, w - 28.0 - pw);
    // The panel sits 28 units from the right edge and 306 down, moving up when its scaled height
    // would pass 12 units from the bottom.
    const double y = std::max(8.0, std::min(306.0, h - 12.0 - ph));
    _picker->setPosition({x, y});
  }
  _arrange_bubbles();
}

void social_hud::_arrange_bubbles() {
  // Finished and already destroyed bubbles leave the list first, so they take no place in the
  // height computed below.
  std::erase_if(_stack, [](const QPointer<emote_bubble>& b) {
    const emote_bubble* p = b.data();
    return p == nullptr || p->done();
  });
  const double w = width();
  // With the picker open on a wide enough window the stack moves to the left edge, clear of the
  // panel. Otherwise it starts 326 units from the right, at 954 for width 1280.
  const double left = picker_open() && w >= WIDE ? 16.0 : std::max(8.0, w - 326.0);
  const auto n = static_cast<double>(_stack.size());
  const double stack_height = n * BUBBLE_STEP - 10.0;
  // Starts at 315 and moves up once the stack would pass 14 units from the bottom; at height 720
  // that happens above a stack height of 391.
  const double top = std::max(8.0, std::min(315.0, height() - 14.0 - stack_height));
  for (std::size_t i = 0; i < _stack.size(); ++i)
    if (emote_bubble* p = _stack[i].data()) p->setPosition({left, top + static_cast<double>(i) * BUBBLE_STEP});
}

std::vector<emote_bubble*> social_hud::bubbles() const {
  std::vector<emote_bubble*> out;
  for (const auto& b : _stack) {
    emote_bubble* p = b.data();
    if (p != nullptr && !p->done()) out.push_back(p);
  }
  return out;
}

// Prefers the seat noted by the last receive, then the one in the room state; -1 means unknown.
int social_hud::_own_seat() const {
  if (_local_side >= 0) return _local_side;
  return game && game->online ? static_cast<int>(room_number(game->online->last_state(), "seat", 0, 3, -1)) : -1;
}

// Malformed events, unknown emotes and events arriving while the overlay is unavailable are
// dropped silently.
void social_hud::receive(const nlohmann::json& event, int local_seat) {
  if (!game || !available() || !event.is_object()) return;
  const auto id = event.find("id");
  const auto name = event.find("name");
  const auto seat_value = event.find("seat");
  if (id == event.end() || !id->is_string() || !emote_catalog::contains(id->get_ref<const std::string&>())) return;
  if (name == event.end() || !name->is_string()) return;
  if (seat_value == event.end()) return;
  // The seat later indexes the colour table, so anything but a whole number from 0 to 3 is refused
  // here.
  const auto seat = whole_number(*seat_value, 0, 3);
  if (!seat) return;
  _local_side = local_seat >= 0 ? local_seat
                                : static_cast<int>(room_number(game->online->last_state(), "seat", 0, 3, -1));
  // Muting silences other seats only; the player's own emotes still appear.
  if (game->profile && game->profile->muted_emotes && *seat != _local_side) return;
  // Makes room before adding, oldest first. An entry whose bubble is already gone is simply
  // erased.
  while (_stack.size() >= MAX_BUBBLES) {
    emote_bubble* oldest = _stack.front().data();
    _stack.erase(_stack.begin());
    if (oldest) _drop(oldest);
  }
  const bool reduced = game->display_settings &&
                       (game->display_settings->reduce_motion || game->display_settings->compatibility);
  auto* bubble = new emote_bubble(game->controls(), game->loop(), _bubbles);
  bubble->seat = static_cast<int>(*seat);
  const QColor colour(QStringLiteral("#") + utf8(match_format::COLORS[static_cast<std::size_t>(*seat)]));
  _stack.emplace_back(bubble);
  // A bubble that ends by itself leaves the stack, and the rest close the gap. Connected before
  // setup so that no finish signal is missed.
  connect(bubble, &emote_bubble::finished, this, [this, bubble] {
    std::erase_if(_stack, [bubble](const QPointer<emote_bubble>& b) { return b.data() == bubble; });
    _arrange_bubbles();
  });
  bubble->setup(QString::fromStdString(name->get<std::string>()), QString::fromStdString(id->get<std::string>()),
                colour, reduced);
  arrange();
}

void social_hud::_drop(emote_bubble* bubble) {
  // Disconnecting first keeps the finished handler from running for a bubble already taken off the
  // stack. It is hidden at once, but deletion waits for the event loop in case the bubble is still
  // in a call.
  disconnect(bubble, nullptr, this, nullptr);
  bubble->setVisible(false);
  bubble->setParentItem(nullptr);
  bubble->deleteLater();
}

void social_hud::_frame() {
  // Screen, room and dialog changes are noticed by this comparison, frame by frame, rather than by
  // signals.
  if (available() != isVisible()) arrange();
  if (game && game->profile && game->profile->muted_emotes != _muted_snapshot) _update_mute();
}

void social_hud::toggle() {
  if (!available() || !_picker || !_outside) return;
  const bool open = !_picker->isVisible();
  _picker->setVisible(open);
  _outside->setVisible(open);
  _set_status(READY);
  // Besides the label, this re-lays the bubbles, which moves them aside when the picker opens.
  _update_mute();
}

void social_hud::close_picker() {
  if (_picker) _picker->setVisible(false);
  if (_outside) _outside->setVisible(false);
  _arrange_bubbles();
}

void social_hud::set_page(int page) {
  // Clamping lets the page buttons pass _page + 1 or _page - 1 unchecked.
  _page = std::clamp(page, 0, page_count() - 1);
  if (_page_label) _page_label->setProperty("text", QStringLiteral("%1 / %2").arg(_page + 1).arg(page_count()));
  if (_previous) _previous->setProperty("enabled", _page > 0);
  if (_next) _next->setProperty("enabled", _page < page_count() - 1);
  for (std::size_t i = 0; i < _emote_buttons.size(); ++i)
    if (_emote_buttons[i]) _emote_buttons[i]->setVisible(static_cast<int>(i) / PAGE_SIZE == _page);
}

void social_hud::send(const QString& id) {
  if (!available() || !emote_catalog::contains(id.toStdString())) return;
  // A missing sender counts as a failed send: the picker stays open and shows the failure. Success
  // closes it.
  if (send_ && send_(id.toStdString())) {
    close_picker();
    return;
  }
  _set_status(SEND_FAILED);
}

void social_hud::switch_mute() {
  if (!game || !game->profile) return;
  const bool muted = !game->profile->muted_emotes;
  // The label and status change only after the profile accepts the new value.
  if (!game->profile->set_muted(muted)) {
    _set_status(MUTE_FAILED);
    return;
  }
  _update_mute();
  _set_status(muted ? NOW_MUTED : NOW_SHOWN);
}

void social_hud::_update_mute() {
  _muted_snapshot = game && game->profile && game->profile->muted_emotes;
  if (_mute) _mute->setProperty("text", _muted_snapshot ? UNMUTE : MUTE);
  if (_muted_snapshot) {
    // Bubbles of other seats vanish as soon as mute is on. With an unknown own seat of -1 no
    // bubble matches, so the whole stack is cleared.
    const int own = _own_seat();
    // Collected first because erasing from the stack while looping over it would invalidate the
    // iteration.
    std::vector<emote_bubble*> others;
    for (const auto& b : _stack) {
      emote_bubble* p = b.data();
      if (p != nullptr && p->seat != own) others.push_back(p);
    }
    for (emote_bubble* b : others) {
      std::erase_if(_stack, [b](const QPointer<emote_bubble>& p) { return p.data() == b; });
      _drop(b);
    }
  }
  _arrange_bubbles();
}

void social_hud::_set_status(const QString& text) {
  if (_status) _status->setProperty("text", text);
}

bool social_hud::eventFilter(QObject* watched, QEvent* event) {
  if (game && watched == &game->window() && event->type() == QEvent::KeyPress && picker_open()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Back || key->key() == Qt::Key_Escape) {
      key->accept();
      // A repeat from a held key is swallowed without closing, so a key already down when the
      // picker opens does not shut it.
      if (!key->isAutoRepeat()) close_picker();
      return true;
    }
  }
  return QQuickItem::eventFilter(watched, event);
}

}  // namespace brevanox
