#include "shell/layout/desktop_layout33.h"

#include "battle_view/arena.h"
#include "platform/qt/ui_factory.h"
#include "shell/controller/main.h"
#include "shell/layout/safe_layout.h"
#include "shell/ui/holo_theme30.h"

#include <QQuickItem>
#include <QStringList>
#include <QVariant>

namespace brevanox::desktop_layout33 {

namespace {

const QStringList KEPT = {"Arena", "DesktopSidebar", "SocialHUD", "RoundReport", "ResultCinematic", "LevelUpNotice"};

void set_stage_wide(QQuickItem* board, bool wide) {
  if (auto* a = qobject_cast<brevanox::arena*>(board); a && a->stage) a->stage->set_desktop_wide(wide);
}

}  // namespace

bool enabled(const QSizeF& size, bool mobile) { return !mobile && size.width() >= 1.2 * size.height(); }

void apply(main& game) {
  QQuickItem* ui = game.ui();
  if (!ui) return;
  const bool wide = enabled(game.size(), game.mobile());
  if (auto* backdrop = ui->findChild<QQuickItem*>(QStringLiteral("MenuBackdrop"), Qt::FindDirectChildrenOnly)) {
    if (!backdrop->property(PORTRAIT_TEXTURE).isValid())
      backdrop->setProperty(PORTRAIT_TEXTURE, backdrop->property("picture_path"));
    const QString shown = wide ? QString::fromLatin1(WIDE_BACKDROP) : backdrop->property(PORTRAIT_TEXTURE).toString();
    if (backdrop->property("picture_path").toString() != shown) {
      holo_theme30::set_image_texture(game.controls(), backdrop, holo_theme30::whole(shown));
      backdrop->setProperty("picture_path", shown);
    }
  }
  QQuickItem* board = game.board();
  const QString& screen = game.screen;
  const bool field = (screen == QLatin1String("formation") || screen == QLatin1String("battle") ||
                      screen == QLatin1String("round_result")) &&
                     board && board->isVisible();
  auto* sidebar = ui->findChild<QQuickItem*>(QStringLiteral("DesktopSidebar"), Qt::FindDirectChildrenOnly);
  if (sidebar) sidebar->setVisible(wide && field);
  if (!field) return;
  if (!wide) {
    set_stage_wide(board, false);
    return;
  }
  const double start = ui->width() - SIDEBAR_WIDTH;
  if (!sidebar) {
    sidebar = game.controls().panel(ui, QRectF(start, 0, SIDEBAR_WIDTH, ui->height()), QStringLiteral("DesktopSidebar"));
    if (!sidebar) return;
    apply_box(sidebar, "panel_style", holo_theme30::frame(QStringLiteral("navy")));
    sidebar->setAcceptedMouseButtons(Qt::NoButton);
    sidebar->setAcceptTouchEvents(false);
    // First child: drawn behind everything else.
    const auto children = ui->childItems();
    if (!children.isEmpty() && children.first() != sidebar) sidebar->stackBefore(children.first());
  }
  sidebar->setPosition({start, 0});
  sidebar->setSize({SIDEBAR_WIDTH, ui->height()});
  for (QQuickItem* control : ui->childItems()) {
    const QString name = control->objectName();
    if (KEPT.contains(name) || name.startsWith(QLatin1String("Cell")) || name.startsWith(QLatin1String("DeploymentUnit")))
      continue;
    const QVariant stored = control->property(safe_layout::DESIGN_RECT);
    const QRectF r = stored.isValid() ? stored.toRectF() : QRectF(control->position(), control->size());
    control->setPosition(r.topLeft() + QPointF(start, 0));
    control->setSize(r.size());
  }
  board->setPosition({16, 16});
  board->setSize({start - 32, ui->height() - 32});
  set_stage_wide(board, true);
}

}  // namespace brevanox::desktop_layout33
