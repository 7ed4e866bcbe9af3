#pragma once
// The buying screen of the acting seat for one round. Under the "open" rules
// it shows the faction's whole list as cards in a filtered two-column grid,
// each with a quantity picker and a buy button; under the "ranked" rules it
// hands over to draft_ui. After an accepted purchase the shop's cards take
// the new figures in place (refresh); otherwise the controller rebuilds the
// page, so a page can say what it was showing (snapshot) and a new page
// showing the same thing takes it over (restore).
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace brevanox {

class main;

// What a buying page was showing; in memory only.
struct PageSnapshot {
  nlohmann::json key;  // null: the empty record
  double offset = 0.0;
  std::vector<int> quantities;
  QString focus;  // name of the control with the keyboard focus
  QString category;
  int selected = -1;
};

// The controller's buying page, whichever rules built it.
class buying_page : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  virtual PageSnapshot snapshot() const = 0;
  virtual void restore(const PageSnapshot& previous) = 0;

 protected:
  // Gives the keyboard focus to the enabled button named `name`, if any.
  static void focus_named(main* game, const QString& name);
  // The name of the control under the UI root that has the keyboard focus.
  static QString focused_name(const main* game);
  // The hook for the room's match id, which online play appends to a key.
  static void append_match_id(const main& game, nlohmann::json& key);
};

class shop_ui : public buying_page {
  Q_OBJECT

 public:
  static inline const QStringList CATEGORIES = {QStringLiteral("all"), QStringLiteral("infantry"),
                                                QStringLiteral("vehicle"), QStringLiteral("air")};
  static constexpr double CARD_WIDTH = 322;
  static constexpr double CARD_HEIGHT = 450;
  static constexpr double COLUMN_GAP = 14;
  static constexpr double ROW_GAP = 16;

  struct Filter {
    QString id;
    QPointer<QQuickItem> button;
  };
  struct Item {
    std::string id;
    QPointer<QQuickItem> card;
    int quantity = 1;
    int max = 0;
    QPointer<QQuickItem> price_label, quantity_label, minus, plus, maximum, buy;
  };

  explicit shop_ui(QObject* parent = nullptr) : buying_page(parent) {}

  // The controller outlives the page, which goes with its screen.
  main* game = nullptr;
  std::vector<Item> items;
  QPointer<QQuickItem> scroll;
  nlohmann::json page_key;
  double restore_offset = -1;
  QString category = QStringLiteral("all");
  std::vector<Filter> filters;

  void build(main& owner);
  // After a purchase on this same page: the wallet, the army line, the
  // finish button and every card's limits, prices and states updated on the
  // cards already shown. False (nothing touched) when the page would show
  // something else and must be built anew.
  bool refresh(main& owner);
  PageSnapshot snapshot() const override;
  // Takes over a snapshot of the same page; finishes one frame later.
  void restore(const PageSnapshot& previous) override;
  void filter_category(const QString& kind, bool reset_scroll = true);
  void set_quantity(std::size_t index, int value);
  void refresh_card(std::size_t index);
  // Whether this page is still the controller's buying page.
  bool current() const;

 private:
  void _card(std::size_t index, QQuickItem* grid);
  // What the page shows: seat, round, rules, faction, field and offers.
  static nlohmann::json _key(const main& owner);
  // Whether every placement cell holds a group.
  static bool _army_full(const main& owner);
  // The army line's text and the finish button's state.
  void _show_army(main& owner);
  // Places the shown cards two by two; hidden ones leave no gap.
  void _arrange();
  void _finish_restore(const PageSnapshot& previous);

  QPointer<QQuickItem> grid_;
  QPointer<QQuickItem> army_line_;
  QPointer<QQuickItem> finish_;
  bool army_full_ = false;
};

}  // namespace brevanox
