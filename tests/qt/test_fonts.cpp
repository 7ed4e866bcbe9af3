// The packaged sign fonts draw the battle view's signs themselves: the
// veteran star and the times sign, each in its own packaged family.
#include "platform/qt/fonts.h"
#include "support_app.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRawFont>

namespace brevanox {
namespace {

int inked(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
  }
  return n;
}

TEST(Fonts, ThePackagedSignFontsDrawTheStarAndTheTimesSign) {
  test::ui_host host;  // the application and the package
  const QStringList families = fonts::load_signs();
  ASSERT_EQ(families.size(), 2);
  EXPECT_EQ(fonts::load_signs(), families);  // loaded once
  struct row {
    QString family;
    QChar sign;
  };
  for (const row& r : {row{families[0], QChar(0x2605)}, row{families[1], QChar(0x00d7)}}) {
    QFont font(r.family);
    font.setPixelSize(32);
    // The glyph is the family's own, not a fallback's.
    EXPECT_TRUE(QRawFont::fromFont(font).supportsCharacter(r.sign)) << r.family.toStdString();
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QString(r.sign));
    painter.end();
    EXPECT_GT(inked(image), 20) << r.family.toStdString();
  }
}

}  // namespace
}  // namespace brevanox
