/*
 * Builds QML controls from C++ and wires their signals to plain callbacks. The shorthands go
 * through create(), which gets a cached component for the kind, sets parent, rectangle and text
 * between the two creation phases, then applies the stored theme; drawing() alone builds its item
 * without QML. A shorthand then sets start values and hooks its callback through _hook, which
 * hangs a relay object on the control. In-memory pictures take another path: set_image stores them
 * in an image provider shared by the factories of one engine, and QML fetches them by URL.
 */
#include "platform/qt/ui_factory.h"

#include "platform/qt/dialog_registry.h"
#include "platform/qt/drawing_item.h"

#include <QMetaMethod>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <cstdint>
#include <map>
#include <utility>

namespace brevanox {
namespace {

constexpr const char* PROVIDER = "brevanox";
// Dynamic property that set_image puts on a picture control to remember which provider key it
// shows now.
constexpr const char* KEY_PROPERTY = "_brevanox_picture";

// The switch has no default, so a compiler can warn when a new kind is added without its QML file.
const char* _atom_url(control_kind kind) {
  switch (kind) {
    case control_kind::label: return "qrc:/brevanox/qml/label.qml";
    case control_kind::button: return "qrc:/brevanox/qml/button.qml";
    case control_kind::panel: return "qrc:/brevanox/qml/panel.qml";
    case control_kind::picture: return "qrc:/brevanox/qml/picture.qml";
    case control_kind::scroll_pane: return "qrc:/brevanox/qml/scroll_pane.qml";
    case control_kind::text_field: return "qrc:/brevanox/qml/text_field.qml";
    case control_kind::option_list: return "qrc:/brevanox/qml/option_list.qml";
    case control_kind::rich_text: return "qrc:/brevanox/qml/rich_text.qml";
    // The file name differs from the kind here: a toggle is built from switch.qml.
    case control_kind::toggle: return "qrc:/brevanox/qml/switch.qml";
    case control_kind::number_field: return "qrc:/brevanox/qml/number_field.qml";
    case control_kind::progress_bar: return "qrc:/brevanox/qml/progress_bar.qml";
    case control_kind::check_box: return "qrc:/brevanox/qml/check_box.qml";
    case control_kind::slider: return "qrc:/brevanox/qml/slider.qml";
    case control_kind::hscroll_pane: return "qrc:/brevanox/qml/hscroll_pane.qml";
    case control_kind::file_dialog: return "qrc:/brevanox/qml/file_dialog.qml";
    case control_kind::dialog: return "qrc:/brevanox/qml/dialog.qml";
  }
  return "";
}

// The property that takes an atom's text; null for atoms without text.
const char* _text_property(control_kind kind) {
  // create() writes its text argument to the property named here, before the control is completed.
  switch (kind) {
    case control_kind::label:
    case control_kind::button:
    case control_kind::text_field:
    case control_kind::rich_text:
    case control_kind::toggle:
    case control_kind::check_box: return "text";
    // A dialog has a title as well, but that is set separately by dialog(); the general text
    // argument is the body.
    case control_kind::dialog: return "body";
    // For these kinds create() ignores the text it is given.
    case control_kind::panel:
    case control_kind::picture:
    case control_kind::scroll_pane:
    case control_kind::option_list:
    case control_kind::number_field:
    case control_kind::progress_bar:
    case control_kind::slider:
    case control_kind::hscroll_pane:
    case control_kind::file_dialog: return nullptr;
  }
  return nullptr;
}

// Carries one QML signal to a C++ callback. A child of the control, so the
// callback dies with it.
class _relay : public QObject {
  Q_OBJECT

 public:
  // Being a child of the control makes the relay's lifetime follow it without any explicit
  // disconnect.
  explicit _relay(QObject* control) : QObject(control) {}

  // _hook fills exactly one of these four per relay, the one its member pointer selects. The
  // others stay empty, and a slot whose callback is empty does nothing.
  std::function<void()> on_void;
  std::function<void(const QString&)> on_text;
  std::function<void(int)> on_index;
  std::function<void(bool)> on_flag;

