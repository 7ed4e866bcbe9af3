#include "shell/controller/screen_input_gate.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace brevanox {

namespace {

bool begins(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::TouchBegin;
}

bool continues(QEvent::Type type) {
  return type == QEvent::MouseMove || type == QEvent::TouchUpdate || type == QEvent::Wheel;
}

bool ends(QEvent::Type type) {
  return type == QEvent::MouseButtonRelease || type == QEvent::TouchEnd || type == QEvent::TouchCancel;
}

}  // namespace

screen_input_gate::screen_input_gate(QQuickWindow& window, std::function<bool()> active, QObject* parent)
    : QObject(parent), window_(&window), active_(std::move(active)) {
  // The render side runs these while the GUI thread waits (threaded loop) or
  // on the GUI thread itself (basic loop): the synchronised frame carries
  // the screens built so far, and its swap shows them.
  connect(&window, &QQuickWindow::afterSynchronizing, this, [this] { synced_.store(built_.load()); },
          Qt::DirectConnection);
  connect(&window, &QQuickWindow::frameSwapped, this, [this] { shown_.store(synced_.load()); }, Qt::DirectConnection);
  // Before any filter of the window's own: the board watches the window too.
  QCoreApplication::instance()->installEventFilter(this);
}

screen_input_gate::~screen_input_gate() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void screen_input_gate::screen_built() { built_.fetch_add(1); }

bool screen_input_gate::eventFilter(QObject* watched, QEvent* event) {
  if (watched == nullptr || watched != window_.data() || event == nullptr) return false;
  const QEvent::Type type = event->type();
  if (dropping_) {
    if (ends(type)) dropping_ = false;
    return ends(type) || continues(type);
  }
  if (!begins(type) || shown() || (active_ && !active_())) return false;
  dropping_ = type != QEvent::MouseButtonDblClick;
  ++dropped_;
  return true;
}

}  // namespace brevanox
