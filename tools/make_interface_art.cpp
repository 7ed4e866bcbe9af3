// Draws the game's own interface art: the nine-slice frames, the focus ring,
// the dialog close icon and the small icons as hand-written SVG, and the
// reference sheets (home scene, logos, faction heroes), the mode and home
// pictures, the faction logos, the level-up badge strip and the result seals
// as pictures painted with QPainter on a raster image. Each unit's portrait
// is drawn from its own model, under the packaged portrait path and under
// its catalogue row's icon path, with a record of what each one shows.
// Nothing is random beyond a fixed-seed generator and no font is used for
// the package (the wordmark is drawn stroke by stroke), so every run writes
// the same bytes.
//
// usage: make_interface_art <package root> [stamp file] [contact sheet [label font]]
// The contact sheet, every portrait on one labelled page for review, is
// written only when asked for, outside the package.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "rules/catalogue/roster.h"
#include "rules/catalogue/supplied_army30.h"
#include "platform/core/text_hash.h"
#include "tools/image_files.h"
#include "tools/model_art.h"
#include "tools/portrait_art.h"
#include "tools/xorshift_rng.h"

namespace {

namespace fs = std::filesystem;

// Palette of the interface.
constexpr const char* INK = "#020f18";
constexpr const char* SURFACE = "#061d2b";
constexpr const char* LINE = "#78afca";
constexpr const char* CYAN = "#00e4ef";

using brevanox::text_hash32;
using brevanox::tools::rng;
using brevanox::tools::write_bytes;
using brevanox::tools::write_image;

bool write_text(const fs::path& path, const std::string& text) {
  return write_bytes(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

QImage blank(int w, int h, QColor fill = Qt::transparent) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(fill);
  return image;
}

// ---- SVG art -------------------------------------------------------------------
// Frames are 96 units square with an 18-unit border: corners and edges lie
// inside the border, the middle is plain so it stretches cleanly.

std::string frame_svg(std::string_view fill_top, std::string_view fill_bottom, std::string_view stroke,
                      double stroke_width, std::string_view inner, double opacity) {
  std::string s;
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"96\" viewBox=\"0 0 96 96\">\n";
  s += "<defs><linearGradient id=\"f\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">";
  s += "<stop offset=\"0\" stop-color=\"" + std::string(fill_top) + "\"/>";
  s += "<stop offset=\"1\" stop-color=\"" + std::string(fill_bottom) + "\"/>";
  s += "</linearGradient></defs>\n";
  s += "<rect x=\"3\" y=\"3\" width=\"90\" height=\"90\" rx=\"12\" fill=\"url(#f)\" fill-opacity=\"" +
       std::to_string(opacity).substr(0, 4) + "\" stroke=\"" + std::string(stroke) + "\" stroke-width=\"" +
       std::to_string(stroke_width).substr(0, 3) + "\"/>\n";
  s += "<rect x=\"8\" y=\"8\" width=\"80\" height=\"80\" rx=\"8\" fill=\"none\" stroke=\"" + std::string(inner) +
       "\" stroke-opacity=\"0.45\" stroke-width=\"1\"/>\n";
  // Corner ticks: the frames' signature.
  s += "<path d=\"M6 20 V10 Q6 6 10 6 H20 M76 6 H86 Q90 6 90 10 V20 M90 76 V86 Q90 90 86 90 H76 M20 90 H10 Q6 90 6 "
       "86 V76\" fill=\"none\" stroke=\"" +
       std::string(stroke) + "\" stroke-width=\"2.5\" stroke-linecap=\"round\"/>\n";
  s += "</svg>\n";
  return s;
}

std::string focus_svg() {
  std::string s;
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"96\" viewBox=\"0 0 96 96\">\n";
  s += "<rect x=\"2\" y=\"2\" width=\"92\" height=\"92\" rx=\"13\" fill=\"none\" stroke=\"" + std::string(CYAN) +
       "\" stroke-opacity=\"0.35\" stroke-width=\"4\"/>\n";
  s += "<rect x=\"4\" y=\"4\" width=\"88\" height=\"88\" rx=\"11\" fill=\"none\" stroke=\"" + std::string(CYAN) +
       "\" stroke-width=\"2.5\"/>\n";
  s += "</svg>\n";
  return s;
}

std::string icon_svg(std::string_view body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n" +
         std::string(body) + "</svg>\n";
}

std::string close_svg() {
  return icon_svg(std::string("<circle cx=\"32\" cy=\"32\" r=\"27\" fill=\"") + SURFACE + "\" stroke=\"" + LINE +
                  "\" stroke-width=\"3\"/>\n<path d=\"M21 21 L43 43 M43 21 L21 43\" stroke=\"#f5f9fc\" "
                  "stroke-width=\"5\" stroke-linecap=\"round\"/>\n");
}

std::string play_svg() {
  return icon_svg(std::string("<circle cx=\"32\" cy=\"32\" r=\"28\" fill=\"none\" stroke=\"") + CYAN +
                  "\" stroke-width=\"3\"/>\n<path d=\"M26 19 L46 32 L26 45 Z\" fill=\"#f5f9fc\"/>\n");
}

std::string tank_svg() {
  return icon_svg(std::string("<path d=\"M8 40 H56 L52 50 H12 Z\" fill=\"") + LINE +
                  "\"/>\n<rect x=\"16\" y=\"28\" width=\"30\" height=\"12\" rx=\"3\" fill=\"#f5f9fc\"/>\n"
                  "<rect x=\"44\" y=\"31\" width=\"16\" height=\"4\" fill=\"#f5f9fc\"/>\n"
                  "<circle cx=\"18\" cy=\"45\" r=\"3\" fill=\"" +
                  INK + "\"/><circle cx=\"32\" cy=\"45\" r=\"3\" fill=\"" + INK +
                  "\"/><circle cx=\"46\" cy=\"45\" r=\"3\" fill=\"" + INK + "\"/>\n");
}

std::string book_svg() {
  return icon_svg(std::string("<path d=\"M32 16 C24 10 14 10 8 13 V50 C14 47 24 47 32 53 Z\" fill=\"#f5f9fc\"/>\n"
                              "<path d=\"M32 16 C40 10 50 10 56 13 V50 C50 47 40 47 32 53 Z\" fill=\"") +
                  LINE + "\"/>\n<path d=\"M32 16 V53\" stroke=\"" + INK + "\" stroke-width=\"2\"/>\n");
}

std::string info_svg() {
  return icon_svg(std::string("<circle cx=\"32\" cy=\"32\" r=\"28\" fill=\"none\" stroke=\"") + LINE +
                  "\" stroke-width=\"3\"/>\n<circle cx=\"32\" cy=\"19\" r=\"4\" fill=\"#f5f9fc\"/>\n"
                  "<rect x=\"28\" y=\"27\" width=\"8\" height=\"21\" rx=\"3\" fill=\"#f5f9fc\"/>\n");
}

// Wordmark letters on a 4 × 6 grid, as strokes (x, y pairs; a negative x
// lifts the pen).
struct glyph {
  char letter;
  std::vector<std::array<double, 2>> points;
};

const std::vector<glyph>& glyphs() {
  static const std::vector<glyph> table = {
      {'B', {{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}, {-1, 0}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {0, 6}}},
      {'R', {{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}, {-1, 0}, {2, 3}, {4, 6}}},
      {'E', {{4, 0}, {0, 0}, {0, 6}, {4, 6}, {-1, 0}, {0, 3}, {3, 3}}},
      {'V', {{0, 0}, {2, 6}, {4, 0}}},
      {'A', {{0, 6}, {2, 0}, {4, 6}, {-1, 0}, {0.7, 4}, {3.3, 4}}},
      {'N', {{0, 6}, {0, 0}, {4, 6}, {4, 0}}},
      {'O', {{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}},
      {'X', {{0, 0}, {4, 6}, {-1, 0}, {4, 0}, {0, 6}}},
  };
  return table;
}

QPainterPath word_path(std::string_view word, double cell, QPointF origin) {
  QPainterPath path;
  double x = origin.x();
  for (const char c : word) {
    for (const auto& g : glyphs()) {
      if (g.letter != c) continue;
      bool lifted = true;
      for (const auto& p : g.points) {
        if (p[0] < 0) {
          lifted = true;
          continue;
        }
        const QPointF at(x + p[0] * cell, origin.y() + p[1] * cell);
        if (lifted) {
          path.moveTo(at);
        } else {
          path.lineTo(at);
        }
        lifted = false;
      }
    }
    x += 5.6 * cell;
  }
  return path;
}

// "BREVANOX" filling `box`, bright on whatever lies beneath.
void draw_wordmark(QPainter& p, const QRectF& box) {
  constexpr double letters = 8.0;
  const double cell = std::min(box.width() / (letters * 5.6 - 1.6), box.height() / 7.5);
  const double width = cell * (letters * 5.6 - 1.6);
  const QPointF origin(box.center().x() - width / 2, box.center().y() - 3.0 * cell);
  const QPainterPath path = word_path("BREVANOX", cell, origin);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen glow(QColor(0, 228, 239, 70), cell * 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.strokePath(path, glow);
  QLinearGradient fill(origin, origin + QPointF(0, 6 * cell));
  fill.setColorAt(0, QColor(0xf5, 0xf9, 0xfc));
  fill.setColorAt(1, QColor(0x00, 0xe4, 0xef));
  QPen pen(QBrush(fill), cell * 0.95, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.strokePath(path, pen);
  p.restore();
}

std::string logo_svg() {
  const QPainterPath path = word_path("BREVANOX", 10, QPointF(20, 20));
  std::string d;
  for (int i = 0; i < path.elementCount(); ++i) {
    const auto e = path.elementAt(i);
    d += e.isMoveTo() ? "M" : "L";
    d += std::to_string(static_cast<int>(std::lround(e.x))) + " " + std::to_string(static_cast<int>(std::lround(e.y))) +
         " ";
  }
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"480\" height=\"100\" viewBox=\"0 0 480 100\">\n";
  s += "<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#f5f9fc\"/>"
       "<stop offset=\"1\" stop-color=\"#00e4ef\"/></linearGradient></defs>\n";
  s += "<path d=\"" + d + "\" fill=\"none\" stroke=\"#00e4ef\" stroke-opacity=\"0.3\" stroke-width=\"17\" "
       "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n";
  s += "<path d=\"" + d + "\" fill=\"none\" stroke=\"url(#g)\" stroke-width=\"9\" stroke-linecap=\"round\" "
       "stroke-linejoin=\"round\"/>\n";
  s += "</svg>\n";
  return s;
}

std::string seal_svg(bool victory) {
  const std::string ring = victory ? "#00e4ef" : "#c04a4a";
  const std::string fill = victory ? "#0b3a50" : "#3a1418";
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
  s += "<circle cx=\"128\" cy=\"128\" r=\"118\" fill=\"" + fill + "\" stroke=\"" + ring + "\" stroke-width=\"8\"/>\n";
  s += "<circle cx=\"128\" cy=\"128\" r=\"96\" fill=\"none\" stroke=\"" + ring +
       "\" stroke-width=\"3\" stroke-dasharray=\"10 8\"/>\n";
  if (victory) {
    s += "<path d=\"M128 58 L145 108 L198 108 L155 139 L171 190 L128 159 L85 190 L101 139 L58 108 L111 108 Z\" "
         "fill=\"#f5f9fc\"/>\n";
  } else {
    s += "<path d=\"M86 86 L170 170 M170 86 L86 170\" stroke=\"#f5f9fc\" stroke-width=\"22\" "
         "stroke-linecap=\"round\"/>\n";
  }
  s += "</svg>\n";
  return s;
}

std::string shade_svg() {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"256\" viewBox=\"0 0 64 256\">\n"
         "<defs><linearGradient id=\"s\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
         "<stop offset=\"0\" stop-color=\"#020f18\" stop-opacity=\"0\"/>"
         "<stop offset=\"0.6\" stop-color=\"#020f18\" stop-opacity=\"0.55\"/>"
         "<stop offset=\"1\" stop-color=\"#020f18\" stop-opacity=\"0.95\"/>"
         "</linearGradient></defs>\n<rect width=\"64\" height=\"256\" fill=\"url(#s)\"/>\n</svg>\n";
}

// ---- painted pictures ----------------------------------------------------------

struct faction_look {
  std::string_view id;
  QColor main;
  QColor light;
};

const std::array<faction_look, 4> LOOKS = {{
    {"aegis", QColor(0x3c, 0x8c, 0xe0), QColor(0xb8, 0xdc, 0xff)},
    {"forge", QColor(0xe0, 0x7a, 0x2c), QColor(0xff, 0xd0, 0x98)},
    {"dune", QColor(0xd8, 0xb0, 0x60), QColor(0xf6, 0xe6, 0xb8)},
    {"field", QColor(0x8a, 0x96, 0xa0), QColor(0xd6, 0xdc, 0xe0)},
}};

// A dusk sky over layered ridges and a lit battlefield: the game's home scene.
void paint_landscape(QPainter& p, const QRectF& r, std::uint32_t seed, QColor glow) {
  rng random(seed);
  p.save();
  p.setClipRect(r);
  QLinearGradient sky(r.topLeft(), r.bottomLeft());
  sky.setColorAt(0, QColor(0x03, 0x12, 0x22));
  sky.setColorAt(0.55, QColor(0x0c, 0x35, 0x4c));
  sky.setColorAt(1, QColor(0x05, 0x1a, 0x26));
  p.fillRect(r, sky);
  p.setRenderHint(QPainter::Antialiasing);
  // Stars.
  for (int i = 0; i < 90; ++i) {
    const double x = r.left() + random.unit() * r.width();
    const double y = r.top() + random.unit() * r.height() * 0.45;
    const double a = random.range(60, 200);
    p.fillRect(QRectF(x, y, 1.6, 1.6), QColor(220, 240, 255, static_cast<int>(a)));
  }
  QRadialGradient sun(QPointF(r.left() + r.width() * 0.62, r.top() + r.height() * 0.5), r.width() * 0.45);
  sun.setColorAt(0, QColor(glow.red(), glow.green(), glow.blue(), 150));
  sun.setColorAt(1, QColor(glow.red(), glow.green(), glow.blue(), 0));
  p.fillRect(r, sun);
  // Ridges, far to near.
  for (int layer = 0; layer < 4; ++layer) {
    QPolygonF ridge;
    const double base = r.top() + r.height() * (0.45 + 0.1 * layer);
    ridge << QPointF(r.left(), r.bottom());
    const int steps = 14 + layer * 4;
    for (int i = 0; i <= steps; ++i) {
      const double x = r.left() + r.width() * i / steps;
      ridge << QPointF(x, base - random.range(0, r.height() * (0.16 - 0.03 * layer)));
    }
    ridge << QPointF(r.right(), r.bottom());
    const int shade = 0x10 + layer * 6;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(shade / 3, shade + 8, shade + 22));
    p.drawPolygon(ridge);
  }
  // The field: a grid fading into the distance.
  p.setPen(QPen(QColor(0x78, 0xaf, 0xca, 70), 1.2));
  const double horizon = r.top() + r.height() * 0.78;
  for (int i = 0; i <= 16; ++i) {
    const double t = i / 16.0;
    p.drawLine(QPointF(r.center().x() + (t - 0.5) * r.width() * 0.3, horizon),
               QPointF(r.center().x() + (t - 0.5) * r.width() * 2.2, r.bottom()));
  }
  for (int i = 1; i <= 6; ++i) {
    const double y = horizon + (r.bottom() - horizon) * (i * i) / 36.0;
    p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
  }
  p.restore();
}

void paint_tank(QPainter& p, const QRectF& r, QColor body, QColor light) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(light.darker(160), r.width() * 0.02));
  p.setBrush(body.darker(130));
  QPolygonF hull;
  hull << QPointF(r.left(), r.top() + r.height() * 0.55) << QPointF(r.right(), r.top() + r.height() * 0.55)
       << QPointF(r.right() - r.width() * 0.08, r.bottom()) << QPointF(r.left() + r.width() * 0.08, r.bottom());
  p.drawPolygon(hull);
  p.setBrush(body);
  p.drawRoundedRect(QRectF(r.left() + r.width() * 0.22, r.top() + r.height() * 0.28, r.width() * 0.44,
                           r.height() * 0.3),
                    r.width() * 0.05, r.width() * 0.05);
  p.drawRect(QRectF(r.left() + r.width() * 0.62, r.top() + r.height() * 0.36, r.width() * 0.36, r.height() * 0.08));
  p.setBrush(light);
  for (int i = 0; i < 4; ++i) {
    p.drawEllipse(QPointF(r.left() + r.width() * (0.2 + 0.2 * i), r.top() + r.height() * 0.8), r.width() * 0.06,
                  r.width() * 0.06);
  }
  p.restore();
}

void paint_soldier(QPainter& p, const QRectF& r, QColor body, QColor light) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(light.darker(170), r.width() * 0.02));
  // Legs, torso, head with a visor, and a rifle across the chest.
  p.setBrush(body.darker(140));
  p.drawRoundedRect(QRectF(r.left() + r.width() * 0.32, r.top() + r.height() * 0.6, r.width() * 0.14, r.height() * 0.4),
                    4, 4);
  p.drawRoundedRect(QRectF(r.left() + r.width() * 0.54, r.top() + r.height() * 0.6, r.width() * 0.14, r.height() * 0.4),
                    4, 4);
  p.setBrush(body);
  p.drawRoundedRect(QRectF(r.left() + r.width() * 0.24, r.top() + r.height() * 0.26, r.width() * 0.52, r.height() * 0.38),
                    r.width() * 0.08, r.width() * 0.08);
  p.drawEllipse(QRectF(r.left() + r.width() * 0.34, r.top(), r.width() * 0.32, r.height() * 0.26));
  p.setBrush(light);
  p.drawRoundedRect(QRectF(r.left() + r.width() * 0.38, r.top() + r.height() * 0.08, r.width() * 0.24, r.height() * 0.07),
                    3, 3);
  p.setPen(QPen(QColor(0x20, 0x2a, 0x30), r.width() * 0.06, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(r.left() + r.width() * 0.12, r.top() + r.height() * 0.52),
             QPointF(r.left() + r.width() * 0.9, r.top() + r.height() * 0.34));
  p.restore();
}

// Portraits are drawn at this size; the screens crop them to the figure.
constexpr int PORTRAIT_SIZE = 256;
constexpr int PORTRAIT_PNG_QUALITY = 30;
constexpr int PORTRAIT_THREADS = 3;

QImage to_image(const brevanox::portrait_art::picture& picture) {
  QImage image(picture.size, picture.size, QImage::Format_ARGB32);
  for (int y = 0; y < picture.size; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < picture.size; ++x) row[x] = picture.pixels[static_cast<std::size_t>(y * picture.size + x)];
  }
  return image;
}

