// Whole matches played through the real game, as a player would: every
// screen from home to the match result, driven by clicks on the controls'
// names and drags in window coordinates, with the frame loop stepped at a
// fixed frame time, a silent sound engine and a data folder of its own.
// Frames of each screen are grabbed and their Arabic labels checked for
// right-to-left order against Qt's own layout of the same text.
#include "battle_view/arena.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/platform_features.h"
#include "rules/catalogue/roster.h"
#include "rules/battle/battle_sim.h"
#include "shell/controller/boot.h"
#include "shell/core/save_game.h"
#include "platform/display/display_settings.h"
#include "shell/controller/main.h"
#include "support_app.h"
#include "support_game_host.h"
#include "support_temp_folder.h"
#include "support_text_runs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace brevanox {
namespace {

constexpr double FRAME = 1.0 / 60.0;
const QSize WINDOW{540, 960};

// One run of the game as the program makes it: the start-up screen loads
// the package and hands over to the controller, on `data` as its data folder.
struct game_run {
  QQmlEngine engine;  // outlives the window and its items
  QQuickWindow window;
  frame_loop loop;
  std::unique_ptr<boot> start_up;
  int quits = 0;
  bool shown = false;

  explicit game_run(const std::filesystem::path& data) {
    platform_features::Overrides overrides = platform_features::overrides();
    overrides.data_folder = data;
    platform_features::set_overrides(overrides);
    // The light display profile: the software rasteriser of the test display
    // takes many seconds over some frames of the full one.
    display_settings light;
    light.compatibility = true;
    light.write(platform_features::data_file(display_settings::PATH));
    window.setColor(main::INK);
    window.resize(WINDOW);
    // What the window driver does besides stepping: drawn frames reach the loop.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &frame_loop::frame_drawn);
    auto services = [this](std::shared_ptr<const MapData> maps) {
      GameServices made;
      made.audio = [] { return std::make_unique<test::silent_backend>(); };
      made.migrate_legacy = [maps](const std::filesystem::path& legacy, const std::filesystem::path& save) {
        save_game::migrate_legacy(save, legacy, maps);
      };
      made.maps = maps;
      made.save_progress = &main::write_match;
      made.quit = [this] { ++quits; };
      // A fixed clock seeds every new match alike: the same offers, the same battles.
      made.clock = [] { return std::int64_t{123456789012}; };
      return made;
    };
    start_up = std::make_unique<boot>(window, engine, loop, services);
    window.show();
    shown = QTest::qWaitForWindowExposed(&window);
    window.requestActivate();
    shown = shown && QTest::qWaitForWindowActive(&window, 20000);
    for (int i = 0; i < 200 && window.size() != WINDOW; ++i) QTest::qWait(10);
    start_up->start();
    // The last step waits for a drawn frame, which the render thread reports.
    QElapsedTimer waited;
    waited.start();
    while (!start_up->handed_over() && !start_up->failed && waited.elapsed() < 30000) {
      window.update();
      frame();
      if (start_up->cursor == start_up->paths.size()) QTest::qWait(5);
    }
    shown = shown && start_up->handed_over();
    frames(3);
  }
  ~game_run() {
    start_up.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform_features::Overrides overrides = platform_features::overrides();
    overrides.data_folder.reset();
    platform_features::set_overrides(overrides);
  }
  game_run(const game_run&) = delete;
  game_run& operator=(const game_run&) = delete;

  main& g() const { return *start_up->controller(); }
  brevanox::arena* board() const { return qobject_cast<brevanox::arena*>(g().arena.data()); }

