#pragma once
// The buying screen under the "ranked" rules: the four cards dealt for the
// seat's pick in a horizontal carousel, a footer with the selected card's
// total and quantity picker, a confirm button, a tray of the seat's latest
// groups and a button that skips the pick and keeps the money.
#include "shell/buying/shop_ui.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace brevanox {

class main;

class draft_ui : public buying_page {
  Q_OBJECT

 public:
  static constexpr double CARD_STEP = 234;
  static constexpr double CARD_WIDTH = 222;
  static constexpr double CARD_HEIGHT = 374;
  static constexpr double NAME_WIDTH = 202;
  static constexpr double NAME_HEIGHT = 64;
  static constexpr int NAME_SIZE = 23;
  static constexpr int SMALLEST_NAME_SIZE = 17;

  struct Item {
    std::string id;
    int quantity = 1;
    int max = 0;
    QPointer<QQuickItem> card;
    QPointer<QQuickItem> marker;
  };

  explicit draft_ui(QObject* parent = nullptr) : buying_page(parent) {}

  // The controller outlives the page, which goes with its screen.
  main* game = nullptr;
  std::vector<Item> items;
  int selected = -1;
  QPointer<QQuickItem> confirm, minus, plus, maximum;
  QPointer<QQuickItem> selected_name, selected_price, quantity;
  nlohmann::json choice_key;
  QPointer<QQuickItem> carousel;
  QPointer<QQuickItem> strip;

  // The type size of a card's name: 23, one smaller at a time while the
  // name wrapped into 202 units stands taller than 64, never below 17.
  static int name_size(const QString& name);

  void build(main& owner);
  void card(int index, const std::string& id);
  void select(int index, bool play_sound = true);
  void change_quantity(int change);
  void set_quantity(int value);
  void confirm_purchase();
  void refresh();
  // Marks a control as anchored to the bottom and gives it back.
  static QQuickItem* footer(QQuickItem* node);
  // Whether this page is still the controller's buying page.
  bool current() const;
  PageSnapshot snapshot() const override;
  // Takes effect at once.
  void restore(const PageSnapshot& previous) override;

 private:
  void _tray(main& owner);
};

}  // namespace brevanox