struct drawn_portrait {
  std::string_view id;
  brevanox::portrait_art::portrait drawn;
  QImage image;
  QByteArray png;
};

// Every unit's portrait from its model. The models are made one after the
// other (their parts share run-wide caches); the pictures, each on its own,
// are drawn and encoded on a few threads.
std::vector<drawn_portrait> draw_portraits() {
  std::vector<brevanox::model_file> models;
  std::vector<drawn_portrait> out;
  for (const std::string_view id : brevanox::roster::IDS) {
    models.push_back(brevanox::model_art::unit_model(id));
    out.push_back({id, {}, {}, {}});
  }
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < out.size(); i = next++) {
      out[i].drawn = brevanox::portrait_art::draw(out[i].id, models[i], PORTRAIT_SIZE);
      out[i].image = to_image(out[i].drawn.image);
      // Less hard than the big pictures: the shaded figures cost seconds at
      // the strongest setting for a few percent of size.
      out[i].png = brevanox::tools::encode_image(out[i].image, "PNG", PORTRAIT_PNG_QUALITY);
    }
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < PORTRAIT_THREADS; ++t) helpers.emplace_back(work);
  work();
  for (auto& helper : helpers) helper.join();
  return out;
}

// Every portrait on one page, in catalogue order, each over its id and
// drawn kind.
QImage contact_sheet(const std::vector<drawn_portrait>& portraits, const QString& font_file) {
  constexpr int COLUMNS = 8;
  constexpr int CELL = PORTRAIT_SIZE;
  constexpr int LABEL = 40;
  const int rows = (static_cast<int>(portraits.size()) + COLUMNS - 1) / COLUMNS;
  QImage sheet = blank(COLUMNS * CELL, rows * (CELL + LABEL), QColor(SURFACE));
  QPainter p(&sheet);
  QFont font;
  if (const int face = font_file.isEmpty() ? -1 : QFontDatabase::addApplicationFont(font_file); face >= 0) {
    font = QFont(QFontDatabase::applicationFontFamilies(face).value(0));
  }
  font.setPixelSize(15);
  p.setFont(font);
  for (std::size_t i = 0; i < portraits.size(); ++i) {
    const int x = static_cast<int>(i % COLUMNS) * CELL;
    const int y = static_cast<int>(i / COLUMNS) * (CELL + LABEL);
    p.setPen(QColor(LINE));
    p.drawRect(x, y, CELL - 1, CELL + LABEL - 1);
    p.drawImage(x, y, portraits[i].image);
    const std::string_view kind = brevanox::portrait_art::kind_name(portraits[i].drawn.kind);
    const QString label = QString::fromLatin1(portraits[i].id.data(), static_cast<qsizetype>(portraits[i].id.size())) +
                          QStringLiteral("\n") + QString::fromLatin1(kind.data(), static_cast<qsizetype>(kind.size()));
    p.setPen(QColor(0xf5, 0xf9, 0xfc));
    p.drawText(QRect(x, y + CELL - 4, CELL, LABEL + 4), Qt::AlignCenter, label);
  }
  return sheet;
}