  void frame(double dt = FRAME) {
    loop.advance(dt);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void frames(int n, double dt = FRAME) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
  // Fixed frames until `done` holds, at most `limit` of them; the window
  // takes its events (and draws) once every `batch` frames.
  bool until(const std::function<bool()>& done, int limit, int batch = 1) {
    for (int i = 0; i < limit && !done(); i += batch) {
      for (int k = 1; k < batch; ++k) loop.advance(FRAME);
      frame();
    }
    return done();
  }
  QQuickItem* find(const QString& name) const {
    QQuickItem* ui = g().ui();
    return ui ? ui->findChild<QQuickItem*>(name) : nullptr;
  }
  QString text(const QString& name) const {
    QQuickItem* item = find(name);
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
  }
  bool enabled(const QString& name) const {
    QQuickItem* item = find(name);
    return item && item->isVisible() && item->isEnabled();
  }
  void click_at(QPointF point) {
    QTest::mouseClick(&window, Qt::LeftButton, {}, point.toPoint());
    frames(2);
  }
  // A click where the player sees the control; a pane first scrolls it into view.
  void press(const QString& name) {
    QQuickItem* item = find(name);
    ASSERT_NE(item, nullptr) << name.toStdString() << " on " << g().screen.toStdString();
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem())
      if (up->metaObject()->indexOfMethod("reveal(QVariant)") >= 0)
        QMetaObject::invokeMethod(up, "reveal", Q_ARG(QVariant, QVariant::fromValue<QObject*>(item)));
    frame();
    ASSERT_TRUE(item->isVisible() && item->isEnabled()) << name.toStdString() << " on " << g().screen.toStdString();
    click_at(test::ui_host::window_rect(item).center());
  }
  // Opens a drop-down by a click and clicks its row that reads `row`.
  void choose(const QString& name, const QString& row) {
    press(name);
    QTest::qWait(400);  // the list's opening transition runs on the wall clock
    frames(3);
    QQuickItem* target = nullptr;
    std::string seen;  // the rows found, for the failure message
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (target) return;
      if (item->property("highlighted").isValid() && item->property("text").isValid()) {
        seen += std::string(item->metaObject()->className()) + (item->isVisible() ? "+" : "-") + "[";
        for (QQuickItem* child : item->childItems()) {
          seen += child->property("text").toString().toStdString() + ",";
          if (item->isVisible() && child->property("text").toString() == row) target = item;
        }
        seen += "] ";
      }
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(window.contentItem());
    ASSERT_NE(target, nullptr) << row.toStdString() << " among " << seen;
    click_at(test::ui_host::window_rect(target).center());
    frames(10);
  }
  // The shown item whose text is exactly `text`.
  QQuickItem* labelled(const QString& text) const {
    for (QQuickItem* item : g().ui()->findChildren<QQuickItem*>())
      if (item->isVisible() && item->property("text").toString() == text) return item;
    return nullptr;
  }
  // Closing the window as the player does.
  void close() {
    QCloseEvent event;
    QCoreApplication::sendEvent(&window, &event);
  }
};

// The ink boxes of a line: lit columns of `image` in `area`, from light_runs.
struct ink_line {
  std::vector<std::pair<int, int>> runs;
  int left() const { return runs.empty() ? 0 : runs.front().first; }
  int right() const { return runs.empty() ? 0 : runs.back().second; }
  bool lit(int x, int slack) const {
    for (const auto& [a, b] : runs)
      if (x >= a - slack && x <= b + slack) return true;
    return false;
  }
};

// `text` laid out by QTextLayout, direction from the text, light on dark in
// an image of `size` window pixels; `scale` is window pixels per design unit.
QImage laid_out(const QString& text, const QFont& font, QSizeF design, double scale, Qt::Alignment align) {
  QImage image((design * scale).toSize(), QImage::Format_RGB32);
  image.fill(Qt::black);
  QTextLayout layout(text, font);
  QTextOption option(align);
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(design.width());
    line.setPosition({0, y});
    y += line.height();
  }
  layout.endLayout();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  painter.setPen(Qt::white);
  layout.draw(&painter, {0, (design.height() - y) / 2});
  return image;
}

