#pragma once
// Builds the small QML atoms of shell/qml/ from C++: screens are made in code,
// control by control, at design rectangles. Each control gets its name (the
// stable name other modules look it up by), its rectangle in design units,
// its parent item (QObject parent too, so findChild finds it and the parent
// owns it) and its text; its signals reach plain C++ callbacks.
//
// Atom properties that callers may set with QObject::setProperty:
//   label      text, font_size, color, horizontalAlignment, wrapMode
//   button     text, font_size, enabled, checkable, checked
//   panel      color, border_color, radius
//   picture    source (URL), fillMode
//   scroll_pane contentY; children go into content_of(pane)
//   text_field text, placeholderText, font_size, maximumLength, readOnly
//   option_list model (QStringList), currentIndex, font_size
//   rich_text  text (<a href="..."> links), font_size, color
//   toggle     text, checked, font_size
//   number_field from, to, stepSize, value, prefix, font_size
//   progress_bar value (0 to 100), visible
//   dialog     title, body, accept_text, reject_text (empty: one button)
//   check_box  text, checked, font_size
//   slider     value (0 to 100, whole steps)
//   hscroll_pane contentX; children go into content_of(pane)
//   scroll panes also: show_scroll_bar, dead_zone (design units)
//   file_dialog title, nameFilters, currentFolder
//
// With a theme set, every new atom takes the theme's font and its skin for
// that kind of atom (see control_style.h).
#include "platform/qt/control_style.h"

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QQmlComponent;
class QQmlEngine;
class QQuickItem;

namespace brevanox {

class drawing_item;

enum class control_kind {
  label,
  button,
  panel,
  picture,
  scroll_pane,
  text_field,
  option_list,
  rich_text,
  toggle,
  number_field,
  progress_bar,
  check_box,
  slider,
  hscroll_pane,
  file_dialog,
  dialog,  // keep last: it sizes the factory's table
};

class ui_factory : public QObject {
  Q_OBJECT

 public:
  // The engine must outlive every control made here.
  explicit ui_factory(QQmlEngine& engine, QObject* parent = nullptr);
  ~ui_factory() override;

  // Instantiates one atom under `parent` (an item: the UI root, a panel, a
  // scroll pane's content). An empty name keeps the atom's default name. A
  // dialog is a popup, not an item: its rectangle is relative to `parent`.
  // `text` is the text of a label, button, field or rich text and the body of
  // a dialog; other atoms have none. Null when the parent is null or the atom
  // fails to build.
  QObject* create(control_kind kind, QQuickItem* parent, const QString& name, const QRectF& design_rect,
                  const QString& text = {});
  // The same for the atoms that are items (all but the dialog).
  QQuickItem* create_item(control_kind kind, QQuickItem* parent, const QString& name,
                          const QRectF& design_rect, const QString& text = {});

  // Shorthands for the usual controls.
  QQuickItem* label(QQuickItem* parent, const QRectF& rect, const QString& text, int font_size = 24,
                    const QString& name = {});
  QQuickItem* button(QQuickItem* parent, const QRectF& rect, const QString& text,
                     std::function<void()> on_clicked, const QString& name = {});
  QQuickItem* panel(QQuickItem* parent, const QRectF& rect, const QString& name = {});
  QQuickItem* picture(QQuickItem* parent, const QRectF& rect, const QImage& image, const QString& name = {});
  QQuickItem* scroll_pane(QQuickItem* parent, const QRectF& rect, const QString& name = {});
  QQuickItem* text_field(QQuickItem* parent, const QRectF& rect, const QString& text,
                         std::function<void(const QString&)> on_edited, const QString& name = {});
  QQuickItem* option_list(QQuickItem* parent, const QRectF& rect, const QStringList& options, int current,
                          std::function<void(int)> on_selected, const QString& name = {});
  QQuickItem* rich_text(QQuickItem* parent, const QRectF& rect, const QString& text,
                        std::function<void(const QString&)> on_link, const QString& name = {});
  QQuickItem* toggle(QQuickItem* parent, const QRectF& rect, const QString& text, bool on,
                     std::function<void(bool)> on_toggled, const QString& name = {});
  struct number_range {
    int from = 0;
    int to = 100;
    int step = 1;
  };
  QQuickItem* number_field(QQuickItem* parent, const QRectF& rect, number_range range, int value,
                           const QString& prefix, std::function<void(int)> on_picked, const QString& name = {});
  QQuickItem* progress_bar(QQuickItem* parent, const QRectF& rect, const QString& name = {});
  // Made closed; open it with open_dialog().
  QObject* dialog(QQuickItem* parent, const QRectF& rect, const QString& name, const QString& title,
                  const QString& body, const QString& accept_text, const QString& reject_text,
                  std::function<void()> on_accepted, std::function<void()> on_rejected);

  QQuickItem* check_box(QQuickItem* parent, const QRectF& rect, const QString& text, bool on,
                        std::function<void(bool)> on_toggled, const QString& name = {});
  QQuickItem* slider(QQuickItem* parent, const QRectF& rect, int value, std::function<void(int)> on_picked,
                     const QString& name = {});
  QQuickItem* hscroll_pane(QQuickItem* parent, const QRectF& rect, const QString& name = {});
  // The game's own file picker (a dialog that browses folders, right to left),
  // made closed; `on_chosen` gets the local path.
  QObject* file_dialog(QQuickItem* parent, const QString& name, const QString& title,
                       const QStringList& name_filters, std::function<void(const QString&)> on_chosen);
  // A control drawn from C++ shapes (drawing_item).
  drawing_item* drawing(QQuickItem* parent, const QRectF& rect, const QString& name = {});

  // The theme every later atom takes; none leaves the atoms' own look.
  void set_theme(std::optional<AppTheme> theme);
  const std::optional<AppTheme>& theme() const { return theme_; }
  // Applies a theme to one atom of the given kind (the factory does this for
  // every atom it makes while a theme is set).
  static void apply_theme(control_kind kind, QObject* control, const AppTheme& theme);

  // Shows an in-memory picture in a picture atom (the factory serves it).
  void set_image(QQuickItem* picture, const QImage& image);

  // Where a scroll pane's children go; null for anything else.
  static QQuickItem* content_of(QQuickItem* scroll_pane);
  static void open_dialog(QObject* dialog);
  static void close_dialog(QObject* dialog);

  // Signal hooks. Each is bound to the control's life and stops with it. False
  // when the control has no such signal.
  static bool on_clicked(QObject* control, std::function<void()> fn);
  static bool on_text_edited(QObject* control, std::function<void(const QString&)> fn);
  static bool on_option_selected(QObject* control, std::function<void(int)> fn);
  static bool on_link_activated(QObject* control, std::function<void(const QString&)> fn);
  static bool on_toggled(QObject* control, std::function<void(bool)> fn);
  static bool on_value_picked(QObject* control, std::function<void(int)> fn);
  static bool on_accepted(QObject* control, std::function<void()> fn);
  static bool on_rejected(QObject* control, std::function<void()> fn);

  QQmlEngine& engine() const { return engine_; }

 private:
  class _pictures;

  QQmlComponent* _component(control_kind kind);

  QQmlEngine& engine_;
  std::array<QQmlComponent*, static_cast<std::size_t>(control_kind::dialog) + 1> components_{};
  _pictures* pictures_ = nullptr;  // owned by the engine
  std::optional<AppTheme> theme_;
};

}  // namespace brevanox
