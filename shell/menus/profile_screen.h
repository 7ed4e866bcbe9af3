#pragma once
// The profile screen: the player edits a draft of the name, badge, photo and
// emote muting, and only "حفظ التغييرات" writes it to the profile. Every
// control first checks that the page still belongs to the profile it was
// opened for, so a change of identity can never write into another file.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <array>
#include <filesystem>
#include <string>

namespace brevanox {

class main;

class profile_ui : public QObject {
  Q_OBJECT

 public:
  static inline const QStringList AVATAR_LABELS = {"إيجيس • المشاة", "إيجيس • الحارس", "فورج • المشاة",
                                                   "فورج • الدرع",  "ديون • المناوش",  "ديون • الشبح"};
  static constexpr int MAX_NAME = 24;
  // The account notice while the Epic account is not available.
  static inline const QString ACCOUNT_TITLE = QStringLiteral("حساب Epic والاتصال");
  static inline const QString ACCOUNT_OFF =
      QStringLiteral("تسجيل Epic غير مفعّل في إعدادات هذه النسخة. حدّث اللعبة؛ يمكنك متابعة اللعب بهوية الجهاز.");
  // Shows that notice.
  static void explain_account(main& game);
  static constexpr int NAME_PREVIEW_LARGEST = 32;
  static constexpr int NAME_PREVIEW_SMALLEST = 18;
  static constexpr double NAME_PREVIEW_HEIGHT = 116;
  static inline const QString NOTE_COLOUR = QStringLiteral("#00e4ef");
  static inline const QString ERROR_COLOUR = QStringLiteral("#e99278");

  explicit profile_ui(main& game);

  // Copies the profile into the draft and draws the page.
  void render();
  // The page on the current screen (after the switch to "profile").
  void build();

  void choose_avatar(int index);
  void clear_photo();
  void select_photo();
  void save_changes();
  void cancel();
  void open_account();
  void open_cloud();
  void edit_name(const QString& text);

  bool active() const;
  // The emote switch's pictures, 30 units square drawn at 3 pixels a unit.
  static QImage mute_icon(bool checked);
  // Whether the platform offers a file dialog; every desktop does.
  bool file_dialog_available = true;
  const std::string& draft_photo() const { return _draft_photo; }
  int draft_avatar() const { return _draft_avatar; }

 private:
  void _note(const QString& text, bool error = false);
  void _refresh_pictures();
  void _fit_name_preview();
  void _close_picker();
  void _photo_answer(int request, const QString& encoded, const QString& error);
  void _file_chosen(const QString& path);

  QPointer<main> game_;
  std::string _draft_name;
  int _draft_avatar = 0;
  std::string _draft_photo;
  bool _draft_muted = false;
  std::string _editing_id;
  std::filesystem::path _editing_path;
  QPointer<QQuickItem> _preview;
  QPointer<QQuickItem> _preview_name;
  QPointer<QQuickItem> _status;
  std::array<QPointer<QQuickItem>, 6> _avatar_buttons;
  QPointer<QObject> _dialog;
  int _photo_serial = 0;
  int _photo_request = 0;
  QMetaObject::Connection picker_connection_;
};

}  // namespace brevanox
