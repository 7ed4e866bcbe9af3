#include "shell/ui/dialog_skin.h"

#include "platform/qt/frame_loop.h"
#include "platform/qt/ui_factory.h"
#include "shell/ui/holo_theme30.h"
#include "shell/ui/visual_style23.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace brevanox::dialog_skin {
namespace {

double _number(const QObject* object, const char* name) { return object->property(name).toDouble(); }

QQuickItem* _parent_item(const QObject* dialog) { return qvariant_cast<QQuickItem*>(dialog->property("parent")); }

QSizeF _available(const QObject* dialog) {
  QQuickItem* parent = _parent_item(dialog);
  if (parent == nullptr || parent->window() == nullptr) return {};
  return {static_cast<double>(parent->window()->width()), static_cast<double>(parent->window()->height())};
}

// Places the dialog so that its on-screen box is centred in the window.
void _centre(QObject* dialog) {
  QQuickItem* parent = _parent_item(dialog);
  if (parent == nullptr || parent->window() == nullptr) return;
  const QSizeF available = _available(dialog);
  const double scale = _number(dialog, "scale");
  const QSizeF shown(_number(dialog, "width") * scale, _number(dialog, "height") * scale);
  const QPointF at(std::trunc((available.width() - shown.width()) * 0.5),
                   std::trunc((available.height() - shown.height()) * 0.5));
  const QPointF local = parent->mapFromScene(at);
  dialog->setProperty("x", local.x());
  dialog->setProperty("y", local.y());
}

}  // namespace

void apply(QObject* dialog) {
  if (dialog == nullptr) return;
  visual_style23::game_dialog(dialog);
  dialog->setProperty("leftPadding", 24);
  dialog->setProperty("rightPadding", 24);
  dialog->setProperty("topPadding", 20);
  dialog->setProperty("bottomPadding", 20);
  if (QObject* ok = dialog->findChild<QObject*>(QStringLiteral("Accept"))) holo_theme30::skin(ok, QStringLiteral("cyan"));
  if (QObject* cancel = dialog->findChild<QObject*>(QStringLiteral("Reject"))) {
    holo_theme30::skin(cancel, QStringLiteral("navy"));
  }
}

void choice(QObject* option_button) {
  if (option_button == nullptr) return;
  ui_factory::apply_theme(control_kind::option_list, option_button, visual_style23::theme());
  holo_theme30::skin(option_button, QStringLiteral("navy"));
}

Fit fit(QSizeF available, QSizeF content) {
  Fit f;
  const double w = std::max(1.0, content.width());
  const double h = std::max(1.0, content.height());
  f.ratio = std::min({1.0, (available.width() - 24.0) / w, (available.height() - 80.0) / h});
  f.scale = std::max(0.2, f.ratio);
  f.size = QSizeF(std::trunc(content.width() * f.ratio), std::trunc(content.height() * f.ratio));
  return f;
}

namespace {

// Sizes the dialog to its design size or to what its content needs, the
// larger, shrunk to fit the window, and centres it.
Fit _size(QObject* dialog, QSizeF design_size) {
  // The minimum: the title and the buttons row across; down, the wrapped
  // body at that width, so a long message grows the dialog.
  const double padding_x = _number(dialog, "leftPadding") + _number(dialog, "rightPadding");
  const double min_width = std::max({_number(dialog, "minimum_width"), _number(dialog, "implicitHeaderWidth"),
                                     _number(dialog, "implicitFooterWidth") + padding_x});
  const double width = std::max(design_size.width(), min_width);
  dialog->setProperty("width", width);
  // Screens put their own controls in the body: the body needs room down to
  // the lowest of them, not only its own text.
  double needed = _number(dialog, "implicitHeight");
  if (auto* body = qvariant_cast<QQuickItem*>(dialog->property("contentItem")))
    needed += std::max(0.0, body->childrenRect().bottom() - _number(dialog, "implicitContentHeight"));
  const double height = std::max(design_size.height(), needed);
  const QSizeF content(width, height);

  const Fit f = fit(_available(dialog), content);
  // The content keeps its design size and is drawn scaled; the box on screen
  // is content × ratio.
  dialog->setProperty("scale", f.scale);
  dialog->setProperty("width", f.size.width() / f.scale);
  dialog->setProperty("height", f.size.height() / f.scale);
  _centre(dialog);
  return f;
}

}  // namespace

Fit popup(QObject* dialog, QSizeF design_size, frame_loop* loop) {
  if (dialog == nullptr) return {};
  const Fit f = _size(dialog, design_size);
  ui_factory::open_dialog(dialog);

  // A step later the screen has filled the body with its own controls and
  // the text has wrapped at the final width: the dialog is sized again, so
  // that nothing of the body lies under the buttons.
  QPointer<QObject> guard(dialog);
  const auto again = [guard, design_size] {
    if (guard && _parent_item(guard) != nullptr) _size(guard, design_size);
  };
  if (loop != nullptr) {
    loop->call_deferred(dialog, again);
  } else {
    QTimer::singleShot(0, dialog, again);
  }
  return f;
}

}  // namespace brevanox::dialog_skin
