#include <QGuiApplication>
#include <QQuickWindow>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QQuickWindow window;
  window.setTitle(QStringLiteral("Brevanox"));
  window.resize(540, 960);
  window.show();
  return QGuiApplication::exec();
}