// A hero card of a faction on the selection sheet.
void paint_hero(QPainter& p, const QRectF& r, const faction_look& look) {
  paint_landscape(p, r, text_hash32(look.id), look.main);
  const double h = r.height() * 0.7;
  paint_soldier(p, QRectF(r.center().x() - h * 0.35, r.bottom() - h - 10, h * 0.7, h), look.main, look.light);
  paint_tank(p, QRectF(r.left() + 20, r.bottom() - r.height() * 0.32, r.width() * 0.3, r.height() * 0.22),
             look.main.darker(120), look.light);
}

QImage home_sheet() {
  QImage image = blank(830, 1000, QColor(INK));
  QPainter p(&image);
  // Inset past the soft edge's fades (5.5 % at the sides, 15 % at the bottom).
  draw_wordmark(p, QRectF(99 + 45, 190 + 14, 625 - 90, 143 - 44));
  // No units on the field: the scene is the stage behind every unit's
  // portrait, where a tank would speak for a soldier or a jet.
  paint_landscape(p, QRectF(0, 385, 830, 610), 11, QColor(0x00, 0xe4, 0xef));
  return image;
}

QImage mode_sheet() {
  QImage image = blank(360, 140, QColor(INK));
  QPainter p(&image);
  draw_wordmark(p, QRectF(30 + 22, 34 + 8, 295 - 44, 79 - 22));
  return image;
}