 // Each runs a copy: a callback that frees its control frees this relay.
 public slots:
  void fire() {
    if (const auto fn = on_void) fn();
  }
  void fire_text(const QString& text) {
    if (const auto fn = on_text) fn(text);
  }
  void fire_index(int index) {
    if (const auto fn = on_index) fn(index);
  }
  void fire_flag(bool flag) {
    if (const auto fn = on_flag) fn(flag);
  }
};

// Connects control's `signature` (normalised, e.g. "clicked()") to one of
// the relay's slots; false when the control has no such signal.
template <typename Fn>
bool _hook(QObject* control, const char* signature, const char* slot, Fn fn, Fn _relay::*member) {
  // An empty callback also gives false and leaves no relay behind, so the shorthands can pass on
  // an optional callback unchecked.
  if (control == nullptr || !fn) return false;
  // The lookup compares text, so the signature must be in Qt's normalised form: "edited(QString)",
  // not "edited(const QString&)".
  const int index = control->metaObject()->indexOfSignal(signature);
  if (index < 0) return false;
  // Each successful call adds a new relay and replaces none: hooking the same signal twice makes
  // both callbacks run.
  auto* relay = new _relay(control);
  relay->*member = std::move(fn);
  // The slot is found by name as well. A misspelt one gives index -1 and an invalid method, the
  // connection then fails, and the relay is deleted below.
  const QMetaMethod target = relay->metaObject()->method(relay->metaObject()->indexOfSlot(slot));
  if (!QObject::connect(control, control->metaObject()->method(index), relay, target)) {
    delete relay;
    return false;
  }
  return true;
}

}  // namespace

// Serves in-memory pictures to picture atoms, each under its own address for
// as long as its picture atom lives.
class ui_factory::_pictures : public QQuickImageProvider {
 public:
  _pictures() : QQuickImageProvider(QQuickImageProvider::Image) {}

  // Keys count up from "1" and are not reused after a drop. A replaced picture therefore gets a
  // new address, and QML cannot answer it with pixels cached for the old one.
  QString put(const QImage& image) {
    const QMutexLocker lock(&mutex_);
    const QString key = QString::number(next_++);
    images_.emplace(key, image);
    return key;
  }
  // Dropping a key that is already gone does nothing; set_image relies on this, since its cleanup
  // handlers can name keys dropped earlier.
  void drop(const QString& key) {
    const QMutexLocker lock(&mutex_);
    images_.erase(key);
  }

