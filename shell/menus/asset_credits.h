#pragma once
// The asset credits page: every asset and library that ships, with its
// author and licence, read from the packaged credit manifests.
#include <QString>

namespace brevanox {

class main;

namespace asset_credits {

inline constexpr const char* TERRAIN_MANIFEST = "assets/terrain/SOURCES.json";
inline constexpr const char* MODELS_MANIFEST = "assets/models/THIRD-PARTY.json";

// The rich text of the page, from the manifests' texts (empty when missing).
QString text(const QString& terrain_manifest, const QString& models_manifest);
// The same from the packaged manifests.
QString text();

void install(main& game);
void show(main& game);

}  // namespace asset_credits
}  // namespace brevanox