// The text's ink as light on dark: each pixel's share of the way from the
// backdrop (the median colour, as text covers little of its box) to the
// label's colour; pixels of another hue (art behind the text) count as none.
QImage as_ink(const QImage& crop, const QColor& colour) {
  std::vector<int> channel[3];
  for (int y = 0; y < crop.height(); ++y)
    for (int x = 0; x < crop.width(); ++x) {
      const QColor c = crop.pixelColor(x, y);
      channel[0].push_back(c.red());
      channel[1].push_back(c.green());
      channel[2].push_back(c.blue());
    }
  double back[3] = {0, 0, 0};
  for (int k = 0; k < 3 && !channel[k].empty(); ++k) {
    auto middle = channel[k].begin() + static_cast<std::ptrdiff_t>(channel[k].size() / 2);
    std::nth_element(channel[k].begin(), middle, channel[k].end());
    back[k] = *middle;
  }
  const double ink[3] = {colour.red() - back[0], colour.green() - back[1], colour.blue() - back[2]};
  const double reach = ink[0] * ink[0] + ink[1] * ink[1] + ink[2] * ink[2];
  QImage out(crop.size(), QImage::Format_RGB32);
  out.fill(Qt::black);
  if (reach < 900) return out;  // the text would not stand 30 levels off its backdrop
  for (int y = 0; y < crop.height(); ++y)
    for (int x = 0; x < crop.width(); ++x) {
      const QColor c = crop.pixelColor(x, y);
      const double d[3] = {c.red() - back[0], c.green() - back[1], c.blue() - back[2]};
      double t = std::clamp((d[0] * ink[0] + d[1] * ink[1] + d[2] * ink[2]) / reach, 0.0, 1.0);
      // Off the line from the backdrop to the text colour: not the text.
      const double along[3] = {back[0] + t * ink[0], back[1] + t * ink[1], back[2] + t * ink[2]};
      const double off = std::max({std::abs(c.red() - along[0]), std::abs(c.green() - along[1]),
                                   std::abs(c.blue() - along[2])});
      if (off > 60) t = 0;
      const int v = static_cast<int>(t * 255);
      out.setPixelColor(x, y, QColor(v, v, v));
    }
  return out;
}

// Share of lit columns where `frame` and `model` (shifted by `offset`) agree, one column of slack.
double agreement(const ink_line& frame, const ink_line& model, int offset) {
  int both = 0, any = 0;
  const int from = std::min(frame.left(), model.left() + offset), to = std::max(frame.right(), model.right() + offset);
  for (int x = from; x <= to; ++x) {
    const bool f = frame.lit(x, 0), m = model.lit(x - offset, 0);
    if (!f && !m) continue;
    ++any;
    if ((f && model.lit(x - offset, 1)) || (m && frame.lit(x, 1))) ++both;
  }
  return any ? static_cast<double>(both) / any : 0.0;
}

double best_agreement(const ink_line& frame, const ink_line& model) {
  double best = 0.0;
  const int base = frame.left() - model.left();
  for (int d = -4; d <= 4; ++d) best = std::max(best, agreement(frame, model, base + d));
  return best;
}

