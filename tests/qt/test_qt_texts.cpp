// Qt's own texts and the photo dialog's first folder: the Arabic catalogues
// are installed from Qt's folder and turn the layout right to left, and the
// dialog starts in the pictures folder, else home.
#include "platform/qt/platform_features.h"
#include "platform/qt/qt_translations.h"
#include "support_app.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace brevanox {
namespace {

TEST(QtTexts, PhotoDialogStartsInPicturesThenHome) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const std::filesystem::path base = root.path().toStdString();
  std::filesystem::create_directories(base / "Pictures");
  std::filesystem::create_directories(base / "home");
  struct Case {
    std::filesystem::path pictures, home, expected;
  };
  const Case cases[] = {
      {base / "Pictures", base / "home", base / "Pictures"},
      {base / "missing", base / "home", base / "home"},
      {{}, base / "home", base / "home"},
      {base / "missing", base / "gone", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform_features::picture_start_folder(c.pictures, c.home), c.expected) << c.pictures << " " << c.home;
}

TEST(QtTexts, TheArabicCataloguesComeFromQtsFolderAndTurnTheLayout) {
  test::ui_host host;  // the application
  const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  EXPECT_EQ(qt_translations::install_arabic(*QCoreApplication::instance(), empty.path()), 0);
  EXPECT_EQ(cancel(), "Cancel");
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);

  EXPECT_EQ(qt_translations::install_arabic(*QCoreApplication::instance()),
            static_cast<int>(std::size(qt_translations::CATALOGUES)));
  EXPECT_NE(cancel(), "Cancel");
  EXPECT_TRUE(cancel().front().script() == QChar::Script_Arabic) << cancel().toStdString();
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
}

}  // namespace
}  // namespace brevanox
