// Every screen and dialog at a phone, a tall phone and a desktop size: each
// visible control lies inside the window (and a dialog's inside its dialog),
// no text is cut by its own box, and no two visible texts overlap. One
// window per size; the screens are switched in it as the game switches them.
#include "battle_view/arena.h"
#include "platform/qt/ui_factory.h"
#include "shell/controller/main.h"
#include "shell/layout/ui_experience.h"
#include "support_app.h"
#include "support_game_host.h"
#include "support_maps.h"
#include "support_match.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace brevanox {
namespace {

using test::game_host;
using testing_support::bought;

// Slack for antialiased edges and whole-pixel rounding.
constexpr double EDGE = 1.5;

QString describe(const QRectF& r) {
  return QStringLiteral("(%1,%2 %3×%4)").arg(r.x(), 0, 'f', 0).arg(r.y(), 0, 'f', 0).arg(r.width(), 0, 'f', 0).arg(
      r.height(), 0, 'f', 0);
}

QString name_of(const QQuickItem* item) {
  const QString text = item->property("text").toString().simplified();
  QString name = item->objectName();
  for (const QQuickItem* up = item; name.isEmpty() && up; up = up->parentItem()) name = up->objectName();
  return QStringLiteral("%1 \"%2\"").arg(name.isEmpty() ? QStringLiteral("?") : name, text.left(40));
}

bool is_text(const QQuickItem* item) { return item->inherits("QQuickText"); }

// Where a Text's glyphs are: its content box placed by its alignment and
// padding, in the item's own coordinates.
QRectF ink_of(const QQuickItem* text) {
  const double left = text->property("leftPadding").toDouble();
  const double right = text->property("rightPadding").toDouble();
  const double top = text->property("topPadding").toDouble();
  const double bottom = text->property("bottomPadding").toDouble();
  const double w = text->property("contentWidth").toDouble();
  const double h = text->property("contentHeight").toDouble();
  const double room_w = text->width() - left - right;
  const double room_h = text->height() - top - bottom;
  const int h_align = text->property("effectiveHorizontalAlignment").toInt();
  const int v_align = text->property("verticalAlignment").toInt();
  double x = left;
  if (h_align & Qt::AlignRight)
    x = left + room_w - w;
  else if (h_align & Qt::AlignHCenter)
    x = left + (room_w - w) / 2;
  double y = top;
  if (v_align & Qt::AlignBottom)
    y = top + room_h - h;
  else if (v_align & Qt::AlignVCenter)
    y = top + (room_h - h) / 2;
  // The glyphs fill about the em of each line; the rest is the font's leading.
  const int lines = std::max(1, text->property("lineCount").toInt());
  const double em = text->property("font").value<QFont>().pixelSize();
  const double leading = std::max(0.0, (h / lines - em) / 2);
  return {x, y + leading, w, std::max(1.0, h - 2 * leading)};
}

struct shown_text {
  const QQuickItem* item;
  QRectF ink;  // window pixels, clipped to what its clipping ancestors show
};

// The faults of one layer: controls under `top`, which must lie in `bounds`.
struct fit_check {
  QRectF bounds;
  QString bounds_name;
  QStringList faults;
  std::vector<shown_text> texts;
  std::vector<shown_text> buttons;  // the part of each button that is shown

