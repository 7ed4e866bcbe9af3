#include "shell/layout/ui_experience.h"

#include "platform/qt/frame_loop.h"
#include "platform/qt/platform_features.h"
#include "shell/controller/main.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace brevanox {

namespace {

bool can_focus(const QQuickItem* item) {
  if (!item || !item->isVisible() || !item->isEnabled()) return false;
  const QVariant policy = item->property("focusPolicy");
  if (policy.isValid()) return (policy.toInt() & Qt::TabFocus) != 0;
  return item->activeFocusOnTab();
}

bool is_button(const QQuickItem* item) { return item->inherits("QQuickAbstractButton"); }

void each_item(QQuickItem* root, const std::function<bool(QQuickItem*)>& visit) {
  for (QQuickItem* child : root->childItems()) {
    if (visit(child)) return;
    each_item(child, visit);
  }
}

}  // namespace

ui_experience::ui_experience(main& game) : QObject(&game), game_(game) {
  setObjectName(QString::fromLatin1(NAME));
  keyboard_navigation = !platform_features::has_feature("mobile");
  game_.loop().add(this, frame_loop::CONTROLLER, [this](double dt) { _step(dt); });
  QCoreApplication::instance()->installEventFilter(this);
}

bool ui_experience::motion_allowed() const { return game_.display_settings->full_motion(); }

double ui_experience::eased(ease curve, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (curve) {
    case ease::cubic_out: return 1.0 - (1.0 - t) * (1.0 - t) * (1.0 - t);
    case ease::quad_out: return 1.0 - (1.0 - t) * (1.0 - t);
    case ease::quad_in_out: return t < 0.5 ? 2 * t * t : 1.0 - 2 * (1.0 - t) * (1.0 - t);
  }
  return t;
}

bool ui_experience::_advance(Track& track, double frame_time) {
  if (!track.control) return false;
  track.time += frame_time;
  double start = 0.0;
  for (const Segment& s : track.segments) {
    const double begin = start + s.delay;
    const double end = begin + s.duration;
    if (track.time < end) {
      if (track.time >= begin) {
        const double t = s.duration > 0 ? (track.time - begin) / s.duration : 1.0;
        track.control->setProperty(track.property, s.from + (s.to - s.from) * eased(s.curve, t));
      }
      return true;
    }
    start = end;
  }
  if (!track.segments.empty()) track.control->setProperty(track.property, track.segments.back().to);
  return false;
}

void ui_experience::_step(double frame_time) {
  if (!page_tween.empty()) {
    bool running = false;
    for (Track& t : page_tween) running = _advance(t, frame_time) || running;
    if (!running) page_tween.clear();
  }
  std::vector<const QObject*> done;
  for (auto& [key, accent] : accents)
    if (!_advance(accent.animation, frame_time)) done.push_back(key);
  for (const QObject* key : done) _end_accent(key);
}

void ui_experience::open_page(const QString& screen, const QString& preferred_focus) {
  const std::uint64_t token = ++generation;
  finish_motion();
  game_.loop().call_end_of_frame(this, [this, screen, preferred_focus, token] {
    _reveal(screen, preferred_focus, token);
  });
}

void ui_experience::_reveal(const QString& screen, const QString& preferred_focus, std::uint64_t token) {
  if (token != generation || game_.screen != screen || !game_.ui()) return;
  if (!main::MENU_PAGES.contains(screen) && screen != QLatin1String("home") && screen != QLatin1String("faction"))
    return;
  if (keyboard_navigation) _place_focus(preferred_focus);
  if (!motion_allowed()) return;
  int n = 0;
  for (QQuickItem* control : game_.ui()->childItems()) {
    const QString name = control->objectName();
    if (!control->isVisible() || name == QLatin1String("MenuBackdrop") || name == QLatin1String("MenuShade") ||
        name == QLatin1String("SocialHUD"))
      continue;
    const double alpha = control->opacity();
    page_controls.push_back({control, alpha});
    control->setOpacity(alpha * 0.68);
    Track track{control, "opacity", {{alpha * 0.68, alpha, std::min(n, 7) * 0.016, 0.18, ease::cubic_out}}, 0.0};
    page_tween.push_back(track);
    ++n;
  }
}

