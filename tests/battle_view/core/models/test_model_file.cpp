// The binary glTF reader and writer, the generated models and the package:
// what the generator writes reads back whole, every packaged model holds what
// the actor looks for, and a damaged file is refused whole without a crash.
#include "tools/model_art.h"
#include "battle_view/core/models/model_file.h"
#include "battle_view/core/units/unit_figure.h"
#include "platform/core/package.h"
#include "rules/catalogue/roster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <limits>

namespace brevanox {
namespace {

std::uint32_t le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xffu);
}

// The JSON chunk of a file, and the file rebuilt with another JSON text.
std::string json_of(const std::string& glb) { return glb.substr(20, le32(glb, 12)); }

std::string with_json(const std::string& glb, std::string text) {
  while (text.size() % 4 != 0) text.push_back(' ');
  const std::size_t old_length = le32(glb, 12);
  std::string out = glb.substr(0, 20) + text + glb.substr(20 + old_length);
  put32(out, 12, static_cast<std::uint32_t>(text.size()));
  put32(out, 8, static_cast<std::uint32_t>(out.size()));
  return out;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(ModelFile, WhatTheWriterWritesReadsBackWhole) {
  const model_file soldier = model_art::unit_model("aegis_rifle");
  const std::string bytes = glb::write(soldier);
  std::string why;
  const auto back = glb::read(bytes, &why);
  ASSERT_TRUE(back) << why;
  ASSERT_EQ(back->nodes.size(), soldier.nodes.size());
  for (std::size_t i = 0; i < soldier.nodes.size(); ++i) {
    EXPECT_EQ(back->nodes[i].name, soldier.nodes[i].name);
    EXPECT_EQ(back->nodes[i].children, soldier.nodes[i].children);
    EXPECT_EQ(back->nodes[i].translation, soldier.nodes[i].translation);
    EXPECT_EQ(back->nodes[i].mesh, soldier.nodes[i].mesh);
  }
  ASSERT_EQ(back->meshes.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const triangle_mesh& a = *soldier.meshes[i].mesh;
    const triangle_mesh& b = *back->meshes[i].mesh;
    EXPECT_EQ(b.positions, a.positions);
    EXPECT_EQ(b.indices, a.indices);
    EXPECT_EQ(b.joints, a.joints);
    EXPECT_EQ(b.colors, a.colors);
    EXPECT_EQ(b.surfaces.size(), a.surfaces.size());
    EXPECT_EQ(back->meshes[i].surface_materials, soldier.meshes[i].surface_materials);
  }
  ASSERT_EQ(back->skins.size(), 1u);
  EXPECT_EQ(back->skins[0].joints, soldier.skins[0].joints);
  ASSERT_EQ(back->animations.size(), soldier.animations.size());
  for (std::size_t i = 0; i < soldier.animations.size(); ++i) {
    EXPECT_EQ(back->animations[i].name, soldier.animations[i].name);
    EXPECT_FLOAT_EQ(back->animations[i].length, soldier.animations[i].length);
  }
}

TEST(ModelFile, GeneratedModelsAreTheSameEveryRunAndMatchThePackage) {
  package::set_root(BREVANOX_ASSET_ROOT);
  for (const std::string_view id : {"aegis_rifle", "forge_anvil", "dune_haze", "aegis_kestrel", "field_wall"}) {
    const std::string first = glb::write(model_art::unit_model(id));
    EXPECT_EQ(glb::write(model_art::unit_model(id)), first) << id;
    EXPECT_EQ(package::read(unit_figure::model_path(id), glb::MAX_BYTES), first) << id;
  }
}

TEST(ModelFile, EveryCatalogueModelIsPackagedWithWhatTheActorLooksFor) {
  package::set_root(BREVANOX_ASSET_ROOT);
  std::size_t files = 0;
  for (const std::string_view id : roster::IDS) {
    for (const std::string& path : unit_figure::model_paths(id)) {
      ++files;
      const auto bytes = package::read(path, glb::MAX_BYTES);
      ASSERT_TRUE(bytes) << path;
      std::string why;
      const auto model = glb::read(*bytes, &why);
      ASSERT_TRUE(model) << path << ": " << why;
      EXPECT_GE(model->find("Body"), 0) << path;
      const UnitSpec& spec = roster::get_unit(id);
      if (spec.category == unit_category::infantry) {
        for (const std::string_view clip : model_art::CLIPS) {
          EXPECT_NE(model->animation(clip), nullptr) << path << clip;
        }
        for (const char* lod : {"SoldierLOD0", "SoldierLOD1", "SoldierLOD2"}) {
          EXPECT_GE(model->find(lod), 0) << path;
        }
        EXPECT_GE(model->find("Chest"), 0) << path;
        // Each level has fewer triangles than the one before.
        const auto tris = [&](const char* n) {
          return model->meshes[static_cast<std::size_t>(model->nodes[static_cast<std::size_t>(model->find(n))].mesh)]
              .mesh->triangle_count();
        };
        EXPECT_GT(tris("SoldierLOD0"), tris("SoldierLOD1")) << path;
        EXPECT_GT(tris("SoldierLOD1"), tris("SoldierLOD2")) << path;
      }
      if (model->find("Turret") >= 0) {
        EXPECT_GE(model->find("Barrel"), 0) << path;
      }
      if (spec.category == unit_category::air && id != "aegis_swift" && id != "forge_jet") {
        EXPECT_GE(model->find("Rotor"), 0) << path;
        EXPECT_GE(model->find("TailRotor"), 0) << path;
      }
    }
  }
  EXPECT_EQ(files, 46u);
  EXPECT_TRUE(package::exists("assets/models/forge33/forge_healer.glb"));
  EXPECT_TRUE(package::exists("assets/models/dune31/dune_haze.glb"));
  for (const char* set : {"denim_fabric_05", "rusty_metal_03"}) {
    for (const char* file : {"albedo.jpg", "roughness.jpg", "normal.png"}) {
      EXPECT_TRUE(package::exists(std::string("assets/realism/") + set + "/" + file)) << set << file;
    }
  }
}

TEST(ModelFile, MaterialNamesUseEveryPrefix) {
  std::set<std::string> prefixes;
  for (const std::string_view id : roster::IDS) {
    for (const auto& m : model_art::unit_model(id).materials) {
      prefixes.insert(m.name.substr(0, m.name.find('_')));
    }
  }
  for (const char* p : {"UnitSurface", "UnitSurfaceHero", "team", "cloth", "metal", "steel", "paint", "highlight", "glass"}) {
    EXPECT_TRUE(prefixes.count(p)) << p;
  }
}

// Damaged copies of a good file: each is refused whole.
TEST(ModelFile, DamagedFilesAreRefusedWhole) {
  const std::string good = glb::write(model_art::unit_model("forge_line"));
  ASSERT_TRUE(glb::read(good));
  const std::string text = json_of(good);
  const std::size_t bin_at = 20 + le32(good, 12);
  using mutate = std::function<std::string()>;
  const std::vector<std::pair<const char*, mutate>> cases = {
      {"empty", [] { return std::string(); }},
      {"truncated", [&] { return good.substr(0, good.size() / 2); }},
      {"truncated header", [&] { return good.substr(0, 10); }},
      {"wrong magic", [&] { std::string s = good; s[0] = 'x'; return s; }},
      {"wrong version", [&] { std::string s = good; put32(s, 4, 1); return s; }},
      {"length past the end", [&] { std::string s = good; put32(s, 8, static_cast<std::uint32_t>(s.size() + 4)); return s; }},
      {"JSON chunk past the end", [&] { std::string s = good; put32(s, 12, 0x7fffff00u); return s; }},
      {"binary chunk past the end", [&] { std::string s = good; put32(s, bin_at, 0x7fffff00u); return s; }},
      {"malformed JSON", [&] { return with_json(good, text.substr(0, text.size() / 2)); }},
      {"JSON not an object", [&] { return with_json(good, "[1,2,3]"); }},
      {"accessor out of range", [&] { return with_json(good, replaced(text, "\"bufferView\":0", "\"bufferView\":99999")); }},
      {"buffer view past the buffer", [&] { return with_json(good, replaced(text, "\"byteOffset\":0", "\"byteOffset\":99999999")); }},
      {"index out of range", [&] { return with_json(good, replaced(text, "\"indices\":", "\"indices\":0,\"x\":")); }},
      {"joint outside its skin", [&] { return with_json(good, replaced(text, "\"joints\":[1,2,3,4,5,6,7,8]", "\"joints\":[1,2]")); }},
      {"skin out of range", [&] { return with_json(good, replaced(text, "\"skin\":0", "\"skin\":5")); }},
      {"external buffer", [&] { return with_json(good, replaced(text, "\"buffers\":[{", "\"buffers\":[{\"uri\":\"../../x.bin\",")); }},
      {"node cycle", [&] { return with_json(good, replaced(text, "\"children\":[1", "\"children\":[0,1")); }},
      {"non-finite value", [&] {
         std::string s = good;
         const float inf = std::numeric_limits<float>::infinity();
         std::uint32_t bits;
         std::memcpy(&bits, &inf, 4);
         put32(s, bin_at + 8, bits);  // the first position's x
         return s;
       }},
      {"huge translation", [&] { return with_json(good, replaced(text, "\"name\":\"Hips\"", "\"name\":\"Hips\",\"scale\":[1e39,1,1]")); }},
      {"cubic keys", [&] { return with_json(good, replaced(text, "\"interpolation\":\"LINEAR\"", "\"interpolation\":\"CUBICSPLINE\"")); }},
  };
  for (const auto& [name, make] : cases) {
    const std::string bad = make();
    std::string why;
    EXPECT_FALSE(glb::read(bad, &why)) << name;
    EXPECT_FALSE(why.empty()) << name;
  }
}

}  // namespace
}  // namespace brevanox