// A one-line Arabic label of two words or more, drawn right to left: its ink
// box matches Qt's layout of the text, the grabbed columns follow that layout
// better than the words put left to right, and the first word's ink lies
// right of the last word's.
void expect_right_to_left(const QImage& shot, QQuickItem* label, const std::string& where) {
  ASSERT_NE(label, nullptr) << where;
  const QString text = label->property("text").toString();
  const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  ASSERT_GE(words.size(), 2) << where << ": " << text.toStdString();
  const QRectF rect = test::ui_host::window_rect(label);
  const double scale = rect.width() / label->width();
  const QFont font = label->property("font").value<QFont>();
  const int h = label->property("horizontalAlignment").toInt();
  const Qt::Alignment align = h == 1 ? Qt::AlignLeft : h == 2 ? Qt::AlignRight : Qt::AlignHCenter;
  // Inset a little: a panel's border may run along the label's edges.
  constexpr int INSET = 2;
  const QRect area = rect.toAlignedRect().adjusted(INSET, INSET, -INSET, -INSET).intersected(shot.rect());
  const QImage seen = as_ink(shot.copy(area), label->property("color").value<QColor>());
  const QImage model = laid_out(text, font, label->size(), scale, align);
  QStringList reversed = words;
  std::reverse(reversed.begin(), reversed.end());
  const QImage swapped = laid_out(reversed.join(QLatin1Char(' ')), font, label->size(), scale, align);

  const ink_line f{test::light_runs(seen, seen.rect())};
  const ink_line m{test::light_runs(model, model.rect())};
  const ink_line s{test::light_runs(swapped, swapped.rect())};
  ASSERT_FALSE(f.runs.empty()) << where << ": no ink under " << text.toStdString();
  const int width = f.right() - f.left(), expected = m.right() - m.left();
  EXPECT_NEAR(width, expected, std::max(8.0, expected * 0.1)) << where << ": " << text.toStdString();
  EXPECT_NEAR(f.left() + INSET, m.left(), std::max(8.0, expected * 0.1)) << where << ": " << text.toStdString();
  const double straight = best_agreement(f, m), mirrored = best_agreement(f, s);
  EXPECT_GT(straight, 0.8) << where << ": " << text.toStdString();
  EXPECT_GT(straight, mirrored) << where << ": " << text.toStdString();

  // Where the layout puts the first and the last word, and the ink there.
  QTextLayout layout(text, font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1e6);
  layout.endLayout();
  const int first_end = static_cast<int>(words.front().size());
  const int last_start = static_cast<int>(text.lastIndexOf(words.back()));
  const double a = line.cursorToX(0), b = line.cursorToX(first_end);
  const double c = line.cursorToX(last_start), d = line.cursorToX(static_cast<int>(text.size()));
  const double first_mid = (a + b) / 2, last_mid = (c + d) / 2;
  EXPECT_GT(first_mid, last_mid) << where << ": " << text.toStdString();
  // The ink of the first word in the frame: the lit share of its columns.
  const double start = line.naturalTextWidth();
  auto lit_share = [&](double x0, double x1) {
    const int from = f.right() - static_cast<int>((start - std::min(x0, x1)) * scale);
    const int to = f.right() - static_cast<int>((start - std::max(x0, x1)) * scale);
    int lit = 0;
    for (int x = from; x <= to; ++x) lit += f.lit(x, 1) ? 1 : 0;
    return to > from ? static_cast<double>(lit) / (to - from + 1) : 0.0;
  };
  EXPECT_GT(lit_share(a, b), 0.4) << where << ": the first word's ink, " << text.toStdString();
  EXPECT_GT(lit_share(c, d), 0.4) << where << ": the last word's ink, " << text.toStdString();
}

// Grabs the window as playthrough_<name>.png and checks that the given
// labels read right to left.
void screenshot(game_run& run, const std::string& name, const std::vector<QQuickItem*>& labels) {
  SCOPED_TRACE(name);
  run.window.update();
  run.frames(2);
  const QImage shot = run.window.grabWindow();
  shot.save(QString::fromStdString((test::frames_dir() / ("playthrough_" + name + ".png")).string()));
  EXPECT_EQ(shot.size(), WINDOW);
  EXPECT_GE(labels.size(), 2u);
  for (QQuickItem* label : labels) expect_right_to_left(shot, label, name);
}

class Playthrough : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::has_gl_display()) GTEST_SKIP() << "the board needs a GL display (xvfb-run)";
    timer_.start();
  }
  void TearDown() override {
    std::printf("[ playthrough ] %s: %.1f s\n", ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                static_cast<double>(timer_.elapsed()) / 1000.0);
  }
  std::filesystem::path save() const { return data.path() / main::SAVE_FILE; }
  testing_support::temp_folder data;
  QElapsedTimer timer_;
};

// Frames a battle may take at double speed: a 45 s round and its end.
constexpr int BATTLE_FRAMES = 60 * 60;

