#include "shell/menus/photo_picker.h"

#include <QHash>
#include <QPointer>

namespace brevanox::platform_components {

namespace {
QHash<QString, QPointer<QObject>>& registry() {
  static QHash<QString, QPointer<QObject>> components;
  return components;
}
}  // namespace

void set(const QString& name, QObject* component) {
  if (component)
    registry().insert(name, component);
  else
    registry().remove(name);
}

QObject* find(const QString& name) { return registry().value(name).data(); }

}  // namespace brevanox::platform_components
