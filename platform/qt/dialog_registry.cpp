#include "platform/qt/dialog_registry.h"

#include <QMetaObject>
#include <QPointer>
#include <QVariant>

#include <algorithm>

namespace brevanox::dialog_registry {
namespace {

std::vector<QPointer<QObject>>& _popups() {
  static std::vector<QPointer<QObject>> list;
  return list;
}

void _prune() {
  auto& list = _popups();
  list.erase(std::remove_if(list.begin(), list.end(), [](const QPointer<QObject>& p) { return p.isNull(); }),
             list.end());
}

}  // namespace

void add(QObject* popup) {
  if (popup == nullptr) return;
  _prune();
  auto& list = _popups();
  if (std::find(list.begin(), list.end(), popup) == list.end()) list.emplace_back(popup);
}

std::vector<QObject*> open_newest_first() {
  _prune();
  std::vector<QObject*> out;
  const auto& list = _popups();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if ((*it)->property("opened").toBool() || (*it)->property("visible").toBool()) out.push_back(it->data());
  }
  return out;
}

bool close_newest() {
  const auto open = open_newest_first();
  if (open.empty()) return false;
  QObject* newest = open.front();
  if (newest->metaObject()->indexOfMethod("reject()") >= 0) return QMetaObject::invokeMethod(newest, "reject");
  return QMetaObject::invokeMethod(newest, "close");
}

}  // namespace brevanox::dialog_registry
