// Draws the 24 emote icons as SVG documents, one per catalogue id, into
// "assets/social/emotes/<id>.svg" of the package. Each is a 76 × 76 picture
// made of plain shapes (no text, so no font decides how it looks), and two
// runs write the same bytes.
//
// usage: make_emote_art <package root> [stamp file]
#include "online/core/emote_catalog.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// The face emotes share a yellow head; hands take a warmer yellow.
constexpr const char* FACE = R"(<circle cx="38" cy="39" r="31" fill="#ffcf3f" stroke="#c98a12" stroke-width="3"/>)";
constexpr const char* SKIN = "#ffc23a";
constexpr const char* SKIN_LINE = "#b97a0c";
constexpr const char* INK = "#3b2410";

std::string eyes(int y = 33) {
  const std::string ys = std::to_string(y);
  return "<ellipse cx=\"27\" cy=\"" + ys + "\" rx=\"4\" ry=\"5.5\" fill=\"" + INK + "\"/>" +
         "<ellipse cx=\"49\" cy=\"" + ys + "\" rx=\"4\" ry=\"5.5\" fill=\"" + INK + "\"/>";
}
std::string stroke_path(const std::string& d, const char* colour = INK, double width = 4) {
  char w[16];
  std::snprintf(w, sizeof w, "%g", width);
  return "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" + w +
         "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
}
std::string fill_path(const std::string& d, const char* fill, const char* line = nullptr, double width = 2.5) {
  std::string out = "<path d=\"" + d + "\" fill=\"" + fill + "\"";
  if (line) {
    char w[16];
    std::snprintf(w, sizeof w, "%g", width);
    out += std::string(" stroke=\"") + line + "\" stroke-width=\"" + w + "\" stroke-linejoin=\"round\"";
  }
  return out + "/>";
}
std::string smile() { return stroke_path("M24 47 Q38 59 52 47"); }
std::string tear(int x, int y) {
  const std::string xs = std::to_string(x);
  const std::string ys = std::to_string(y);
  return "<path d=\"M" + xs + " " + ys + " q-5 8 0 11 q5 -3 0 -11z\" fill=\"#5fc8ff\" stroke=\"#2a86c8\" stroke-width=\"1.5\"/>";
}
// A palm with four fingers and a thumb, upright, its base at (cx, base).
std::string hand(int cx, int base, const char* extra_transform = "") {
  std::string g = std::string("<g transform=\"") + extra_transform + "\">";
  g += fill_path("M" + std::to_string(cx - 16) + " " + std::to_string(base - 30) + " h32 v14 q0 16 -16 16 q-16 0 -16 -16z",
                 SKIN, SKIN_LINE);
  for (int i = 0; i < 4; ++i) {
    const int x = cx - 16 + i * 8;
    const int top = base - 52 + (i == 0 || i == 3 ? 6 : 0);
    g += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(top) + "\" width=\"8\" height=\"" +
         std::to_string(base - 24 - top) + "\" rx=\"4\" fill=\"" + SKIN + "\" stroke=\"" + SKIN_LINE +
         "\" stroke-width=\"2\"/>";
  }
  g += "<rect x=\"" + std::to_string(cx + 12) + "\" y=\"" + std::to_string(base - 30) +
       "\" width=\"8\" height=\"20\" rx=\"4\" transform=\"rotate(-40 " + std::to_string(cx + 16) + " " +
       std::to_string(base - 12) + ")\" fill=\"" + SKIN + "\" stroke=\"" + SKIN_LINE + "\" stroke-width=\"2\"/>";
  return g + "</g>";
}

std::string document(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"76\" height=\"76\" viewBox=\"0 0 76 76\">\n" +
         body + "\n</svg>\n";
}

