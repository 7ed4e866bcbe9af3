#pragma once
// The emote overlay over the online match screens: a toggle that opens a
// picker of the 24 emotes in pages of nine, a switch that mutes the other
// players' emotes, a status line, and a stack of at most three bubbles. It
// lets pointer input through wherever it draws nothing.
#include "online/emote_bubble.h"
#include "shell/controller/online_hooks.h"

#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace brevanox {

class main;

// Sends one emote of the catalogue through the room; false when it was not
// sent (too soon after the last one, or no connected room).
using emote_sender = std::function<bool(std::string_view id)>;

class social_hud : public QQuickItem, public social_hud_link {
  Q_OBJECT

 public:
  static inline const QStringList SCREENS = {"online_wait", "faction", "draft", "formation",
                                             "battle",      "round_result", "match_result"};
  static constexpr int PAGE_SIZE = 9;
  static inline const QSizeF PANEL_SIZE{356.0, 446.0};
  // The style's cyan: the picker title and the page number.
  static inline const QColor GOLD{0x00, 0xe4, 0xef};
  static inline const QColor CYAN = GOLD;
  static constexpr int MAX_BUBBLES = 3;
  static constexpr double BUBBLE_STEP = 135.0;
  // From this width the bubbles leave room for the open picker on the left.
  static constexpr double WIDE = 708.0;

  static inline const QString READY = QStringLiteral("تفاعل واحد كل ٣ ثوانٍ");
  static inline const QString SEND_FAILED = QStringLiteral("تعذّر الإرسال؛ انتظر ٣ ثوانٍ وحاول مجددًا");
  static inline const QString NOW_MUTED = QStringLiteral("تفاعلات الآخرين مكتومة");
  static inline const QString NOW_SHOWN = QStringLiteral("تفاعلات الآخرين ظاهرة");
  static inline const QString MUTE_FAILED = QStringLiteral("تعذّر حفظ إعداد الكتم؛ حاول مجددًا");
  static inline const QString MUTE = QStringLiteral("كتم تفاعلات الآخرين");
  static inline const QString UNMUTE = QStringLiteral("إظهار تفاعلات الآخرين");

  social_hud(QQuickItem* parent, emote_sender send);
  ~social_hud() override;

  // social_hud_link
  void setup(main& game) override;
  // Also called by name from the layout pass.
  Q_INVOKABLE void arrange() override;
  void receive(const nlohmann::json& event, int local_seat) override;

  bool available() const;
  void toggle();
  void close_picker();
  void set_page(int page);
  // Sends a catalogue emote; the picker closes when it went out.
  void send(const QString& id);
  void switch_mute();

  bool picker_open() const;
  int page() const { return _page; }
  static int page_count() { return (static_cast<int>(emote_catalog::IDS.size()) + PAGE_SIZE - 1) / PAGE_SIZE; }
  // The bubbles shown, oldest first.
  std::vector<emote_bubble*> bubbles() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _build();
  void _frame();
  void _update_mute();
  void _arrange_bubbles();
  void _drop(emote_bubble* bubble);
  void _set_status(const QString& text);
  int _own_seat() const;

  // Null once the controller is gone: the window outlives it and keeps this
  // overlay, and its key filter, a moment longer.
  main* game = nullptr;
  emote_sender send_;
  QPointer<QQuickItem> _toggle;
  QPointer<QQuickItem> _picker;
  QPointer<QQuickItem> _outside;
  QPointer<QQuickItem> _bubbles;
  QPointer<QQuickItem> _mute;
  QPointer<QQuickItem> _status;
  QPointer<QQuickItem> _page_label;
  QPointer<QQuickItem> _previous;
  QPointer<QQuickItem> _next;
  std::vector<QPointer<QQuickItem>> _emote_buttons;  // catalogue order
  std::vector<QPointer<emote_bubble>> _stack;         // oldest first
  int _local_side = -1;
  bool _muted_snapshot = false;
  int _page = 0;
  std::uint64_t _ticker = 0;
};

// A new overlay under `parent` for the game controller's create_social_hud;
// `send` reaches the room node's send_emote.
social_hud* make_social_hud(QQuickItem* parent, emote_sender send);

}  // namespace brevanox
