// The emote overlay in the game controller's window, driven by name: the
// stack of at most three bubbles, muting and its save, hiding under the
// round report, the picker's pages, sending with the room's cooldown, the
// back key, the layout on wide and narrow overlays, and relayed events that
// must be ignored.
#include "online/social_hud.h"
#include "platform/core/package.h"
#include "platform/qt/dialog_registry.h"
#include "shell/controller/main.h"
#include "support_app.h"
#include "support_fixed_room.h"
#include "support_game_host.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace brevanox {
namespace {

using nlohmann::json;
using test::game_host;

struct room_log {
  test::fixed_room_link* link = nullptr;
  std::vector<std::string> sent;
  // The room's answer to a send; by default every emote goes out.
  std::function<bool(std::string_view)> answer;
};

json emote(const json& seat, const std::string& id = "wave", const json& name = "قائد") {
  json event = {{"type", "emote_event"}, {"id", id}, {"name", name}, {"level", 1}, {"match_id", 1}, {"event", 1}};
  if (!seat.is_null()) event["seat"] = seat;
  return event;
}

struct overlay {
  room_log room;
  std::unique_ptr<game_host> host;

  explicit overlay(const QString& screen = QStringLiteral("battle")) {
    host = std::make_unique<game_host>([this](GameServices& services) {
      auto link = std::make_unique<test::fixed_room_link>();
      link->send = [this](std::string_view id) {
        const bool sent = room.answer ? room.answer(id) : true;
        if (sent) room.sent.emplace_back(id);
        return sent;
      };
      room.link = link.get();
      services.online = std::move(link);
    });
    game().mode = QStringLiteral("online");
    game().screen = screen;
    game().ensure_social_hud();
    host->frame();
  }
  main& game() { return *host->game; }
  social_hud& hud() {
    auto* found = dynamic_cast<social_hud*>(host->find(QStringLiteral("SocialHUD")));
    if (!found) throw std::runtime_error("no overlay");
    return *found;
  }
  QQuickItem* find(const QString& name) { return hud().findChild<QQuickItem*>(name); }
  bool visible(const QString& name) {
    QQuickItem* item = find(name);
    return item && item->isVisible();
  }
  QString text(const QString& name) { return find(name)->property("text").toString(); }
  void tap(const QString& name) {
    QQuickItem* item = find(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    ASSERT_TRUE(item->isVisible()) << name.toStdString();
    host->click(item);
    host->frame();
  }
  std::vector<int> seats() {
    std::vector<int> out;
    for (const emote_bubble* b : hud().bubbles()) out.push_back(b->seat);
    return out;
  }
  bool show() { return host->show({540, 960}); }
};

TEST(SocialHud, KeepsAtMostThreeBubblesOldestFirst) {
  overlay o;
  ASSERT_TRUE(o.show());
  for (int seat : {1, 2, 3}) o.game().receive_emote(emote(seat, "heart"));
  EXPECT_EQ(o.seats(), (std::vector<int>{1, 2, 3}));
  o.game().receive_emote(emote(0, "trophy"));
  EXPECT_EQ(o.seats(), (std::vector<int>{2, 3, 0}));
  // Stacked 135 units apart from 315 down, 326 units in from the right edge.
  const auto stack = o.hud().bubbles();
  ASSERT_EQ(stack.size(), 3u);
  const double w = o.hud().width();
  for (std::size_t i = 0; i < stack.size(); ++i) {
    EXPECT_DOUBLE_EQ(stack[i]->x(), w - 326.0);
    EXPECT_DOUBLE_EQ(stack[i]->y(), 315.0 + 135.0 * static_cast<double>(i));
  }
  // Each in its seat's colour; the picture shows the newest bubble's card.
  for (int i = 0; i < 20; ++i) o.host->frame();
  const QImage frame = o.host->window.grabWindow();
  const QRect card = test::ui_host::window_rect(stack[2]).toRect().intersected(frame.rect());
  ASSERT_FALSE(card.isEmpty());
  EXPECT_GT(test::count_near(frame, card, emote_bubble::GOLD, 40), 50) << "the gold border and title";
  frame.save(QString::fromStdString((test::frames_dir() / "social_hud_bubbles.png").string()));
  // Each leaves after its 3 s; the stack closes up.
  for (int i = 0; i < 200; ++i) o.host->frame();
  EXPECT_TRUE(o.hud().bubbles().empty());
}

TEST(SocialHud, MutingDropsTheOtherSeatsButNeverTheOwn) {
  overlay o;
  ASSERT_TRUE(o.show());
  for (int seat : {1, 0, 2}) o.game().receive_emote(emote(seat));
  o.tap("EmoteToggle");
  EXPECT_EQ(o.text("MuteEmotes"), social_hud::MUTE);
  o.tap("MuteEmotes");
  EXPECT_TRUE(o.game().profile->muted_emotes);
  EXPECT_EQ(o.seats(), std::vector<int>{0});
  EXPECT_EQ(o.text("MuteEmotes"), social_hud::UNMUTE);
  EXPECT_EQ(o.text("Status"), social_hud::NOW_MUTED);
  // While muted the others stay away; the player's own still show.
  o.game().receive_emote(emote(1));
  o.game().receive_emote(emote(0, "fire"));
  EXPECT_EQ(o.seats(), (std::vector<int>{0, 0}));
  o.tap("MuteEmotes");
  EXPECT_FALSE(o.game().profile->muted_emotes);
  EXPECT_EQ(o.text("Status"), social_hud::NOW_SHOWN);
  o.game().receive_emote(emote(3));
  EXPECT_EQ(o.seats(), (std::vector<int>{0, 0, 3}));
  // A flag changed elsewhere reaches the button on the next frame.
  ASSERT_TRUE(o.game().profile->set_muted(true));
  o.host->frame();
  EXPECT_EQ(o.text("MuteEmotes"), social_hud::UNMUTE);
  EXPECT_EQ(o.seats(), (std::vector<int>{0, 0}));
}

TEST(SocialHud, AFailedMuteSaveChangesNothing) {
  overlay o;
  ASSERT_TRUE(o.show());
  for (int seat : {1, 2}) o.game().receive_emote(emote(seat));
  // A folder where the profile file should be: every save fails.
  const std::filesystem::path blocked = o.host->data.path() / "blocked";
  std::filesystem::create_directories(blocked / "player.json");
  o.game().profile->path = blocked / "player.json";
  o.tap("EmoteToggle");
  o.tap("MuteEmotes");
  EXPECT_FALSE(o.game().profile->muted_emotes);
  EXPECT_EQ(o.text("MuteEmotes"), social_hud::MUTE);
  EXPECT_EQ(o.text("Status"), social_hud::MUTE_FAILED);
  EXPECT_EQ(o.seats(), (std::vector<int>{1, 2}));
}

TEST(SocialHud, TheRoundReportHidesTheOverlayAndClosesThePicker) {
  overlay o(QStringLiteral("round_result"));
  ASSERT_TRUE(o.show());
  o.tap("EmoteToggle");
  ASSERT_TRUE(o.visible("EmotePicker"));
  ASSERT_TRUE(o.visible("OutsideClose"));
  auto* report = new QQuickItem(o.game().ui());
  report->setObjectName(QStringLiteral("RoundReport"));
  o.host->frame();
  EXPECT_FALSE(o.hud().isVisible());
  EXPECT_FALSE(o.hud().picker_open());
  EXPECT_FALSE(o.visible("OutsideClose"));
  // Emotes are not shown under it.
  o.game().receive_emote(emote(1));
  EXPECT_TRUE(o.hud().bubbles().empty());
  o.hud().toggle();
  EXPECT_FALSE(o.hud().picker_open());
  report->setVisible(false);
  o.host->frame();
  EXPECT_TRUE(o.hud().isVisible());
  EXPECT_FALSE(o.hud().picker_open());
  // An open dialog of the controller hides it the same way.
  o.game().explain_unavailable(QStringLiteral("Notice"), QStringLiteral("عنوان"), QStringLiteral("نص"));
  o.host->frame();
  EXPECT_FALSE(o.hud().isVisible());
  ASSERT_TRUE(dialog_registry::close_newest());
  o.host->frame();
  EXPECT_TRUE(o.hud().isVisible());
}

TEST(SocialHud, ASecondEmoteWithinThreeSecondsKeepsThePickerOpen) {
  overlay o;
  double last = -10.0;
  o.room.answer = [&o, &last](std::string_view) {
    const double now = o.host->loop.elapsed();
    if (now - last < 3.0) return false;
    last = now;
    return true;
  };
  ASSERT_TRUE(o.show());
  o.tap("EmoteToggle");
  EXPECT_EQ(o.text("Status"), social_hud::READY);
  o.tap("Emote_wave");
  EXPECT_EQ(o.room.sent, std::vector<std::string>{"wave"});
  EXPECT_FALSE(o.hud().picker_open());
  o.tap("EmoteToggle");
  o.tap("Emote_heart");
  EXPECT_TRUE(o.hud().picker_open());
  EXPECT_EQ(o.text("Status"), social_hud::SEND_FAILED);
  EXPECT_EQ(o.room.sent.size(), 1u);
  // Reopening resets the status; after the cooldown the emote goes out.
  o.tap("EmoteToggle");
  o.tap("EmoteToggle");
  EXPECT_EQ(o.text("Status"), social_hud::READY);
  for (int i = 0; i < 190; ++i) o.host->frame();
  o.tap("Emote_heart");
  EXPECT_EQ(o.room.sent, (std::vector<std::string>{"wave", "heart"}));
  EXPECT_FALSE(o.hud().picker_open());
}

TEST(SocialHud, PagesHoldNineNineAndSix) {
  overlay o;
  ASSERT_TRUE(o.show());
  o.game().receive_emote(emote(2, "rocket", "نجمة الشمال"));
  o.tap("EmoteToggle");
  for (int i = 0; i < 30; ++i) o.host->frame();
  // The picker draws its frame and icons where it stands.
  const QImage frame = o.host->window.grabWindow();
  frame.save(QString::fromStdString((test::frames_dir() / "social_hud_picker.png").string()));
  const QRect picker = test::ui_host::window_rect(o.find("EmotePicker")).toRect().intersected(frame.rect());
  EXPECT_GT(test::count_unlike(frame, picker, main::INK, 24), picker.width() * picker.height() / 3);
  struct Page {
    QString number;
    int buttons;
    bool previous;
    bool next;
  };
  const Page pages[] = {{"1 / 3", 9, false, true}, {"2 / 3", 9, true, true}, {"3 / 3", 6, true, false}};
  for (std::size_t p = 0; p < std::size(pages); ++p) {
    SCOPED_TRACE(p);
    if (p > 0) o.tap("NextPage");
    EXPECT_EQ(o.text("PageNumber"), pages[p].number);
    int shown = 0;
    for (std::size_t i = 0; i < emote_catalog::IDS.size(); ++i) {
      const bool here = o.visible(QStringLiteral("Emote_") + QString::fromUtf8(emote_catalog::IDS[i].data()));
      shown += here ? 1 : 0;
      EXPECT_EQ(here, i / social_hud::PAGE_SIZE == p) << emote_catalog::IDS[i];
    }
    EXPECT_EQ(shown, pages[p].buttons);
    EXPECT_EQ(o.find("PreviousPage")->property("enabled").toBool(), pages[p].previous);
    EXPECT_EQ(o.find("NextPage")->property("enabled").toBool(), pages[p].next);
  }
  o.hud().set_page(7);
  EXPECT_EQ(o.text("PageNumber"), QStringLiteral("3 / 3"));
  o.hud().set_page(-2);
  EXPECT_EQ(o.text("PageNumber"), QStringLiteral("1 / 3"));
  EXPECT_EQ(o.text("PickerTitle"), QStringLiteral("اختر تفاعلك"));
  EXPECT_EQ(o.text("EmoteToggle"), QStringLiteral("تفاعل"));
  // Hovered after the tap, the toggle's word still fits whole.
  auto* word = o.find("EmoteToggle")->property("contentItem").value<QQuickItem*>();
  ASSERT_NE(word, nullptr);
  EXPECT_FALSE(word->property("truncated").toBool());
}

TEST(SocialHud, BackClosesAnOpenPickerAndGoesNowhere) {
  overlay o;
  ASSERT_TRUE(o.show());
  o.tap("EmoteToggle");
  ASSERT_TRUE(o.hud().picker_open());
  o.host->key(Qt::Key_Escape);
  o.host->frame();
  EXPECT_FALSE(o.hud().picker_open());
  EXPECT_EQ(o.game().screen, QStringLiteral("battle"));
  // A press outside the picker closes it too; one on its body does not.
  o.tap("EmoteToggle");
  o.tap("PickerTitle");
  EXPECT_TRUE(o.hud().picker_open());
  QTest::mouseClick(&o.host->window, Qt::LeftButton, {}, QPoint(20, 900));
  o.host->frame();
  EXPECT_FALSE(o.hud().picker_open());
}

TEST(SocialHud, PlacesTheToggleForEachScreen) {
  struct Case {
    QString screen;
    QRectF toggle;  // on a 720-unit-wide overlay
  };
  const Case cases[] = {
      {"battle", {626, 176, 76, 64}},   {"formation", {626, 176, 76, 64}}, {"round_result", {626, 22, 76, 48}},
      {"match_result", {626, 22, 76, 48}}, {"faction", {474, 22, 76, 48}},  {"online_wait", {474, 22, 76, 48}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen.toStdString());
    overlay o(c.screen);
    ASSERT_DOUBLE_EQ(o.hud().width(), 720.0);
    QQuickItem* toggle = o.find("EmoteToggle");
    EXPECT_EQ(QRectF(toggle->position(), toggle->size()), c.toggle);
    EXPECT_TRUE(o.hud().isVisible());
  }
  // The layout pass fits the overlay to a resized window by itself.
  overlay o;
  ASSERT_TRUE(o.host->show({1000, 960}));
  o.host->frame();
  const double wide = o.game().ui()->width();
  ASSERT_GT(wide, 720.0);
  EXPECT_DOUBLE_EQ(o.hud().width(), wide);
  EXPECT_DOUBLE_EQ(o.find("EmoteToggle")->x(), wide - 94.0);
  // Not an overlay screen, no room state, or local play: hidden.
  o.game().screen = QStringLiteral("shop");
  o.hud().arrange();
  EXPECT_FALSE(o.hud().isVisible());
  o.game().screen = QStringLiteral("battle");
  o.room.link->state = json::object();
  o.hud().arrange();
  EXPECT_FALSE(o.hud().isVisible());
}

TEST(SocialHud, ScalesThePickerAndMovesTheBubblesToFit) {
  struct Case {
    QSizeF overlay;
    double scale;
    QPointF picker;
    double bubbles_open;  // left edge of the bubbles with the picker open
  };
  const Case cases[] = {
      {{720, 1280}, 1.0, {336, 306}, 16},
      {{708, 900}, 1.0, {324, 306}, 16},
      {{707, 900}, 1.0, {323, 306}, 381},
      {{300, 1280}, 284.0 / 356.0, {8, 306}, 8},
      {{720, 400}, 384.0 / 446.0, {720 - 28 - 356 * 384.0 / 446.0, 8}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.overlay.width() << " x " << c.overlay.height());
    overlay o;
    // The overlay takes its parent's size: a smaller holder stands in for a
    // narrow UI root.
    auto* holder = new QQuickItem(o.game().ui());
    holder->setSize(c.overlay);
    o.hud().setParentItem(holder);
    o.hud().arrange();
    o.game().receive_emote(emote(1));
    QQuickItem* picker = o.find("EmotePicker");
    EXPECT_NEAR(picker->scale(), c.scale, 1e-9);
    const double left_closed = std::max(8.0, c.overlay.width() - 326.0);
    EXPECT_DOUBLE_EQ(o.hud().bubbles().front()->x(), left_closed);
    o.hud().toggle();
    EXPECT_NEAR(picker->x(), c.picker.x(), 1e-9);
    EXPECT_NEAR(picker->y(), c.picker.y(), 1e-9);
    EXPECT_DOUBLE_EQ(o.hud().bubbles().front()->x(), c.bubbles_open);
    // The picker fits within 8 units of every edge.
    EXPECT_LE(picker->x() + 356 * picker->scale(), c.overlay.width() - 8 + 1e-9);
    EXPECT_LE(picker->y() + 446 * picker->scale(), c.overlay.height() - 8 + 1e-9);
    o.hud().close_picker();
    EXPECT_DOUBLE_EQ(o.hud().bubbles().front()->x(), left_closed);
  }
}

TEST(SocialHud, IgnoresEventsWithoutAGoodSeatIdOrName) {
  overlay o;
  const json bad[] = {
      emote(4),         emote(1.5),          emote(nullptr),         emote(-1),           emote("1"),
      emote(true),      emote(1, "dance"),   emote(1, "Wave"),       emote(1, "wave", 7), emote(1, "wave", nullptr),
      json::array(),    json("wave"),
  };
  for (const json& event : bad) {
    SCOPED_TRACE(event.dump());
    o.hud().receive(event, 0);
    EXPECT_TRUE(o.hud().bubbles().empty());
  }
  o.hud().receive(emote(2.0), 0);
  EXPECT_EQ(o.seats(), std::vector<int>{2});
  // Markup and direction marks arrive as characters of the name.
  o.hud().receive(emote(1, "eyes", "<font color='red'>\u202eقائد</font>"), 0);
  EXPECT_EQ(o.hud().bubbles().back()->shown_name(), QStringLiteral("<font color='red'>\u202eقائد</font>"));
}

}  // namespace
}  // namespace brevanox