  // Qt may call this from an image loading thread. The lock covers only the map lookup: copying a
  // QImage shares its pixels, so the slow scaling runs without blocking put and drop. An unknown
  // key yields a null image.
  QImage requestImage(const QString& id, QSize* size, const QSize& requested) override {
    QImage image;
    {
      const QMutexLocker lock(&mutex_);
      const auto it = images_.find(id);
      if (it != images_.end()) image = it->second;
    }
    // Reports the stored size, before any scaling, as Qt expects of a provider.
    if (size) *size = image.size();
    if (!image.isNull() && requested.isValid() && requested != image.size()) {
      // The aspect ratio is kept, so the result can be smaller than asked: a 400 by 200 picture
      // requested at 100 by 100 comes back as 100 by 50.
      image = image.scaled(requested, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
  }

 private:
  // Guards both images_ and next_, which the controls' thread changes while a loading thread may
  // be reading.
  QMutex mutex_;
  std::map<QString, QImage> images_;
  std::uint64_t next_ = 1;
};

ui_factory::ui_factory(QQmlEngine& engine, QObject* parent) : QObject(parent), engine_(engine) {
  // Every factory of one engine shares its provider (the start-up screen's
  // and the controller's): the engine keeps only the first one it is given.
  pictures_ = dynamic_cast<_pictures*>(engine_.imageProvider(QString::fromLatin1(PROVIDER)));
  // Null when the engine has no provider under this name yet, that is for its first factory; later
  // factories reuse the one found.
  if (pictures_ == nullptr) {
    pictures_ = new _pictures;
    // The engine takes ownership here, so the factory must not delete pictures_.
    engine_.addImageProvider(QString::fromLatin1(PROVIDER), pictures_);
  }
  picture_cache::install(engine_);
}

// Only stores the theme. Controls that already exist keep their look until apply_theme is called
// on them.
void ui_factory::set_theme(std::optional<AppTheme> theme) { theme_ = std::move(theme); }

namespace {

void _font(QObject* control, const AppTheme& theme) {
  // Controls without a font property are skipped.
  if (control->metaObject()->indexOfProperty("font") < 0) return;
  // Family and weight only: each atom keeps its own size binding.
  QQmlProperty::write(control, QStringLiteral("font.family"), theme.font.family());
  // Written through QQmlProperty because it understands the dotted path into the font group;
  // QObject::setProperty would merely add a dynamic property with a dot in its name.
  QQmlProperty::write(control, QStringLiteral("font.weight"), theme.font.weight());
}

// The theme's toggle pictures, kept in the picture cache under fixed keys.
void _toggle_icons(QObject* control, const AppTheme& theme) {
  // Both pictures or neither: a theme with only one of them leaves the control's own pair in
  // place, so the two states do not mix styles.
  if (theme.toggle_on.isNull() || theme.toggle_off.isNull()) return;
  control->setProperty("icon_on", picture_cache::put(QStringLiteral("toggle_on"), theme.toggle_on));
  control->setProperty("icon_off", picture_cache::put(QStringLiteral("toggle_off"), theme.toggle_off));
}

// Shared by the two scroll panes and the slider, which expose the same three style properties.
void _scroll_boxes(QObject* control, const AppTheme& theme) {
  apply_box(control, "track_style", theme.track);
  apply_box(control, "grab_style", theme.grab);
  apply_box(control, "thumb_style", theme.thumb);
}

}  // namespace

// The kind is taken on trust and must be the one the control was created with. setProperty does
// not fail on a name the QML lacks, it just adds a dynamic property with no visible effect, so the
// names here must match the atoms' own exactly.
void ui_factory::apply_theme(control_kind kind, QObject* control, const AppTheme& theme) {
  if (control == nullptr) return;
  _font(control, theme);
  switch (kind) {
    case control_kind::label:
      control->setProperty("color", theme.text.text_normal);
      control->setProperty("outline_size", theme.text.outline_size);
      control->setProperty("line_spacing", theme.line_spacing);
      break;
    case control_kind::rich_text:
      control->setProperty("color", theme.text.text_normal);
      break;
    case control_kind::button: apply_skin(control, theme.button); break;
    case control_kind::toggle:
      apply_skin(control, theme.button);
      _toggle_icons(control, theme);
      break;
    // A check box takes no button skin, only the button's text colours, and its tick uses the
    // caret colour.
    case control_kind::check_box:
      control->setProperty("text_normal", theme.button.text_normal);
      control->setProperty("text_disabled", theme.button.text_disabled);
      control->setProperty("tick_color", theme.caret);
      break;
    case control_kind::option_list:
      apply_skin(control, theme.button);
      apply_box(control, "list_panel_style", theme.list_panel);
      apply_box(control, "list_hover_style", theme.list_hover);
      control->setProperty("list_text", theme.list_text);
      control->setProperty("list_hover_text", theme.list_hover_text);
      control->setProperty("list_disabled_text", theme.list_disabled_text);
      control->setProperty("list_separation", theme.list_separation);
      break;
    case control_kind::text_field:
      apply_skin(control, theme.field);
      control->setProperty("caret_color", theme.caret);
      // The spelling differs between atoms: the text field has selectionColor, the number field
      // below selection_color.
      control->setProperty("selectionColor", theme.selection);
      break;
    case control_kind::number_field:
      apply_skin(control, theme.field);
      control->setProperty("caret_color", theme.caret);
      control->setProperty("selection_color", theme.selection);
      break;
    case control_kind::panel: apply_box(control, "panel_style", theme.panel); break;
    case control_kind::scroll_pane:
    case control_kind::hscroll_pane:
    case control_kind::slider: _scroll_boxes(control, theme); break;
    case control_kind::progress_bar:
      apply_box(control, "background_style", theme.progress_background);
      apply_box(control, "fill_style", theme.progress_fill);
      break;
    case control_kind::dialog:
      // The dialog's buttons are inner objects that create() never sees, so they are found by
      // object name and themed here. A button that is not found is skipped.
      for (const char* name : {"Accept", "Reject"}) {
        if (auto* button = control->findChild<QObject*>(QString::fromLatin1(name))) {
          _font(button, theme);
          apply_skin(button, theme.button);
        }
      }
      break;
    // Nothing beyond the font step above applies to these two.
    case control_kind::picture:
    case control_kind::file_dialog: break;
  }
}

// Components are QObject children and go with the factory, while the provider stays with the
// engine. Controls belong to their parents, and neither their relays nor their picture cleanup
// refer to the factory, so they can outlive it.
ui_factory::~ui_factory() = default;

QQmlComponent* ui_factory::_component(control_kind kind) {
  // The enum value is the index: dialog is 15, the last of 16 slots. A kind added after dialog
  // would index past the end of the table.
  auto& slot = components_[static_cast<std::size_t>(kind)];
  if (slot == nullptr) {
    // A qrc: URL loads synchronously, so the component is ready here.
    slot = new QQmlComponent(&engine_, QUrl(QString::fromLatin1(_atom_url(kind))), QQmlComponent::PreferSynchronous,
                             this);
    // The failed component stays in its slot, so the warning appears once and each later request
    // for this kind returns null without loading again.
    if (slot->isError()) qWarning("ui_factory: %s", qPrintable(slot->errorString()));
  }
  return slot->isReady() ? slot : nullptr;
}

// Creation runs in two phases so that name, parent, rectangle and text are in place before the
// control completes. Any early null return happens before an object exists, so there is nothing to
// clean up.
QObject* ui_factory::create(control_kind kind, QQuickItem* parent, const QString& name, const QRectF& design_rect,
                            const QString& text) {
  if (parent == nullptr) return nullptr;
  auto* component = _component(kind);
  if (component == nullptr) return nullptr;
  QObject* object = component->beginCreate(engine_.rootContext());
  if (object == nullptr) return nullptr;
  // The QObject parent decides ownership and findChild lookups; the visual parent is a separate
  // link, made just below.
  object->setParent(parent);
  if (!name.isEmpty()) object->setObjectName(name);
  if (auto* item = qobject_cast<QQuickItem*>(object)) {
    item->setParentItem(parent);
  } else {
    // Popups are not items and have no setParentItem, but their QML parent property does the same
    // job.
    object->setProperty("parent", QVariant::fromValue(parent));
  }
  object->setProperty("x", design_rect.x());
  object->setProperty("y", design_rect.y());
  object->setProperty("width", design_rect.width());
  object->setProperty("height", design_rect.height());
  // Tests isNull, not isEmpty: the default argument leaves the atom's own text alone, while an
  // empty but non-null string clears it.
  if (const char* property = _text_property(kind); property && !text.isNull()) object->setProperty(property, text);
  // Must follow beginCreate on every path that got an object. Completion handlers in the QML run
  // here and already see the values set above.
  component->completeCreate();
  // Applied after completion, so the theme has the last word over values the QML set up while it
  // was being created.
  if (theme_) apply_theme(kind, object, *theme_);
  // Both popup kinds are registered once fully built, whether they came from a shorthand or from
  // create() directly.
  if (kind == control_kind::dialog || kind == control_kind::file_dialog) dialog_registry::add(object);
  return object;
}

QQuickItem* ui_factory::create_item(control_kind kind, QQuickItem* parent, const QString& name,
                                    const QRectF& design_rect, const QString& text) {
  QObject* object = create(kind, parent, name, design_rect, text);
  auto* item = qobject_cast<QQuickItem*>(object);
  // A kind that is not an item, such as dialog, is destroyed here instead of staying behind unseen
  // under its parent. Deleting null, when create() failed, does nothing.
  if (item == nullptr) delete object;
  return item;
}

QQuickItem* ui_factory::label(QQuickItem* parent, const QRectF& rect, const QString& text, int font_size,
                              const QString& name) {
  auto* item = create_item(control_kind::label, parent, name, rect, text);
  // Size is independent of the theme, which sets only family and weight.
  if (item) item->setProperty("font_size", font_size);
  return item;
}

QQuickItem* ui_factory::button(QQuickItem* parent, const QRectF& rect, const QString& text,
                               std::function<void()> on_clicked_fn, const QString& name) {
  auto* item = create_item(control_kind::button, parent, name, rect, text);
  // The result is ignored on purpose of the shorthand: with an empty callback the button is still
  // returned, just without a handler.
  if (item) on_clicked(item, std::move(on_clicked_fn));
  return item;
}

QQuickItem* ui_factory::panel(QQuickItem* parent, const QRectF& rect, const QString& name) {
  return create_item(control_kind::panel, parent, name, rect);
}

QQuickItem* ui_factory::picture(QQuickItem* parent, const QRectF& rect, const QImage& image, const QString& name) {
  auto* item = create_item(control_kind::picture, parent, name, rect);
  // A null image leaves the control without a source or key; set_image can fill it later.
  if (item && !image.isNull()) set_image(item, image);
  return item;
}

QQuickItem* ui_factory::scroll_pane(QQuickItem* parent, const QRectF& rect, const QString& name) {
  return create_item(control_kind::scroll_pane, parent, name, rect);
}

QQuickItem* ui_factory::text_field(QQuickItem* parent, const QRectF& rect, const QString& text,
                                   std::function<void(const QString&)> on_edited, const QString& name) {
  auto* item = create_item(control_kind::text_field, parent, name, rect, text);
  // Hooked after the start text is in place, so the callback does not report that text as an edit.
  if (item) on_text_edited(item, std::move(on_edited));
  return item;
}

QQuickItem* ui_factory::option_list(QQuickItem* parent, const QRectF& rect, const QStringList& options, int current,
                                    std::function<void(int)> on_selected, const QString& name) {
  auto* item = create_item(control_kind::option_list, parent, name, rect);
  if (item == nullptr) return nullptr;
  // The model goes in before currentIndex, because the index refers to a row of it.
  item->setProperty("model", options);
  item->setProperty("currentIndex", current);
  on_option_selected(item, std::move(on_selected));
  return item;
}

QQuickItem* ui_factory::rich_text(QQuickItem* parent, const QRectF& rect, const QString& text,
                                  std::function<void(const QString&)> on_link, const QString& name) {
  auto* item = create_item(control_kind::rich_text, parent, name, rect, text);
  if (item) on_link_activated(item, std::move(on_link));
  return item;
}

QQuickItem* ui_factory::toggle(QQuickItem* parent, const QRectF& rect, const QString& text, bool on,
                               std::function<void(bool)> on_toggled_fn, const QString& name) {
  auto* item = create_item(control_kind::toggle, parent, name, rect, text);
  if (item == nullptr) return nullptr;
  item->setProperty("checked", on);
  // The start state is set before the hook, so it cannot reach the callback; later changes do only
  // if the atom emits switched.
  on_toggled(item, std::move(on_toggled_fn));
  return item;
}

QQuickItem* ui_factory::number_field(QQuickItem* parent, const QRectF& rect, number_range range, int value,
                                     const QString& prefix, std::function<void(int)> on_picked,
                                     const QString& name) {
  auto* item = create_item(control_kind::number_field, parent, name, rect);
  if (item == nullptr) return nullptr;
  item->setProperty("prefix", prefix);
  // The limits go in before the value, so that it is judged against the final range. With value
  // first, a control that clamps could cut 150 to an old upper limit of 100 even when the new one
  // is 200.
  item->setProperty("from", range.from);
  item->setProperty("to", range.to);
  item->setProperty("stepSize", range.step);
  item->setProperty("value", value);
  on_value_picked(item, std::move(on_picked));
  return item;
}

QQuickItem* ui_factory::progress_bar(QQuickItem* parent, const QRectF& rect, const QString& name) {
  return create_item(control_kind::progress_bar, parent, name, rect);
}

QObject* ui_factory::dialog(QQuickItem* parent, const QRectF& rect, const QString& name, const QString& title,
                            const QString& body, const QString& accept_text, const QString& reject_text,
                            std::function<void()> on_accepted_fn, std::function<void()> on_rejected_fn) {
  // The body travels as create()'s text; title and button texts have no such route and are set
  // after completion.
  QObject* object = create(control_kind::dialog, parent, name, rect, body);
  if (object == nullptr) return nullptr;
  object->setProperty("title", title);
  object->setProperty("accept_text", accept_text);
  object->setProperty("reject_text", reject_text);
  on_accepted(object, std::move(on_accepted_fn));
  on_rejected(object, std::move(on_rejected_fn));
  return object;
}

QQuickItem* ui_factory::check_box(QQuickItem* parent, const QRectF& rect, const QString& text, bool on,
                                  std::function<void(bool)> on_toggled_fn, const QString& name) {
  auto* item = create_item(control_kind::check_box, parent, name, rect, text);
  if (item == nullptr) return nullptr;
  item->setProperty("checked", on);
  on_toggled(item, std::move(on_toggled_fn));
  return item;
}

QQuickItem* ui_factory::slider(QQuickItem* parent, const QRectF& rect, int value, std::function<void(int)> on_picked,
                               const QString& name) {
  auto* item = create_item(control_kind::slider, parent, name, rect);
  if (item == nullptr) return nullptr;
  item->setProperty("value", value);
  on_value_picked(item, std::move(on_picked));
  return item;
}

QQuickItem* ui_factory::hscroll_pane(QQuickItem* parent, const QRectF& rect, const QString& name) {
  return create_item(control_kind::hscroll_pane, parent, name, rect);
}

QObject* ui_factory::file_dialog(QQuickItem* parent, const QString& name, const QString& title,
                                 const QStringList& name_filters, std::function<void(const QString&)> on_chosen) {
  // The picker takes no rectangle from the caller, so create() writes zeros for its position and
  // size.
  QObject* object = create(control_kind::file_dialog, parent, name, {});
  if (object == nullptr) return nullptr;
  object->setProperty("title", title);
  object->setProperty("nameFilters", name_filters);
  // The chosen signal has no public on_ function, so it is hooked directly.
  _hook(object, "chosen(QString)", "fire_text(QString)", std::move(on_chosen), &_relay::on_text);
  return object;
}

// With no QML component behind it, a drawing gets neither the stored theme nor a default object
// name from an atom.
drawing_item* ui_factory::drawing(QQuickItem* parent, const QRectF& rect, const QString& name) {
  if (parent == nullptr) return nullptr;
  auto* item = new drawing_item(parent);
  item->setParent(parent);
  if (!name.isEmpty()) item->setObjectName(name);
  item->setPosition(rect.topLeft());
  item->setSize(rect.size());
  return item;
}

void ui_factory::set_image(QQuickItem* picture, const QImage& image) {
  if (picture == nullptr) return;
  // A picture shows one image at a time: the one it showed before is dropped.
  const QVariant previous = picture->property(KEY_PROPERTY);
  // Invalid on the first call, when no key has been stored. On a second call the control moves
  // from, say, key "1" to "2", and "1" is freed at once instead of when the control dies.
  if (previous.isValid()) pictures_->drop(previous.toString());
  const QString key = pictures_->put(image);
  picture->setProperty(KEY_PROPERTY, key);
  picture->setProperty("source", QUrl(QStringLiteral("image://%1/%2").arg(QString::fromLatin1(PROVIDER), key)));
  // The engine owns the provider and outlives every control.
  auto* provider = pictures_;
  // Captures the provider and key rather than the factory, which may be gone by then. Each call
  // adds one handler; those for replaced keys find nothing to erase.
  connect(picture, &QObject::destroyed, [provider, key] { provider->drop(key); });
}

QQuickItem* ui_factory::content_of(QQuickItem* scroll_pane) {
  if (scroll_pane == nullptr) return nullptr;
  const int index = scroll_pane->metaObject()->indexOfProperty("contentItem");
  // contentItem alone does not prove a scroll pane, since ordinary Qt Quick controls have one too;
  // contentHeight tells them apart.
  if (index < 0 || scroll_pane->metaObject()->indexOfProperty("contentHeight") < 0) return nullptr;
  return qvariant_cast<QQuickItem*>(scroll_pane->property("contentItem"));
}

void ui_factory::open_dialog(QObject* dialog) {
  // Called by name because the dialog is known here only as a QObject. The call's result is
  // dropped, so an object without an open method simply stays as it is.
  if (dialog) QMetaObject::invokeMethod(dialog, "open");
}

void ui_factory::close_dialog(QObject* dialog) {
  if (dialog) QMetaObject::invokeMethod(dialog, "close");
}

bool ui_factory::on_clicked(QObject* control, std::function<void()> fn) {
  return _hook(control, "clicked()", "fire()", std::move(fn), &_relay::on_void);
}

bool ui_factory::on_text_edited(QObject* control, std::function<void(const QString&)> fn) {
  return _hook(control, "edited(QString)", "fire_text(QString)", std::move(fn), &_relay::on_text);
}

bool ui_factory::on_option_selected(QObject* control, std::function<void(int)> fn) {
  return _hook(control, "activated(int)", "fire_index(int)", std::move(fn), &_relay::on_index);
}

bool ui_factory::on_link_activated(QObject* control, std::function<void(const QString&)> fn) {
  return _hook(control, "linkActivated(QString)", "fire_text(QString)", std::move(fn), &_relay::on_text);
}

// Serves both toggles and check boxes: switched is the signal their shorthands share.
bool ui_factory::on_toggled(QObject* control, std::function<void(bool)> fn) {
  return _hook(control, "switched(bool)", "fire_flag(bool)", std::move(fn), &_relay::on_flag);
}

// Serves number fields and sliders. It uses the same relay slot as on_option_selected, but each
// hook has its own relay, so the callbacks cannot mix.
bool ui_factory::on_value_picked(QObject* control, std::function<void(int)> fn) {
  return _hook(control, "picked(int)", "fire_index(int)", std::move(fn), &_relay::on_index);
}

bool ui_factory::on_accepted(QObject* control, std::function<void()> fn) {
  return _hook(control, "accepted()", "fire()", std::move(fn), &_relay::on_void);
}

bool ui_factory::on_rejected(QObject* control, std::function<void()> fn) {
  return _hook(control, "rejected()", "fire()", std::move(fn), &_relay::on_void);
}

}  // namespace brevanox

#include "ui_factory.moc"