QImage faction_sheet() {
  QImage image = blank(540, 1440, QColor(INK));
  QPainter p(&image);
  paint_hero(p, QRectF(33, 361, 483, 329), LOOKS[0]);
  paint_hero(p, QRectF(32, 740, 485, 317), LOOKS[1]);
  paint_hero(p, QRectF(34, 1096, 483, 323), LOOKS[2]);
  return image;
}

QImage faction_logo(const faction_look& look) {
  QImage image = blank(256, 256);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shield;
  shield.moveTo(128, 16);
  shield.lineTo(226, 52);
  shield.cubicTo(226, 150, 190, 204, 128, 240);
  shield.cubicTo(66, 204, 30, 150, 30, 52);
  shield.closeSubpath();
  QLinearGradient fill(QPointF(0, 16), QPointF(0, 240));
  fill.setColorAt(0, look.light);
  fill.setColorAt(1, look.main.darker(150));
  p.setPen(QPen(QColor(0xf5, 0xf9, 0xfc), 6));
  p.setBrush(fill);
  p.drawPath(shield);
  p.setPen(QPen(QColor(INK), 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  if (look.id == "aegis") {
    p.drawLine(QPointF(128, 60), QPointF(128, 190));
    p.drawLine(QPointF(78, 110), QPointF(178, 110));
  } else if (look.id == "forge") {
    p.drawPolyline(QPolygonF({QPointF(80, 170), QPointF(128, 70), QPointF(176, 170)}));
    p.drawLine(QPointF(98, 135), QPointF(158, 135));
  } else {
    p.drawPolyline(QPolygonF({QPointF(70, 150), QPointF(100, 110), QPointF(128, 140), QPointF(156, 100),
                              QPointF(186, 150)}));
  }
  return image;
}

QImage mode_picture(bool ranked) {
  QImage image = blank(512, 320);
  QPainter p(&image);
  paint_landscape(p, QRectF(0, 0, 512, 320), ranked ? 31 : 37,
                  ranked ? QColor(0xf2, 0xc1, 0x4e) : QColor(0x00, 0xe4, 0xef));
  p.setRenderHint(QPainter::Antialiasing);
  if (ranked) {
    // Three chevrons of rank.
    p.setPen(QPen(QColor(0xf2, 0xc1, 0x4e), 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int i = 0; i < 3; ++i) {
      const double y = 110 + i * 40;
      p.drawPolyline(QPolygonF({QPointF(196, y), QPointF(256, y - 36), QPointF(316, y)}));
    }
  } else {
    paint_tank(p, QRectF(90, 190, 150, 90), LOOKS[0].main, LOOKS[0].light);
    paint_tank(p, QRectF(280, 180, 160, 96), LOOKS[2].main, LOOKS[2].light);
  }
  return image;
}

// A neutral head-and-shoulders figure in light greys, for tinting per seat.
QImage commander() {
  QImage image = blank(256, 256);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xd8, 0xdc, 0xe0));
  QPainterPath shoulders;
  shoulders.moveTo(28, 256);
  shoulders.cubicTo(36, 180, 80, 160, 128, 160);
  shoulders.cubicTo(176, 160, 220, 180, 228, 256);
  shoulders.closeSubpath();
  p.drawPath(shoulders);
  p.setBrush(QColor(0xf0, 0xf2, 0xf4));
  p.drawEllipse(QPointF(128, 104), 50, 58);
  p.setBrush(QColor(0xa8, 0xb0, 0xb8));
  p.drawChord(QRectF(74, 38, 108, 96), 0, 180 * 16);
  return image;
}

// Nine frames of a 384-unit badge, row by row: a ring that closes, a burst
// that grows, then the badge at rest.
QImage level_up_strip() {
  QImage image = blank(1152, 1152);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 9; ++i) {
    const QPointF c(384.0 * (i % 3) + 192, 384.0 * (i / 3) + 192);
    const double t = (i + 1) / 9.0;
    p.setPen(Qt::NoPen);
    QRadialGradient glow(c, 180);
    glow.setColorAt(0, QColor(0x00, 0xe4, 0xef, static_cast<int>(120 * t)));
    glow.setColorAt(1, QColor(0x00, 0xe4, 0xef, 0));
    p.setBrush(glow);
    p.drawEllipse(c, 180, 180);
    for (int ray = 0; ray < 12; ++ray) {
      const double a = ray * 3.14159265358979 / 6;
      const double len = 60 + 110 * t;
      p.setPen(QPen(QColor(0xf5, 0xf9, 0xfc, 150), 6, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * 70, c + QPointF(std::cos(a), std::sin(a)) * len);
    }
    p.setPen(QPen(QColor(0x00, 0xe4, 0xef), 14, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(SURFACE));
    p.drawEllipse(c, 80, 80);
    p.setPen(QPen(QColor(0xf5, 0xf9, 0xfc), 12, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(c.x() - 64, c.y() - 64, 128, 128), 90 * 16, -static_cast<int>(360 * 16 * t));
    p.setPen(QPen(QColor(0xf5, 0xf9, 0xfc), 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({c + QPointF(-30, 16), c + QPointF(0, -18), c + QPointF(30, 16)}));
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_interface_art <package root> [stamp file] [contact sheet [label font]]\n");
    return 2;
  }

  const fs::path root(argv[1]);
  const fs::path ui = root / "assets/ui";
  bool ok = true;
  int written = 0;
  const auto text = [&](const fs::path& path, const std::string& body) {
    ok = write_text(path, body) && ok;
    ++written;
  };
  const auto png = [&](const fs::path& path, const QImage& image) {
    ok = write_image(path, image) && ok;
    ++written;
  };
  const auto bytes_file = [&](const fs::path& path, const QByteArray& bytes) {
    ok = !bytes.isEmpty() && write_bytes(path, bytes) && ok;
    ++written;
  };

  const fs::path holo = ui / "holo30";
  text(holo / "navy.svg", frame_svg("#0a2a3c", SURFACE, LINE, 2, LINE, 0.94));
  text(holo / "selected.svg", frame_svg("#124a63", "#0b3346", CYAN, 3, "#bff9ff", 0.96));
  text(holo / "cyan.svg", frame_svg("#5ff3fa", "#00c6d2", "#c8fcff", 2, INK, 1));
  text(holo / "gold.svg", frame_svg("#ffe08a", "#e0a42a", "#fff1c4", 2, INK, 1));
  text(holo / "disabled.svg", frame_svg("#1a2c37", "#13222b", "#3b5667", 2, "#3b5667", 0.9));
  text(holo / "focus.svg", focus_svg());
  text(holo / "dialog_close.svg", close_svg());
  text(holo / "icon_play.svg", play_svg());
  text(holo / "icon_tank.svg", tank_svg());
  text(holo / "icon_book.svg", book_svg());
  text(holo / "icon_info.svg", info_svg());
  png(holo / "references/01_Home.png", home_sheet());
  png(holo / "references/03_Game_Mode.png", mode_sheet());
  png(holo / "references/06_Faction_Selection.png", faction_sheet());

  const fs::path feedback = ui / "feedback31";
  {
    QImage home = blank(720, 1280);
    QPainter p(&home);
    paint_landscape(p, QRectF(0, 0, 720, 1280), 5, QColor(0x00, 0xe4, 0xef));
    p.end();
    png(feedback / "home.png", home);
    QImage land = blank(1280, 720);
    QPainter q(&land);
    paint_landscape(q, QRectF(0, 0, 1280, 720), 7, QColor(0x78, 0xaf, 0xca));
    q.end();
    png(feedback / "landscape.png", land);
  }
  text(feedback / "shade.svg", shade_svg());
  png(feedback / "mode_open.png", mode_picture(false));
  png(feedback / "mode_ranked.png", mode_picture(true));
  png(feedback / "commander.png", commander());

  for (std::size_t i = 0; i < 3; ++i) {
    png(ui / "factions" / (std::string(LOOKS[i].id) + ".png"), faction_logo(LOOKS[i]));
  }
  text(root / "assets/brand/logo-main.svg", logo_svg());
  png(root / "assets/effects/feedback33/level-up.png", level_up_strip());
  text(root / "assets/effects/feedback34/victory-seal.svg", seal_svg(true));
  text(root / "assets/effects/feedback33/defeat-seal.svg", seal_svg(false));

  // The portraits, from the models the battle shows, and the record of what
  // each one shows.
  const std::vector<drawn_portrait> portraits = draw_portraits();
  QJsonObject record;
  for (const drawn_portrait& portrait : portraits) {
    const std::string_view id = portrait.id;
    const auto& drawn = portrait.drawn;
    const std::string path = brevanox::supplied_army30::portrait_path(id);
    const std::string_view icon = brevanox::roster::get_unit(id).portrait;
    bytes_file(root / path, portrait.png);
    if (!icon.empty() && icon != path) bytes_file(root / icon, portrait.png);
    QJsonArray parts;
    for (const std::string& part : drawn.parts) parts.append(QString::fromStdString(part));
    const std::string_view kind = brevanox::portrait_art::kind_name(drawn.kind);
    QJsonObject entry;
    entry.insert(QStringLiteral("kind"), QString::fromLatin1(kind.data(), static_cast<qsizetype>(kind.size())));
    entry.insert(QStringLiteral("portrait"), QString::fromStdString(path));
    entry.insert(QStringLiteral("icon"), QString::fromUtf8(icon.data(), static_cast<qsizetype>(icon.size())));
    entry.insert(QStringLiteral("parts"), parts);
    entry.insert(QStringLiteral("triangles"), drawn.triangles);
    record.insert(QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size())), entry);
  }
  {
    const QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Indented);
    text(root / "assets/models/portraits.json", std::string(json.constData(), static_cast<std::size_t>(json.size())));
  }
  if (argc > 3) {
    // Only the sheet's labels need the font machinery of an application.
    int app_argc = 1;
    QGuiApplication app(app_argc, argv);
    const QString font = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    const QByteArray sheet = brevanox::tools::encode_image(contact_sheet(portraits, font), "PNG", PORTRAIT_PNG_QUALITY);
    ok = !sheet.isEmpty() && write_bytes(argv[3], sheet) && ok;
  }

  if (!ok) {
    std::fprintf(stderr, "make_interface_art: failed to write every picture\n");
    return 1;
  }
  if (argc > 2) write_text(argv[2], std::to_string(written) + " pictures\n");
  return 0;
}