QQuickItem* ui_experience::focused_control() const {
  QQuickItem* ui = game_.ui();
  QQuickWindow* window = ui ? ui->window() : nullptr;
  QQuickItem* item = window ? window->activeFocusItem() : nullptr;
  if (!item || !ui->isAncestorOf(item)) return nullptr;
  return item;
}

void ui_experience::_place_focus(const QString& preferred_focus) {
  QQuickItem* ui = game_.ui();
  if (QQuickItem* current = focused_control(); current && current->isVisible()) return;
  if (!preferred_focus.isEmpty()) {
    QQuickItem* wanted = resolve(ui, preferred_focus);
    if (wanted && can_focus(wanted)) {
      wanted->forceActiveFocus(Qt::TabFocusReason);
      return;
    }
  }
  QQuickItem* first = nullptr;
  QQuickItem* marked = nullptr;
  each_item(ui, [&](QQuickItem* item) {
    if (!is_button(item) || !can_focus(item)) return false;
    if (!first) first = item;
    if (item->property(DEFAULT_FOCUS).toBool()) {
      marked = item;
      return true;
    }
    return false;
  });
  if (QQuickItem* target = marked ? marked : first) target->forceActiveFocus(Qt::TabFocusReason);
}

void ui_experience::selection(QQuickItem* mark) {
  if (!mark || !motion_allowed()) return;
  _end_accent(mark);
  mark->setTransformOrigin(QQuickItem::Center);
  const double s = mark->scale();
  mark->setScale(s * 0.8);
  Track track{mark, "scale", {{s * 0.8, s * 1.12, 0, 0.09, ease::quad_out}, {s * 1.12, s, 0, 0.1, ease::quad_in_out}}, 0.0};
  accents[mark] = Accent{mark, track, "scale", s};
}

void ui_experience::preview_changed(QQuickItem* preview) {
  if (!preview || !motion_allowed()) return;
  finish_motion();
  const double a = preview->opacity();
  preview->setOpacity(a * 0.62);
  Track track{preview, "opacity", {{a * 0.62, a, 0, 0.16, ease::cubic_out}}, 0.0};
  accents[preview] = Accent{preview, track, "opacity", a};
}

void ui_experience::_end_accent(const QObject* key) {
  const auto it = accents.find(key);
  if (it == accents.end()) return;
  const Accent accent = it->second;
  accents.erase(it);
  if (accent.control) accent.control->setProperty(accent.property, accent.value);
}

void ui_experience::finish_motion() {
  page_tween.clear();
  for (const PageControl& p : page_controls)
    if (p.control) p.control->setOpacity(p.alpha);
  page_controls.clear();
  while (!accents.empty()) _end_accent(accents.begin()->first);
}

void ui_experience::settings_changed() {
  if (!motion_allowed()) finish_motion();
}

QString ui_experience::path_of(const QQuickItem* root, const QQuickItem* item) {
  if (!root || !item || !root->isAncestorOf(item)) return {};
  QStringList parts;
  for (const QQuickItem* at = item; at && at != root; at = at->parentItem()) {
    const QQuickItem* parent = at->parentItem();
    parts.prepend(QString::number(parent->childItems().indexOf(const_cast<QQuickItem*>(at))));
  }
  return parts.join(QLatin1Char('/'));
}

QQuickItem* ui_experience::resolve(QQuickItem* root, const QString& path) {
  if (!root || path.isEmpty()) return nullptr;
  QQuickItem* at = root;
  for (const QString& part : path.split(QLatin1Char('/'))) {
    bool ok = false;
    const int index = part.toInt(&ok);
    const auto children = at->childItems();
    if (!ok || index < 0 || index >= children.size()) return nullptr;
    at = children[index];
  }
  return at;
}

bool ui_experience::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) keyboard_navigation = true;
      break;
    case QEvent::TouchBegin:
    case QEvent::MouseButtonPress:
      keyboard_navigation = false;
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace brevanox
