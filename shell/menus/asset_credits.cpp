#include "shell/menus/asset_credits.h"

#include "platform/core/package.h"
#include "platform/qt/ui_factory.h"
#include "shell/controller/main.h"

#include <nlohmann/json.hpp>

namespace brevanox::asset_credits {

namespace {

QString escaped(const std::string& value) { return QString::fromStdString(value).toHtmlEscaped(); }

bool web_address(const std::string& value) {
  return value.rfind("https://", 0) == 0 || value.rfind("http://", 0) == 0;
}

QString link(const std::string& url, const QString& title) {
  if (!web_address(url)) return title;
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(escaped(url), title);
}

// Every key present and a text, or the entry is skipped.
bool texts(const nlohmann::json& entry, std::initializer_list<const char*> keys) {
  if (!entry.is_object()) return false;
  for (const char* key : keys)
    if (!entry.contains(key) || !entry[key].is_string()) return false;
  return true;
}

nlohmann::json parsed(const QString& text) {
  if (text.isEmpty()) return nullptr;
  return nlohmann::json::parse(text.toStdString(), nullptr, false);
}

QString packaged(const char* path) {
  const auto bytes = package::read(path, 1u << 20);
  return bytes ? QString::fromStdString(*bytes) : QString();
}

}  // namespace

QString text(const QString& terrain_manifest, const QString& models_manifest) {
  QString out = QStringLiteral(
      "<p>كل ما في اللعبة من أنسجة ونماذج وأصوات وفن للواجهة تصنعه مولّدات اللعبة نفسها عند البناء، "
      "وهو متاح بترخيص CC0 1.0. لا تُشحن أصول من فنانين أو حزم أخرى.</p>");
  out += QStringLiteral("<p><b>أنسجة الأرض والمواد</b></p>");
  const nlohmann::json terrain = parsed(terrain_manifest);
  if (terrain.is_array()) {
    for (const nlohmann::json& entry : terrain) {
      if (!texts(entry, {"id", "author", "source", "license_url"})) continue;
      out += QStringLiteral("<p><b>%1</b><br>%2<br>%3 · %4<br>تُحفظ نسخة محلية مع اللعبة ولا تُحمّل من الشبكة.</p>")
                 .arg(escaped(entry["id"].get<std::string>()), escaped(entry["author"].get<std::string>()),
                      link(entry["source"].get<std::string>(), QStringLiteral("المصدر الأصلي")),
                      link(entry["license_url"].get<std::string>(), QStringLiteral("CC0 1.0")));
    }
  }
  out += QStringLiteral(
      "<p><b>نماذج الجيوش</b><br>نماذج الوحدات وصورها من مولّد النماذج في اللعبة، بترخيص CC0 1.0.</p>");
  const nlohmann::json models = parsed(models_manifest);
  if (models.is_object() && models.contains("assets") && models["assets"].is_array()) {
    for (const nlohmann::json& entry : models["assets"]) {
      if (!texts(entry, {"title", "author", "source", "license", "license_url", "modifications"})) continue;
      out += QStringLiteral("<p><b>%1</b><br>%2<br>%3 · %4<br>%5</p>")
                 .arg(escaped(entry["title"].get<std::string>()), escaped(entry["author"].get<std::string>()),
                      link(entry["source"].get<std::string>(), QStringLiteral("المصدر الأصلي")),
                      link(entry["license_url"].get<std::string>(), escaped(entry["license"].get<std::string>())),
                      escaped(entry["modifications"].get<std::string>()));
    }
  }
  out += QStringLiteral(
      "<p><b>الأصوات وفن الواجهة</b><br>المؤثرات والموسيقى والإطارات والشارات من مولّدات اللعبة، بترخيص CC0 1.0.</p>"
      "<p><b>الخط</b><br>Noto Sans Arabic · %1</p>"
      "<p><b>المكتبات</b><br>Qt 6 · %2<br>OpenAL Soft · %3<br>libsndfile · %4<br>"
      "nlohmann_json · %5<br>libjpeg-turbo · %6<br>ENet · %7<br>OpenSSL libcrypto · %8</p>")
             .arg(link("https://openfontlicense.org", QStringLiteral("SIL Open Font License 1.1")),
                  link("https://www.gnu.org/licenses/lgpl-3.0.html", QStringLiteral("LGPL 3.0")),
                  link("https://www.gnu.org/licenses/old-licenses/lgpl-2.0.html", QStringLiteral("LGPL 2.0")),
                  link("https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html", QStringLiteral("LGPL 2.1")),
                  link("https://opensource.org/licenses/MIT", QStringLiteral("MIT")),
                  link("https://opensource.org/licenses/BSD-3-Clause", QStringLiteral("BSD 3-Clause / IJG")),
                  link("https://opensource.org/licenses/MIT", QStringLiteral("MIT")),
                  link("https://www.apache.org/licenses/LICENSE-2.0", QStringLiteral("Apache 2.0")));
  // Right to left throughout, Latin names included.
  return QStringLiteral("<div dir=\"rtl\" align=\"right\">") + out + QStringLiteral("</div>");
}

QString text() { return text(packaged(TERRAIN_MANIFEST), packaged(MODELS_MANIFEST)); }

void install(main& game) {
  game.page_builders[QStringLiteral("asset_credits")] = [](main& g) {
    g._topbar(true);  // the wordmark alone: the page has its own back
    main::_named(g._label(QStringLiteral("الفن والمصادر"), {40, 140, 640, 70}, 36, main::TEAL), QStringLiteral("Title"));
    QQuickItem* scroll = g.controls().scroll_pane(g.ui(), {36, 240, 648, 850}, QStringLiteral("AssetCreditsScroll"));
    QQuickItem* body = scroll ? ui_factory::content_of(scroll) : g.ui();
    main* self = &g;
    QQuickItem* rich = g.controls().rich_text(body, {0, 0, 620, 2400}, text(),
                                              [self](const QString& url) { self->open_url(QUrl(url)); },
                                              QStringLiteral("AssetCreditsText"));
    if (rich) {
      rich->setProperty("font_size", 22);
      rich->setProperty("color", main::TEXT);
    }
    g._button(QStringLiteral("رجوع"), {70, 1155, 580, 72}, [self] { self->request_back(); }, true,
              QStringLiteral("CreditsBack"));
  };
}

void show(main& game) { game.show_asset_credits(); }

}  // namespace brevanox::asset_credits
