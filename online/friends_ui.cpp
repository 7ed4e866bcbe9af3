/*
 * Makes labels, buttons, panels and text fields through the game's own builders, then adjusts each
 * for life inside a scroll pane. Labels and panels give up the mouse, while a button is told to
 * let drags through. Each function returns what the builder gave it, which may be null, so callers
 * check before using it.
 */
#include "online/friends_ui.h"

#include "platform/qt/ui_factory.h"
#include "shell/controller/main.h"
#include "shell/ui/golden_theme.h"

#include <QCursor>
#include <QQuickItem>

namespace brevanox::friends_ui {

QQuickItem* label(main& game, QQuickItem* body, const QString& text, const QRectF& rect, int size) {
  QQuickItem* made = game._label(text, rect, size, main::TEXT, Qt::AlignRight, body);
  if (made) {
    made->setProperty("textFormat", 0);  // plain: names come from other players
    // A label that accepted mouse buttons would swallow a press meant for the pane or for a
    // control beneath it.
    made->setAcceptedMouseButtons(Qt::NoButton);
  }
  return made;
}

QQuickItem* button(main& game, QQuickItem* body, const QString& text, const QRectF& rect,
                   std::function<void()> action, const QString& name, bool primary) {
  QQuickItem* made = game.controls().button(body, rect, text, std::move(action), name);
  if (!made) return nullptr;
  made->setProperty("font_size", 22);
  made->setProperty("lets_drag_through", true);
  made->setCursor(Qt::PointingHandCursor);
  golden_theme::button(made, primary);
  return made;
}

QQuickItem* panel(main& game, QQuickItem* body, const QRectF& rect) {
  QQuickItem* made = game.controls().panel(body, rect);
  if (made) made->setAcceptedMouseButtons(Qt::NoButton);
  return made;
}

QQuickItem* field(main& game, QQuickItem* body, const QString& text, const QRectF& rect,
                  std::function<void(const QString&)> edited, const QString& name) {
  QQuickItem* made = game.controls().text_field(body, rect, text, std::move(edited), name);
  if (!made) return nullptr;
  made->setProperty("font_size", FIELD_SIZE);
  made->setProperty("horizontalAlignment", 1);  // AlignLeft
  // 0 is Qt::ImhNone, so the field asks for no special keyboard.
  made->setProperty("inputMethodHints", 0);
  return made;
}

}  // namespace brevanox::friends_ui