  void walk(const QQuickItem* item, QRectF clip, bool clipped, double opacity) {
    if (!item->isVisible()) return;
    opacity *= item->opacity();
    if (opacity < 0.05) return;
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF seen = clip.intersected(rect);
    const bool control = !item->objectName().isEmpty() || is_text(item);
    // A control scrolled out of its pane is not shown; one that a pane shows
    // in part is the pane's to fit.
    if (clipped && seen.isEmpty() && rect.width() > 0 && rect.height() > 0) return;
    if (control && !clipped && rect.width() > 0 && rect.height() > 0 && !inside(rect, bounds))
      faults << QStringLiteral("%1 %2 outside the %3 %4").arg(name_of(item), describe(rect), bounds_name, describe(bounds));
    if (is_text(item) && !item->property("text").toString().trimmed().isEmpty() && !outline_copy(item)) {
      const QRectF ink = item->mapRectToScene(ink_of(item));
      if (item->clip() && !inside(ink, rect))
        faults << QStringLiteral("%1 %2 cut by its box %3").arg(name_of(item), describe(ink), describe(rect));
      else if (!clipped && !inside(ink, bounds))
        faults << QStringLiteral("%1 %2 runs outside the %3 %4").arg(name_of(item), describe(ink), bounds_name, describe(bounds));
      const QRectF shown = ink.intersected(clip).intersected(item->clip() ? rect : ink);
      if (!shown.isEmpty()) texts.push_back({item, shown});
    }
    if (item->inherits("QQuickAbstractButton") && !seen.isEmpty()) buttons.push_back({item, seen});
    if (item->clip()) {
      clip = seen;
      clipped = true;
    }
    for (const QQuickItem* child : item->childItems()) walk(child, clip, clipped, opacity);
  }
  static bool inside(const QRectF& r, const QRectF& box) {
    return r.left() >= box.left() - EDGE && r.top() >= box.top() - EDGE && r.right() <= box.right() + EDGE &&
           r.bottom() <= box.bottom() + EDGE;
  }
  // The copies a label draws its wide outline from.
  static bool outline_copy(const QQuickItem* text) {
    const QQuickItem* up = text->parentItem();
    return up && is_text(up) && up->property("text") == text->property("text");
  }
  void overlaps() {
    for (std::size_t i = 0; i < texts.size(); ++i)
      for (std::size_t j = i + 1; j < texts.size(); ++j) {
        const QRectF both = texts[i].ink.intersected(texts[j].ink);
        if (both.width() > 2 && both.height() > 2)
          faults << QStringLiteral("%1 %2 overlaps %3 %4")
                        .arg(name_of(texts[i].item), describe(texts[i].ink), name_of(texts[j].item), describe(texts[j].ink));
      }
    // A text over a button it is not part of: the button hides it or takes its taps.
    for (const shown_text& text : texts)
      for (const shown_text& button : buttons) {
        const QRectF both = text.ink.intersected(button.ink);
        if (both.width() > 2 && both.height() > 2 && !button.item->isAncestorOf(text.item) &&
            !text.item->isAncestorOf(button.item))
          faults << QStringLiteral("%1 %2 lies on the button %3 %4")
                        .arg(name_of(text.item), describe(text.ink), name_of(button.item), describe(button.ink));
      }
  }
};

// The open dialogs, a Quick Controls popup each, last opened last.
std::vector<QObject*> open_popups(const main& game) {
  std::vector<QObject*> open;
  for (QObject* object : game.ui()->findChildren<QObject*>())
    if (object->inherits("QQuickPopup") && object->property("visible").toBool()) open.push_back(object);
  return open;
}

QObject* open_popup(const main& game) {
  const std::vector<QObject*> open = open_popups(game);
  return open.empty() ? nullptr : open.back();
}

// The popup's own item: the parent of its background.
QQuickItem* frame_of(QObject* popup) {
  auto* background = popup->property("background").value<QQuickItem*>();
  return background ? background->parentItem() : nullptr;
}

// The faults of what the player sees now: the open dialog, else the screen
// from its topmost child that covers the whole root (a report, a result
// layer) upwards, for what lies under such a layer is hidden.
QStringList faults_now(main& game) {
  const QRectF window(0, 0, game.window().width(), game.window().height());
  fit_check check{window, QStringLiteral("window"), {}, {}, {}};
  QObject* dialog = open_popup(game);
  if (QQuickItem* frame = dialog ? frame_of(dialog) : nullptr) {
    const QRectF box = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
    if (!fit_check::inside(box, window))
      check.faults << QStringLiteral("dialog %1 %2 outside the window").arg(dialog->objectName(), describe(box));
    check.bounds = box;
    check.bounds_name = QStringLiteral("dialog");
    check.walk(frame, window, false, 1.0);
  } else {
    const QList<QQuickItem*> children = game.ui()->childItems();
    qsizetype first = 0;
    const QRectF root(QPointF(), game.ui()->size());
    for (qsizetype i = 0; i < children.size(); ++i)
      if (children[i]->isVisible() && QRectF(children[i]->position(), children[i]->size()).contains(root)) first = i;
    for (qsizetype i = first; i < children.size(); ++i) check.walk(children[i], window, false, 1.0);
  }
  check.overlaps();
  return check.faults;
}

void close_dialogs(main& game) {
  for (QObject* popup : open_popups(game)) game._retire_ui({popup});
}

struct fit_rig {
  std::unique_ptr<game_host> host;
  bool shown = false;
  explicit fit_rig(QSize size) {
    host = std::make_unique<game_host>([](GameServices& services) {
      services.maps = testing_support::packaged_maps();
      services.clock = [] { return std::int64_t{424242}; };
    });
    // Nothing here reads pixels of the board.
    host->game->display_settings->compatibility = true;
    shown = host->show(size);
  }
  main& game() const { return *host->game; }
  void settle() {
    for (int i = 0; i < 3; ++i) host->frame();
    if (game().ui_experience) game().ui_experience->finish_motion();
    host->frame();
  }
};

match_session session_in(std::string_view phase, std::string_view format = "duel",
                         std::vector<ArmyGroup> own = {bought("aegis_rifle", -1, 3, 1, 3),
                                                       bought("aegis_guardian", 2, 2, 1, 2),
                                                       bought("aegis_rifle", 4, 2, 1, 2)}) {
  // The battlefield a new player gets.
  match_session session = testing_support::drafting("open", format, "supplied32_desert_village", 7, "Aegis");
  testing_support::give(session, 0, std::move(own));
  for (int s = 1; s < session.state().player_count; ++s)
    testing_support::give(session, s, {bought("aegis_rifle", 0, 6, 1, 6), bought("aegis_at", 3, 3, 1, 3)});
  testing_support::change(session, [phase](MatchState& m) {
    m.phase = std::string(phase);
    m.seat = 0;
  });
  return session;
}

const std::vector<ArmyGroup> BATTLE_ARMY = {bought("aegis_guardian", 2, 2, 1, 2), bought("aegis_rifle", 6, 6, 1, 6),
                                            bought("aegis_medic", 8, 2, 1, 2)};

void put_session(main& game, match_session session, const QString& mode = QStringLiteral("training")) {
  game.mode = mode;
  game.match_state = std::make_unique<match_session>(std::move(session));
}

// Brings the shown battle to its round result, as the board would.
void end_round(fit_rig& rig) {
  rig.game().death_seconds = [](const brevanox::arena&) { return 0.0; };
  rig.game()._on_battle_completed(0);
  rig.host->frame();
  rig.host->frame(8.0);
  rig.host->frame();
}

struct screen_case {
  std::string name;
  std::function<void(fit_rig&)> open;
};

std::vector<screen_case> cases() {
  std::vector<screen_case> all;
  all.push_back({"home", [](fit_rig& r) { r.game().show_home(); }});
  for (const QString& page : main::MENU_PAGES) {
    all.push_back({"page " + page.toStdString(), [page](fit_rig& r) { r.game().show_page(page); }});
  }
  all.push_back({"leave confirm", [](fit_rig& r) {
                   r.game().show_home();
                   r.game().confirm_leave({});
                 }});
  all.push_back({"online notice", [](fit_rig& r) { r.game().show_online(); }});
  all.push_back({"photo picker", [](fit_rig& r) {
                   r.game().show_profile();
                   r.host->frame();
                   if (QQuickItem* choose = r.host->find(QStringLiteral("ProfileChoosePhoto"))) r.host->click(choose);
                 }});
  all.push_back({"factions", [](fit_rig& r) {
                   r.game().show_home();
                   r.game().start_match(QStringLiteral("local"), QStringLiteral("open"));
                 }});
  all.push_back({"return hand-off", [](fit_rig& r) {
                   r.game().choose_faction(QStringLiteral("Aegis"));
                   r.game().choose_faction(QStringLiteral("Forge"));
                 }});
  all.push_back({"shop", [](fit_rig& r) { r.game().show_draft(); }});
  all.push_back({"draft", [](fit_rig& r) {
                   r.game().start_match(QStringLiteral("training"), QStringLiteral("ranked"));
                   r.game().choose_faction(QStringLiteral("Aegis"));
                 }});
  all.push_back({"army guide", [](fit_rig& r) { r.game().show_roster(); }});
  all.push_back({"formation", [](fit_rig& r) {
                   put_session(r.game(), session_in("formation"));
                   r.game().selected_unit = -1;
                   r.game().show_formation();
                 }});
  all.push_back({"formation, group chosen", [](fit_rig& r) {
                   r.game().selected_unit = 1;
                   r.game().show_formation();
                 }});
  all.push_back({"reinforcement", [](fit_rig& r) { r.game().show_reinforcement(1); }});
  all.push_back({"workshop", [](fit_rig& r) { r.game().show_workshop(1); }});
  all.push_back({"purchase revision", [](fit_rig& r) { r.game().confirm_purchase_revision(); }});
  all.push_back({"formation, all placed", [](fit_rig& r) {
                   r.game().auto_place();
                   r.game().selected_unit = 0;
                   r.game().show_formation();
                 }});
  all.push_back({"wall building", [](fit_rig& r) { r.game().toggle_wall_building(); }});
  all.push_back({"hand-off", [](fit_rig& r) {
                   put_session(r.game(), session_in("handoff"), QStringLiteral("local"));
                   r.game().show_handoff();
                 }});
  all.push_back({"battle", [](fit_rig& r) {
                   put_session(r.game(), session_in("ready", "duel", BATTLE_ARMY));
                   r.game().show_battle();
                 }});
  all.push_back({"round result", [](fit_rig& r) {
                   // Some fighting first, so that the report holds numbers of a real battle.
                   if (auto* board = qobject_cast<brevanox::arena*>(r.game().arena.data())) board->speed = 4.0;
                   for (int i = 0; i < 40 && r.game().screen == QLatin1String("battle"); ++i) r.host->frame(0.25);
                   if (r.game().screen == QLatin1String("battle")) end_round(r);
                 }});
  all.push_back({"round report", [](fit_rig& r) {
                   r.game().show_round_report();
                   // A long match's kills and reward: the widest value a card shows.
                   if (QQuickItem* value = r.host->find(QStringLiteral("ReportValue0_4")))
                     value->setProperty("text", QStringLiteral("148 / +$12500"));
                 }});
  all.push_back({"match result", [](fit_rig& r) {
                   r.game().close_round_report();
                   r.game().show_match_result();
                 }});
  all.push_back({"four-seat round report", [](fit_rig& r) {
                   put_session(r.game(), session_in("ready", "ffa4"));
                   r.game().show_battle();
                   r.host->frame();
                   end_round(r);
                   r.game().show_round_report();
                 }});
  return all;
}

TEST(ScreenFit, EveryScreenAndDialogFitsPhonesTallPhonesAndDesktops) {
  if (!test::has_gl_display()) GTEST_SKIP() << "the boards need a GL display (xvfb-run)";
  const std::vector<screen_case> screens = cases();
  const std::vector<QSize> sizes = {{720, 1280}, {1080, 2400}, {1920, 1080}};
  std::map<std::pair<std::size_t, std::size_t>, QStringList> found;
  for (std::size_t s = 0; s < sizes.size(); ++s) {
    fit_rig rig(sizes[s]);
    ASSERT_TRUE(rig.shown) << sizes[s].width() << "×" << sizes[s].height();
    for (std::size_t c = 0; c < screens.size(); ++c) {
      screens[c].open(rig);
      rig.settle();
      // The grab lays out what is still pending (a dialog's button row) first.
      QImage frame = rig.game().window().grabWindow();
      found[{c, s}] = faults_now(rig.game());
      const bool dialog = open_popup(rig.game()) != nullptr;
      frame.save(QString::fromStdString(
          (test::frames_dir() / QStringLiteral("fit_%1x%2_%3.png")
                                    .arg(sizes[s].width())
                                    .arg(sizes[s].height())
                                    .arg(QString::fromStdString(screens[c].name).replace(' ', '_').remove(','))
                                    .toStdString())
              .string()));
      if (dialog) close_dialogs(rig.game());
      rig.host->frame();
    }
  }
  // The table: one row per screen, one column per size.
  std::string table = "\nscreen                    720×1280  1080×2400  1920×1080\n";
  for (std::size_t c = 0; c < screens.size(); ++c) {
    QString row = QString::fromStdString(screens[c].name).leftJustified(26);
    for (std::size_t s = 0; s < sizes.size(); ++s) {
      const qsizetype n = found[{c, s}].size();
      row += (n == 0 ? QStringLiteral("ok") : QStringLiteral("%1 faults").arg(n)).leftJustified(s == 0 ? 10 : 11);
    }
    table += row.toStdString() + "\n";
  }
  std::cout << table;
  for (const auto& [at, faults] : found)
    for (const QString& fault : faults)
      ADD_FAILURE() << screens[at.first].name << " at " << sizes[at.second].width() << "×" << sizes[at.second].height()
                    << ": " << fault.toStdString();
}

}  // namespace
}  // namespace brevanox
