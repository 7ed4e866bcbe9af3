// The game: one window holding the scaled UI root, driven frame by frame.
#include "platform/qt/fonts.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/platform_features.h"
#include "platform/qt/ui_factory.h"
#include "platform/qt/ui_root.h"
#include "shell/ui/visual_style23.h"

#include <QColor>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

int main(int argc, char** argv) {
  using namespace brevanox;
  QGuiApplication app(argc, argv);
  // Names the per-user data folder.
  QGuiApplication::setApplicationName(QStringLiteral("Brevanox"));
  fonts::load_arabic();

  // The engine outlives the window, whose items it built.
  QQmlEngine engine;
  QQuickWindow window;
  window.setTitle(QStringLiteral("Brevanox"));
  window.setColor(QColor(0x02, 0x0f, 0x18));
  window.resize(540, 960);

  frame_loop loop;
  loop.drive(window);
  platform_features::watch_video_adapter(window);
  ui_root root(window);
  ui_factory controls(engine);
  controls.set_theme(visual_style23::theme());

  // Until the start-up screen lands: one centred status line.
  const QRectF line(0, 610, 720, 60);
  QQuickItem* status = controls.label(root.item(), line, QStringLiteral("جارٍ التحميل"), 23, QStringLiteral("Status"));
  const auto centre = [&root, status, line] {
    if (status) status->setPosition(line.topLeft() + QPointF(root.extra().width(), root.extra().height()) * 0.5);
  };
  QObject::connect(&root, &ui_root::fitted, status, centre);
  centre();

  window.show();
  return QGuiApplication::exec();
}
