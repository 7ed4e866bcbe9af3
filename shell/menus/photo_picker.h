#pragma once
// The native photo picker of mobile devices, a platform component found by
// name. None is registered on the desktop, where the file dialog serves.
#include <QObject>
#include <QString>

namespace brevanox {

class photo_picker : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* NAME = "BrevanoxPhotoPicker";
  using QObject::QObject;

  // Starts a request; false when the picker is busy. An accepted request is
  // answered by exactly one photo_result.
  virtual bool select_photo(int request) = 0;

 signals:
  // `error` is empty on success, "cancelled", "too_large" or another text.
  void photo_result(int request, const QString& encoded, const QString& error);
};

// Platform components by name; the registry does not own them.
namespace platform_components {
void set(const QString& name, QObject* component);
QObject* find(const QString& name);
}  // namespace platform_components

}  // namespace brevanox