// The battle of a round: paused and resumed once, sped up, fought to its end.
void fight(game_run& run, bool shots) {
  main& game = run.g();
  ASSERT_EQ(game.screen, "battle");
  brevanox::arena* board = run.board();
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(board->sim);
  run.frames(5);
  EXPECT_TRUE(board->playing);
  run.press("Pause");
  EXPECT_FALSE(board->playing);
  EXPECT_TRUE(run.text("BattleClock").endsWith(QStringLiteral("متوقف مؤقتًا"))) << run.text("BattleClock").toStdString();
  const int tick = board->sim->tick();
  run.frames(30);
  EXPECT_EQ(board->sim->tick(), tick) << "a paused battle stands still";
  if (shots)
    screenshot(run, "battle",
               {run.find("BattleLegend"), run.labelled("اسحب لتحريك الخريطة • إصبعان للتكبير • القتال تلقائي")});
  run.press("Pause");
  EXPECT_TRUE(board->playing);
  run.press("Speed");
  EXPECT_EQ(run.text("Speed"), "سرعة ×2");
  EXPECT_DOUBLE_EQ(board->speed, 2.0);
  ASSERT_TRUE(run.until([&] { return game.screen != QLatin1String("battle"); }, BATTLE_FRAMES, 12));
  EXPECT_GT(board->sim->tick(), tick);
}

// The round result: the presentation and its cinematic, the round report
// opened and closed, then on.
// The screenshots a playthrough still owes: those of the screens of a round,
// and the cinematic's, taken at the first one shown.
struct owed {
  bool screens = false;
  bool cinematic = false;
};

// The cinematic over a result, while it shows.
QQuickItem* cinematic(const game_run& run) {
  QQuickItem* c = run.find("ResultCinematic");
  return c && c->isVisible() ? c : nullptr;
}

// Waits out the cinematic over a result, grabbing it first when owed.
void watch_cinematic(game_run& run, owed& shots) {
  if (shots.cinematic && cinematic(run)) {
    ASSERT_TRUE(run.until([&] { return cinematic(run) && cinematic(run)->opacity() >= 0.99; }, 120));
    screenshot(run, "cinematic", {run.find("CinematicHeading"), run.find("CinematicSubtitle")});
    shots.cinematic = false;
  }
  ASSERT_TRUE(run.until([&] { return cinematic(run) == nullptr; }, 60 * 10, 6));
}

void round_result(game_run& run, owed& shots) {
  main& game = run.g();
  ASSERT_EQ(game.screen, "round_result");
  ASSERT_TRUE(run.until([&] { return run.find("Continue") != nullptr; }, 60 * 20, 6));
  watch_cinematic(run, shots);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  if (shots.screens) screenshot(run, "round_result", {run.labelled("نهاية الجولة"), run.labelled("دخل الجولة")});
  run.press("RoundReportButton");
  ASSERT_NE(run.find("RoundReport"), nullptr);
  EXPECT_EQ(run.text("ReportHeading0").isEmpty(), false);
  run.press("CloseReport");
  run.frames(2);
  EXPECT_EQ(run.find("RoundReport"), nullptr);
  run.press("Continue");
}

// The ranked draft of one round: each of the three picks buys the first
// card it can afford, or is skipped.
void draft_round(game_run& run) {
  for (int pick = 1; pick <= 3 && run.g().screen == QLatin1String("draft"); ++pick) {
    EXPECT_EQ(run.text("DraftRules"), QStringLiteral("اختيار %1 من 3").arg(pick));
    bool bought = false;
    for (int card = 0; card < 8 && !bought && run.find(QStringLiteral("Pick%1").arg(card)); ++card) {
      run.press(QStringLiteral("Pick%1").arg(card));
      if (run.enabled("ConfirmPurchase")) {
        run.press("ConfirmPurchase");
        bought = true;
      }
    }
    if (!bought) run.press("SkipChoice");
  }
}

// The open shop of one seat: the first card it can pay for is bought, then buying ends.
void shop_round(game_run& run) {
  ASSERT_EQ(run.g().screen, "draft");
  for (int card = 0; card < 40 && run.find(QStringLiteral("Pick%1").arg(card)); ++card) {
    if (!run.enabled(QStringLiteral("Pick%1").arg(card))) continue;
    run.press(QStringLiteral("Pick%1").arg(card));
    break;
  }
  run.press("FinishBuying");
  EXPECT_EQ(run.g().screen, "formation");
}

// The rest of a seat's formation: every new group placed automatically, then confirmed.
void auto_formation(game_run& run) {
  ASSERT_EQ(run.g().screen, "formation");
  run.press("AutoPlace");
  run.press("Confirm");
}