const std::map<std::string_view, std::function<std::string()>>& drawings() {
  static const std::map<std::string_view, std::function<std::string()>> all = {
      {"wave",
       [] {
         return hand(36, 66, "rotate(-18 36 60)") + stroke_path("M60 14 q8 10 4 22", "#5fc8ff", 3.5) +
                stroke_path("M12 22 q-6 10 -2 20", "#5fc8ff", 3.5);
       }},
      {"good_game",
       [] {
         // A game pad with a star over it.
         return fill_path("M10 42 q0 -14 14 -14 h28 q14 0 14 14 l4 14 q2 10 -8 10 q-6 0 -10 -8 h-22 q-4 8 -10 8 q-10 0 -8 -10z",
                          "#3d4a6b", "#1b2236", 3) +
                "<rect x=\"19\" y=\"41\" width=\"14\" height=\"4\" fill=\"#e6ecff\"/>"
                "<rect x=\"24\" y=\"36\" width=\"4\" height=\"14\" fill=\"#e6ecff\"/>"
                "<circle cx=\"50\" cy=\"39\" r=\"3.5\" fill=\"#ff6b6b\"/><circle cx=\"57\" cy=\"46\" r=\"3.5\" fill=\"#5fe08a\"/>" +
                fill_path("M38 3 l4 8 l9 1 l-7 6 l2 9 l-8 -5 l-8 5 l2 -9 l-7 -6 l9 -1z", "#ffd34d", "#c98a12", 2);
       }},
      {"laugh",
       [] {
         return std::string(FACE) + stroke_path("M20 32 q6 -7 12 0") + stroke_path("M44 32 q6 -7 12 0") +
                fill_path("M20 44 h36 q-2 18 -18 18 q-16 0 -18 -18z", "#7a2a1a", INK, 2.5) +
                fill_path("M28 56 q10 -7 20 0 q-10 6 -20 0z", "#ff7b8a") + tear(12, 36) + tear(64, 36);
       }},
      {"wow",
       [] {
         // Star-struck: star eyes and an open mouth.
         const auto star = [](int cx, int cy) {
           return fill_path("M" + std::to_string(cx) + " " + std::to_string(cy - 8) +
                                " l2.6 5.4 l5.9 0.8 l-4.3 4.1 l1 5.9 l-5.2 -2.8 l-5.2 2.8 l1 -5.9 l-4.3 -4.1 l5.9 -0.8z",
                            "#ff5a5a", "#a82020", 1.5);
         };
         return std::string(FACE) + star(27, 32) + star(49, 32) +
                "<ellipse cx=\"38\" cy=\"53\" rx=\"8\" ry=\"9\" fill=\"#7a2a1a\" stroke=\"#3b2410\" stroke-width=\"2.5\"/>";
       }},
      {"clap",
       [] {
         return hand(30, 68, "rotate(-22 30 60)") + hand(46, 68, "translate(92 0) scale(-1 1) rotate(-22 46 60)") +
                stroke_path("M20 10 l4 8", "#ffb020", 3.5) + stroke_path("M38 4 v9", "#ffb020", 3.5) +
                stroke_path("M56 10 l-4 8", "#ffb020", 3.5);
       }},
      {"heart",
       [] {
         return fill_path("M38 66 C14 50 6 38 8 26 C10 14 24 8 38 22 C52 8 66 14 68 26 C70 38 62 50 38 66z", "#ff3b5c",
                          "#a8102c", 3) +
                fill_path("M18 24 q4 -8 12 -6", "none", "#ffc2cd", 4);
       }},
      {"thumbs_up",
       [] {
         return fill_path("M22 34 h10 l8 -20 q8 -2 8 8 l-2 10 h16 q6 0 5 7 l-4 20 q-1 7 -8 7 h-23z", SKIN, SKIN_LINE, 3) +
                "<rect x=\"10\" y=\"33\" width=\"13\" height=\"34\" rx=\"3\" fill=\"#2f7dd1\" stroke=\"#1a4b85\" "
                "stroke-width=\"3\"/>" +
                stroke_path("M46 43 h16 M45 52 h15 M44 61 h12", SKIN_LINE, 2.5);
       }},
      {"salute",
       [] {
         // A face with a flat hand at its brow.
         return std::string(FACE) + eyes(36) + smile() +
                fill_path("M8 26 l30 -16 q6 -2 8 3 q1 4 -3 6 l-30 16z", SKIN, SKIN_LINE, 2.5) +
                stroke_path("M20 18 l-8 -6", SKIN_LINE, 2.5);
       }},
      {"thinking",
       [] {
         return std::string(FACE) + stroke_path("M20 24 q6 -6 12 -2") + stroke_path("M44 26 h12") + eyes(34) +
                stroke_path("M30 50 q8 -3 16 2") +
                fill_path("M24 70 q-4 -12 6 -14 l14 -2 q5 0 5 4 q0 4 -5 4 l-8 1 q4 4 0 8z", SKIN, SKIN_LINE, 2.5);
       }},
      {"cry",
       [] {
         return std::string(FACE) + stroke_path("M20 30 q7 4 12 0") + stroke_path("M44 30 q5 4 12 0") +
                stroke_path("M26 56 q12 -10 24 0") +
                fill_path("M22 34 h8 v30 q-4 4 -8 0z", "#5fc8ff", "#2a86c8", 1.5) +
                fill_path("M46 34 h8 v30 q-4 4 -8 0z", "#5fc8ff", "#2a86c8", 1.5);
       }},
      {"sweat_smile",
       [] {
         return std::string(FACE) + stroke_path("M21 34 q6 -7 12 0") + stroke_path("M43 34 q6 -7 12 0") +
                fill_path("M22 46 h32 q-2 14 -16 14 q-14 0 -16 -14z", "#7a2a1a", INK, 2.5) +
                "<rect x=\"24\" y=\"46\" width=\"28\" height=\"5\" fill=\"#ffffff\"/>" +
                fill_path("M60 8 q-8 12 -4 18 q6 4 10 -2 q2 -6 -6 -16z", "#5fc8ff", "#2a86c8", 2);
       }},
      {"cool",
       [] {
         return std::string(FACE) +
                fill_path("M12 28 h52 v4 q-2 14 -14 13 q-10 -1 -10 -12 h-4 q0 11 -10 12 q-12 1 -14 -13z", "#1b1f2a",
                          "#0b0d12", 2) +
                stroke_path("M18 32 l8 -2", "#8fa3c8", 2.5) + stroke_path("M46 32 l8 -2", "#8fa3c8", 2.5) +
                stroke_path("M28 54 q10 6 20 -2");
       }},
      {"angry",
       [] {
         return R"(<circle cx="38" cy="39" r="31" fill="#ff6a3d" stroke="#a82d10" stroke-width="3"/>)" +
                stroke_path("M16 24 l16 8") + stroke_path("M60 24 l-16 8") + eyes(37) +
                stroke_path("M24 57 q14 -12 28 0") + stroke_path("M60 6 l-4 7 M66 12 l-7 4", "#a82d10", 3);
       }},
      {"surprised",
       [] {
         return std::string(FACE) + stroke_path("M18 20 q8 -6 14 -2") + stroke_path("M44 18 q6 -4 14 2") +
                "<circle cx=\"27\" cy=\"32\" r=\"8\" fill=\"#ffffff\" stroke=\"#3b2410\" stroke-width=\"2.5\"/>"
                "<circle cx=\"49\" cy=\"32\" r=\"8\" fill=\"#ffffff\" stroke=\"#3b2410\" stroke-width=\"2.5\"/>"
                "<circle cx=\"27\" cy=\"32\" r=\"3\" fill=\"#3b2410\"/><circle cx=\"49\" cy=\"32\" r=\"3\" fill=\"#3b2410\"/>"
                "<ellipse cx=\"38\" cy=\"54\" rx=\"6\" ry=\"9\" fill=\"#7a2a1a\" stroke=\"#3b2410\" stroke-width=\"2.5\"/>" +
                fill_path("M8 50 q-2 -12 8 -10 l4 20 q-10 2 -12 -10z", SKIN, SKIN_LINE, 2) +
                fill_path("M68 50 q2 -12 -8 -10 l-4 20 q10 2 12 -10z", SKIN, SKIN_LINE, 2);
       }},
      {"sleep",
       [] {
         return std::string(FACE) + stroke_path("M20 36 q6 5 12 0") + stroke_path("M42 36 q6 5 12 0") +
                "<ellipse cx=\"38\" cy=\"52\" rx=\"5\" ry=\"4\" fill=\"#7a2a1a\"/>" +
                stroke_path("M50 6 h10 l-10 11 h10", "#4a7bff", 3.5) + stroke_path("M62 20 h7 l-7 8 h7", "#4a7bff", 3);
       }},
      {"victory",
       [] {
         // A laurel wreath around a star.
         std::string out;
         for (int i = 0; i < 5; ++i) {
           const int y = 58 - i * 9;
           const int lx = 16 + (i == 0 || i == 4 ? 4 : 0) - (i == 2 ? 2 : 0);
           out += "<ellipse cx=\"" + std::to_string(lx) + "\" cy=\"" + std::to_string(y) +
                  "\" rx=\"4\" ry=\"7\" transform=\"rotate(-30 " + std::to_string(lx) + " " + std::to_string(y) +
                  ")\" fill=\"#4fbf5a\" stroke=\"#23762c\" stroke-width=\"1.5\"/>";
           const int rx = 76 - lx;
           out += "<ellipse cx=\"" + std::to_string(rx) + "\" cy=\"" + std::to_string(y) +
                  "\" rx=\"4\" ry=\"7\" transform=\"rotate(30 " + std::to_string(rx) + " " + std::to_string(y) +
                  ")\" fill=\"#4fbf5a\" stroke=\"#23762c\" stroke-width=\"1.5\"/>";
         }
         return out + stroke_path("M22 66 q16 8 32 0", "#23762c", 3) +
                fill_path("M38 18 l6 12 l13 2 l-10 9 l3 13 l-12 -6 l-12 6 l3 -13 l-10 -9 l13 -2z", "#ffd34d",
                          "#c98a12", 2.5);
       }},
      {"strong",
       [] {
         // A flexed arm.
         return fill_path("M8 66 q-2 -24 18 -30 l4 -14 q-8 -2 -6 -10 q2 -6 14 -4 q10 2 8 10 l-4 14 q12 -8 24 2 "
                          "q10 10 2 22 q-8 10 -26 10z",
                          SKIN, SKIN_LINE, 3) +
                stroke_path("M42 50 q8 -10 18 -4", SKIN_LINE, 2.5);
       }},
      {"fire",
       [] {
         return fill_path("M38 70 C16 70 10 54 16 40 C20 30 28 28 26 14 C38 20 42 30 40 38 C46 34 48 28 48 22 "
                          "C60 32 66 46 60 58 C56 66 48 70 38 70z",
                          "#ff5a1f", "#b32a08", 2.5) +
                fill_path("M38 68 C28 68 24 60 28 52 C30 48 34 46 34 40 C42 46 46 52 44 58 C48 56 50 52 50 50 "
                          "C54 58 50 68 38 68z",
                          "#ffc93d");
       }},
      {"rocket",
       [] {
         return std::string("<g transform=\"rotate(45 38 38)\">") +
                fill_path("M38 4 C50 14 52 30 50 50 H26 C24 30 26 14 38 4z", "#e8eef7", "#6b7a93", 2.5) +
                "<circle cx=\"38\" cy=\"26\" r=\"6\" fill=\"#4ab3ff\" stroke=\"#6b7a93\" stroke-width=\"2.5\"/>" +
                fill_path("M26 38 L14 54 L26 52z", "#ff4d4d", "#a82020", 2) +
                fill_path("M50 38 L62 54 L50 52z", "#ff4d4d", "#a82020", 2) +
                fill_path("M30 52 h16 l-8 18z", "#ffb020", "#c9650a", 2) + "</g>";
       }},
      {"trophy",
       [] {
         return fill_path("M20 8 h36 v16 q0 18 -18 20 q-18 -2 -18 -20z", "#ffc933", "#b9820c", 3) +
                stroke_path("M20 14 h-10 q0 16 12 16", "#b9820c", 4) + stroke_path("M56 14 h10 q0 16 -12 16", "#b9820c", 4) +
                "<rect x=\"33\" y=\"44\" width=\"10\" height=\"12\" fill=\"#e0a81e\" stroke=\"#b9820c\" stroke-width=\"2\"/>"
                "<rect x=\"20\" y=\"56\" width=\"36\" height=\"12\" rx=\"2\" fill=\"#8a5a2b\" stroke=\"#553516\" stroke-width=\"2.5\"/>"
                "<rect x=\"30\" y=\"60\" width=\"16\" height=\"4\" fill=\"#ffc933\"/>" +
                fill_path("M38 14 l3 6 l6 1 l-4.5 4 l1 6 l-5.5 -3 l-5.5 3 l1 -6 l-4.5 -4 l6 -1z", "#fff3c0");
       }},
      {"party",
       [] {
         // A party popper spraying confetti.
         return fill_path("M8 70 L22 26 L52 56z", "#b06cff", "#5a2a9e", 3) +
                stroke_path("M14 52 l10 10 M18 40 l18 18", "#ffd34d", 3) +
                "<circle cx=\"46\" cy=\"14\" r=\"4\" fill=\"#ff4d6d\"/><circle cx=\"64\" cy=\"30\" r=\"4\" fill=\"#4ab3ff\"/>"
                "<rect x=\"56\" y=\"8\" width=\"6\" height=\"6\" transform=\"rotate(30 59 11)\" fill=\"#5fe08a\"/>"
                "<rect x=\"62\" y=\"46\" width=\"6\" height=\"6\" transform=\"rotate(20 65 49)\" fill=\"#ffd34d\"/>" +
                stroke_path("M34 22 q4 -10 12 -6", "#ff4d6d", 3) + stroke_path("M54 40 q8 -2 10 6", "#4ab3ff", 3) +
                stroke_path("M30 6 l2 8", "#ffd34d", 3);
       }},
      {"target",
       [] {
         return std::string(
                    "<circle cx=\"34\" cy=\"42\" r=\"30\" fill=\"#ffffff\" stroke=\"#b31c1c\" stroke-width=\"3\"/>"
                    "<circle cx=\"34\" cy=\"42\" r=\"22\" fill=\"#e53935\"/>"
                    "<circle cx=\"34\" cy=\"42\" r=\"14\" fill=\"#ffffff\"/>"
                    "<circle cx=\"34\" cy=\"42\" r=\"7\" fill=\"#e53935\"/>") +
                stroke_path("M34 42 L64 12", "#3b2410", 4) +
                fill_path("M60 8 l10 -2 l-2 10 l-6 2 l-4 -4z", "#4ab3ff", "#1a4b85", 1.5);
       }},
      {"peace",
       [] {
         // Two raised fingers.
         return fill_path("M20 44 q0 -8 8 -8 h22 q8 0 8 10 v8 q0 16 -18 16 q-20 0 -20 -18z", SKIN, SKIN_LINE, 3) +
                "<rect x=\"22\" y=\"6\" width=\"10\" height=\"36\" rx=\"5\" transform=\"rotate(-14 27 40)\" fill=\"" +
                SKIN + "\" stroke=\"" + SKIN_LINE + "\" stroke-width=\"2.5\"/>" +
                "<rect x=\"38\" y=\"6\" width=\"10\" height=\"36\" rx=\"5\" transform=\"rotate(14 43 40)\" fill=\"" +
                SKIN + "\" stroke=\"" + SKIN_LINE + "\" stroke-width=\"2.5\"/>" +
                stroke_path("M24 48 q8 4 20 0 M26 56 q8 3 18 0", SKIN_LINE, 2.5);
       }},
      {"eyes",
       [] {
         return std::string(
             "<ellipse cx=\"22\" cy=\"38\" rx=\"15\" ry=\"22\" fill=\"#ffffff\" stroke=\"#3b2410\" stroke-width=\"3\"/>"
             "<ellipse cx=\"54\" cy=\"38\" rx=\"15\" ry=\"22\" fill=\"#ffffff\" stroke=\"#3b2410\" stroke-width=\"3\"/>"
             "<circle cx=\"28\" cy=\"38\" r=\"8\" fill=\"#3b2410\"/><circle cx=\"60\" cy=\"38\" r=\"8\" fill=\"#3b2410\"/>"
             "<circle cx=\"30\" cy=\"35\" r=\"2.5\" fill=\"#ffffff\"/><circle cx=\"62\" cy=\"35\" r=\"2.5\" fill=\"#ffffff\"/>");
       }},
  };
  return all;
}

bool write_text(const fs::path& path, const std::string& text) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "make_emote_art: cannot write %s\n", path.string().c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_emote_art <package root> [stamp file]\n");
    return 2;
  }
  const fs::path folder = fs::path(argv[1]) / "assets/social/emotes";
  bool ok = true;
  int written = 0;
  for (const std::string_view id : brevanox::emote_catalog::IDS) {
    const auto drawing = drawings().find(id);
    if (drawing == drawings().end()) {
      std::fprintf(stderr, "make_emote_art: no drawing for %.*s\n", static_cast<int>(id.size()), id.data());
      ok = false;
      continue;
    }
    ok = write_text(folder / (std::string(id) + ".svg"), document(drawing->second())) && ok;
    ++written;
  }
  if (!ok) return 1;
  if (argc > 2 && !write_text(argv[2], std::to_string(written) + " emote icons\n")) return 1;
  return 0;
}