// A local match played on from wherever it stands to its result.
void play_local_to_the_end(game_run& run) {
  main& game = run.g();
  for (int step = 0; step < 200 && game.screen != QLatin1String("match_result"); ++step) {
    const QString at = game.screen;
    if (at == QLatin1String("round_handoff")) {
      run.press("RoundReady");
    } else if (at == QLatin1String("handoff")) {
      run.press("HandoffReady");
    } else if (at == QLatin1String("draft")) {
      shop_round(run);
    } else if (at == QLatin1String("formation")) {
      auto_formation(run);
    } else if (at == QLatin1String("battle")) {
      fight(run, false);
    } else if (at == QLatin1String("round_result")) {
      owed none;
      round_result(run, none);
    } else {
      FAIL() << "unexpected screen " << at.toStdString();
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST_F(Playthrough, TrainingMatchAgainstTheComputer) {
  game_run run(data.path());
  ASSERT_TRUE(run.shown);
  main& game = run.g();
  ASSERT_EQ(game.screen, "home");
  EXPECT_EQ(run.find("Resume"), nullptr);
  ASSERT_TRUE(game.profile);
  const std::int64_t xp = game.profile->xp;
  screenshot(run, "home", {run.labelled("خطّط جيشك. احسم المعركة."), run.labelled("عن اللعبة")});

  run.press("Training");
  ASSERT_EQ(game.screen, "shop_modes");
  run.press("ModeRanked");
  EXPECT_EQ(run.text("ConfirmMode"), "متابعة · تنافسي");
  screenshot(run, "wizard", {run.labelled("اختر أسلوب اللعب"), run.labelled("جهّز خطتك قبل المعركة")});
  run.press("ConfirmMode");
  ASSERT_EQ(game.screen, "match_formats");
  run.choose("ComputerDuration", "٤٥ ثانية");
  EXPECT_EQ(run.find("ComputerDuration")->property("currentText").toString(), "٤٥ ثانية");
  EXPECT_EQ(game.computer_round_seconds, 45);
  run.press("ConfirmFormat");
  ASSERT_EQ(game.screen, "battlefields");
  run.press("ConfirmMap");
  ASSERT_EQ(game.screen, "faction");
  screenshot(run, "faction", {run.labelled("اختيارك ثابت حتى نهاية المباراة"), run.labelled("الفوز بالاختيار والتوزيع")});
  run.press("ConfirmFaction");
  ASSERT_EQ(game.screen, "draft");
  ASSERT_TRUE(game.match_state);
  EXPECT_EQ(game.match_state->state().round_seconds, 45);
  EXPECT_EQ(game.match_state->state().rules, "ranked");

  owed shots{true, true};
  for (int round = 1; round <= 12 && game.screen != QLatin1String("match_result"); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    shots.screens = round == 1;
    ASSERT_EQ(game.screen, "draft");
    if (shots.screens) screenshot(run, "buying", {run.find("DraftTitle"), run.labelled("اسحب الكروت لعرض كل الخيارات")});
    draft_round(run);
    ASSERT_EQ(game.screen, "formation");
    run.press("AutoPlace");
    if (shots.screens)
      screenshot(run, "formation", {run.find("FieldTitle"), run.find("AllPlaced")});
    EXPECT_EQ(run.text("Confirm"), "ابدأ المعركة");
    run.press("Confirm");
    fight(run, shots.screens);
    ASSERT_FALSE(HasFatalFailure());
    round_result(run, shots);
    ASSERT_FALSE(HasFatalFailure());
    // Credited once, when the match ends.
    if (game.screen != QLatin1String("match_result")) {
      EXPECT_EQ(game.profile->xp, xp);
    }
  }
  ASSERT_EQ(game.screen, "match_result");
  ASSERT_TRUE(run.until([&] { return run.find("BackToHome") != nullptr; }, 60 * 20, 6));
  watch_cinematic(run, shots);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(shots.cinematic) << "no result was presented by its cinematic";
  screenshot(run, "match_result", {run.labelled("نهاية المباراة"), run.labelled("مكافأة التدمير")});
  const std::int64_t gained = game.profile->xp - xp;
  EXPECT_TRUE(gained == 20 || gained == 30) << gained;
  run.press("BackToHome");
  ASSERT_EQ(game.screen, "home");

  // The finished match stays offered, and opens on its result without a second credit.
  ASSERT_NE(run.find("Resume"), nullptr);
  run.press("Resume");
  EXPECT_EQ(game.screen, "match_result");
  EXPECT_EQ(game.profile->xp, xp + gained);
  const auto saved = save_game::read(save(), game.maps);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->session.state().phase, "complete");
}

TEST_F(Playthrough, BrokenSaveGivesNoResumeAndTheNewMatchReplacesIt) {
  const std::string broken = "{\"version\": 2, \"session\": {\"phase\": \"dra";
  testing_support::write_plain(save(), broken);
  game_run run(data.path());
  ASSERT_TRUE(run.shown);
  main& game = run.g();
  EXPECT_EQ(game.save_path, save());
  EXPECT_EQ(game.screen, "home");
  EXPECT_EQ(run.find("Resume"), nullptr);
  EXPECT_EQ(testing_support::read_plain(save()), broken);
  run.press("Training");
  EXPECT_EQ(game.dialog_named("ReplaceSave"), nullptr);
  ASSERT_EQ(game.screen, "shop_modes");
  run.press("ConfirmMode");
  run.press("ConfirmFormat");
  run.press("ConfirmMap");
  ASSERT_EQ(game.screen, "faction");
  // The new match's first save point took the broken file's place.
  const auto saved = save_game::read(save(), game.maps);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->session, *game.match_state);
  EXPECT_EQ(saved->mode, "training");
}

// The second half of the hot-seat duel: the game started again on the
// folder the first half closed.
void resume_local_duel(const std::filesystem::path& folder) {
  game_run run(folder);
  ASSERT_TRUE(run.shown);
  main& game = run.g();
  EXPECT_EQ(run.text("Resume"), "▶  متابعة المباراة · الجولة 2");
  run.press("Resume");
  ASSERT_EQ(game.screen, "resume_handoff");
  EXPECT_EQ(run.text("ResumeSeat"), "متابعة اللاعب 1");
  run.press("ResumeReady");
  EXPECT_EQ(game.screen, "formation");
  play_local_to_the_end(run);
  ASSERT_EQ(game.screen, "match_result");
  EXPECT_EQ(game.match_state->state().phase, "complete");
}

constexpr const char* RESUME_FOLDER = "BREVANOX_TEST_RESUME_FOLDER";

TEST_F(Playthrough, LocalHotSeatDuelResumedAfterTheWindowCloses) {
  if (const char* folder = std::getenv(RESUME_FOLDER)) {
    resume_local_duel(folder);
    return;
  }
  {
    game_run run(data.path());
    ASSERT_TRUE(run.shown);
    main& game = run.g();
    run.press("Local");
    ASSERT_EQ(game.screen, "shop_modes");
    EXPECT_EQ(run.text("ConfirmMode"), "متابعة · ستاندرد");
    run.press("ConfirmMode");
    EXPECT_EQ(run.text("LocalDuration"), "45 ثانية");
    run.press("ConfirmFormat");
    run.press("ConfirmMap");
    ASSERT_EQ(game.screen, "faction");
    EXPECT_EQ(game.mode, "local");
    run.press("ConfirmFaction");
    ASSERT_EQ(game.screen, "faction");
    EXPECT_EQ(game.match_state->state().seat, 1);
    run.press("FactionForge");
    EXPECT_EQ(run.text("ConfirmFaction"), "تأكيد · " + QString::fromStdString(roster::faction_name("Forge")));
    run.press("ConfirmFaction");
    ASSERT_EQ(game.screen, "round_handoff");
    EXPECT_EQ(run.text("HandoffSeat"), "01");
    EXPECT_EQ(game.match_state->state().factions, (std::vector<std::string>{"Aegis", "Forge"}));
    run.press("RoundReady");
    ASSERT_EQ(game.screen, "draft");
    EXPECT_EQ(game.match_state->state().rules, "open");

    // Seat 0: one purchase, a tap on a cell, one drag, confirmed.
    shop_round(run);
    ASSERT_EQ(game.screen, "formation");
    // A cell the camera shows, and another one the group is dragged to.
    std::vector<int> shown_cells;
    for (int cell = 0; cell < game.match_state->placement_count(); ++cell)
      if (QQuickItem* button = run.find(QStringLiteral("Cell%1").arg(cell)); button && button->isVisible())
        shown_cells.push_back(cell);
    ASSERT_GE(shown_cells.size(), 2u);
    const int tapped = shown_cells.front(), dragged = shown_cells[shown_cells.size() / 2];
    run.press(QStringLiteral("Cell%1").arg(tapped));
    const auto& army = game.match_state->state().armies[0];
    ASSERT_FALSE(army.empty());
    EXPECT_EQ(army[0].cell, tapped);
    {
      // The screen is rebuilt after each change: the board of now.
      brevanox::arena* board = run.board();
      ASSERT_NE(board, nullptr);
      ASSERT_TRUE(board->stage);
      const QRectF r = test::ui_host::window_rect(board);
      const double k = r.width() / board->width();
      auto at = [&](Vec2 p) { return QPointF(r.x() + p.x * k, r.y() + p.y * k).toPoint(); };
      const QPoint from = at(board->stage->project(board->stage->placement_point(tapped)));
      const ViewRect cell = board->stage->cell_rect(dragged);
      const QPoint to = at({cell.x + cell.width / 2, cell.y + cell.height / 2});
      QTest::qWait(600);  // past the board's guard after the tap
      QTest::mousePress(&run.window, Qt::LeftButton, {}, from);
      QTest::mouseMove(&run.window, from + QPoint(20, 0));
      QTest::mouseMove(&run.window, to);
      QTest::mouseRelease(&run.window, Qt::LeftButton, {}, to);
      run.frames(3);
    }
    EXPECT_EQ(game.match_state->state().armies[0][0].cell, dragged);
    EXPECT_EQ(run.text("Confirm"), "تأكيد التشكيلة");
    run.press("Confirm");
    ASSERT_EQ(game.screen, "handoff");
    EXPECT_EQ(run.text("HandoffSeat"), "02");
    run.press("HandoffReady");

    // Seat 1, then the battle and its result.
    shop_round(run);
    ASSERT_EQ(game.screen, "formation");
    run.press("AutoPlace");
    EXPECT_EQ(run.text("Confirm"), "ابدأ المعركة");
    run.press("Confirm");
    fight(run, false);
    ASSERT_FALSE(HasFatalFailure());
    owed none;
    round_result(run, none);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(game.screen, "round_handoff");

    // The middle of round 2: seat 0 has bought; the window closes.
    run.press("RoundReady");
    shop_round(run);
    ASSERT_EQ(game.screen, "formation");
    EXPECT_EQ(game.match_state->state().round_number, 2);
    std::filesystem::remove(save());
    run.close();
    EXPECT_EQ(run.quits, 1);
    const auto saved = save_game::read(save(), game.maps);
    ASSERT_TRUE(saved) << "the close wrote the save";
    EXPECT_EQ(saved->session, *game.match_state);
    EXPECT_EQ(saved->mode, "local");
  }

  // The game starts again as a process of its own, as it does for a player.
  // A second Quick 3D window in one process is nothing the game ever makes,
  // and Qt 6.4 now and then crashes drawing one.
  QProcess again;
  again.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(RESUME_FOLDER), QString::fromStdString(data.path().string()));
  again.setProcessEnvironment(environment);
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  again.start(QCoreApplication::applicationFilePath(),
              {QString::fromStdString("--gtest_filter=Playthrough." + name)});
  ASSERT_TRUE(again.waitForFinished(10 * 60 * 1000)) << "the resumed game did not end";
  const std::string printed = again.readAll().toStdString();
  EXPECT_EQ(again.exitStatus(), QProcess::NormalExit) << printed;
  EXPECT_EQ(again.exitCode(), 0) << printed;
  EXPECT_NE(printed.find("[  PASSED  ] 1 test"), std::string::npos) << printed;
}

}  // namespace
}  // namespace brevanox
