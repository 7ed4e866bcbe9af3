#pragma once
// The audio manager's key table: every effect sound, its samples, priority,
// gain, cooldown and family, plus the engine loops and music tracks.
// Plain data without Qt, so the sound generator in tools/ builds the same
// file list the manager loads.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace brevanox::sound_keys {

// How a key's variant files are named, in variant order.
enum class Layout {
    one,       // a/<key>.wav
    two,       // a/<key>.wav, v/<key>_2.wav
    three,     // a/<key>.wav, v/<key>_2.wav, v/<key>_3.wav
    blast,     // f/explosion.ogg, a/<key>.wav, v/<key>_2.wav, v/<key>_3.wav
    feedback,  // f/<feedback>.ogg
};

struct KeySpec {
    std::string_view key;
    Layout layout;
    int priority;  // 1 to 3
    double gain;   // linear, multiplied by the effects volume
    int cooldown_ms;
    std::string_view family;    // "launch", "impact", "destruction" or ""
    std::string_view feedback;  // file stem for Layout::feedback
};

struct FamilySpec {
    std::string_view name;
    int max_playing;
    int gap_ms;
};

inline constexpr std::string_view AUDIO_DIR = "assets/audio/";
inline constexpr std::string_view VARIANT_DIR = "assets/audio/variants/";
inline constexpr std::string_view FEEDBACK_DIR = "assets/effects/feedback33/";
inline constexpr std::string_view MUSIC_DIR = "assets/audio/music/";

inline constexpr std::array<FamilySpec, 3> FAMILIES{{
    {"launch", 2, 180},
    {"impact", 3, 100},
    {"destruction", 2, 160},
}};

inline constexpr std::array<std::string_view, 5> ROCKETS{"rocket", "heavy_rocket", "salvo", "jet",
                                                         "bomb_release"};
inline constexpr std::array<std::string_view, 6> RESULT_SOUNDS{"win",      "lose",       "draw",
                                                               "match_win", "match_lose", "level_up"};
inline constexpr std::array<std::string_view, 7> UI_SOUNDS{"pick",      "win",        "lose",    "draw",
                                                           "match_win", "match_lose", "level_up"};
inline constexpr std::array<std::string_view, 4> LOOPS{"tank_engine", "heli_engine", "jet_engine",
                                                       "heavy_heli_engine"};
inline constexpr std::array<std::string_view, 3> MUSIC_CONTEXTS{"menu", "planning", "battle"};

inline constexpr std::array<KeySpec, 38> KEYS{{
    {"rifle", Layout::two, 1, 0.65, 140, "", ""},
    {"carbine", Layout::two, 1, 0.65, 140, "", ""},
    {"burst_rifle", Layout::two, 1, 0.65, 140, "", ""},
    {"machinegun", Layout::two, 1, 0.65, 140, "", ""},
    {"sniper", Layout::two, 1, 0.65, 140, "", ""},
    {"marksman", Layout::two, 1, 0.65, 140, "", ""},
    {"rotor_shot", Layout::two, 1, 0.65, 140, "", ""},
    {"heavy_rotor_shot", Layout::two, 1, 0.65, 140, "", ""},
    {"tank", Layout::two, 1, 0.65, 140, "", ""},
    {"medium_cannon", Layout::two, 1, 0.65, 140, "", ""},
    {"heavy_cannon", Layout::two, 1, 0.65, 140, "", ""},
    {"light_cannon", Layout::two, 1, 0.65, 140, "", ""},
    {"artillery", Layout::two, 1, 0.65, 140, "", ""},
    {"autocannon", Layout::two, 1, 0.65, 140, "", ""},
    {"flak", Layout::two, 1, 0.65, 140, "", ""},
    {"rocket", Layout::three, 1, 0.48, 140, "launch", ""},
    {"heavy_rocket", Layout::three, 1, 0.48, 140, "launch", ""},
    {"salvo", Layout::three, 1, 0.48, 140, "launch", ""},
    {"jet", Layout::three, 1, 0.48, 140, "launch", ""},
    {"bomb_release", Layout::three, 1, 0.32, 140, "launch", ""},
    {"flame", Layout::one, 1, 0.65, 140, "", ""},
    {"haze", Layout::one, 1, 0.65, 140, "", ""},
    {"laser_pulse", Layout::one, 1, 0.3, 140, "", ""},
    {"battle_start", Layout::one, 1, 0.45, 140, "", ""},
    {"tank_start", Layout::one, 1, 0.45, 140, "", ""},
    {"truck_start", Layout::one, 1, 0.45, 140, "", ""},
    {"impact", Layout::three, 1, 0.44, 260, "impact", ""},
    {"rocket_impact", Layout::three, 1, 0.44, 140, "impact", ""},
    {"explosion", Layout::blast, 2, 0.76, 260, "destruction", ""},
    {"destruction", Layout::blast, 2, 0.76, 140, "destruction", ""},
    {"crash", Layout::three, 2, 0.76, 140, "destruction", ""},
    {"pick", Layout::two, 2, 0.5, 90, "", ""},
    {"win", Layout::feedback, 3, 0.95, 140, "", "round-victory"},
    {"lose", Layout::feedback, 3, 0.95, 140, "", "round-defeat"},
    {"draw", Layout::one, 3, 0.95, 140, "", ""},
    {"match_win", Layout::feedback, 3, 0.95, 140, "", "match-victory"},
    {"match_lose", Layout::feedback, 3, 0.95, 140, "", "match-defeat"},
    {"level_up", Layout::feedback, 3, 0.95, 140, "", "level-up"},
}};

// The attack sound of every unit that fires: unit id -> sound key. Units
// missing here (the mechanic, the income buildings, the healer) make none.
struct AttackSpec {
    std::string_view unit;
    std::string_view key;
};

inline constexpr std::array<AttackSpec, 41> ATTACKS{{
    {"aegis_rifle", "rifle"},
    {"aegis_infiltrator", "rifle"},
    {"dune_skirmisher", "carbine"},
    {"dune_infiltrator", "carbine"},
    {"dune_bike", "carbine"},
    {"forge_line", "burst_rifle"},
    {"forge_infiltrator", "burst_rifle"},
    {"aegis_scout", "machinegun"},
    {"forge_elite", "machinegun"},
    {"aegis_marksman", "sniper"},
    {"dune_ghost", "marksman"},
    {"aegis_kestrel", "rotor_shot"},
    {"forge_hauler", "heavy_rotor_shot"},
    {"aegis_swift", "jet"},
    {"forge_jet", "jet"},
    {"aegis_guardian", "tank"},
    {"forge_anvil", "medium_cannon"},
    {"forge_bulwark", "heavy_cannon"},
    {"dune_rover", "light_cannon"},
    {"forge_mortar", "artillery"},
    {"dune_siege", "artillery"},
    {"forge_sentinel", "autocannon"},
    {"forge_watchtower", "autocannon"},
    {"dune_flak", "flak"},
    {"aegis_at", "rocket"},
    {"aegis_bastion", "rocket"},
    {"forge_lancer", "heavy_rocket"},
    {"dune_spear", "heavy_rocket"},
    {"dune_outpost", "heavy_rocket"},
    {"aegis_horizon", "heavy_rocket"},
    {"dune_salvo", "salvo"},
    {"forge_barrage", "salvo"},
    {"forge_ember", "flame"},
    {"dune_haze", "haze"},
    {"aegis_laser", "laser_pulse"},
    {"aegis_medic", "pick"},
    {"dune_sapper", "explosion"},
    {"field_wall", "explosion"},
    {"aegis_mine", "explosion"},
    {"forge_mine", "explosion"},
    {"dune_mine", "explosion"},
}};

// The attack key of a unit id, or "" when it has none.
inline std::string_view attack_key(std::string_view unit) {
    for (const AttackSpec& spec : ATTACKS) {
        if (spec.unit == unit) return spec.key;
    }
    return {};
}

inline const KeySpec* find_key(std::string_view key) {
    for (const KeySpec& spec : KEYS) {
        if (spec.key == key) return &spec;
    }
    return nullptr;
}

inline const FamilySpec* find_family(std::string_view name) {
    for (const FamilySpec& spec : FAMILIES) {
        if (!name.empty() && spec.name == name) return &spec;
    }
    return nullptr;
}

template <std::size_t N>
bool _contains(const std::array<std::string_view, N>& list, std::string_view key) {
    for (std::string_view item : list) {
        if (item == key) return true;
    }
    return false;
}

inline bool is_result_key(std::string_view key) { return _contains(RESULT_SOUNDS, key); }
inline bool is_ui_key(std::string_view key) { return _contains(UI_SOUNDS, key); }
inline bool is_loop_key(std::string_view key) { return _contains(LOOPS, key); }

// Package paths of a key's samples, in variant order.
inline std::vector<std::string> sample_paths(const KeySpec& spec) {
    const std::string key(spec.key);
    const std::string a = std::string(AUDIO_DIR) + key;
    const std::string v = std::string(VARIANT_DIR) + key;
    switch (spec.layout) {
    case Layout::one: return {a + ".wav"};
    case Layout::two: return {a + ".wav", v + "_2.wav"};
    case Layout::three: return {a + ".wav", v + "_2.wav", v + "_3.wav"};
    case Layout::blast:
        return {std::string(FEEDBACK_DIR) + "explosion.ogg", a + ".wav", v + "_2.wav", v + "_3.wav"};
    case Layout::feedback: return {std::string(FEEDBACK_DIR) + std::string(spec.feedback) + ".ogg"};
    }
    return {};
}

inline std::string loop_path(std::string_view loop) { return std::string(AUDIO_DIR) + std::string(loop) + ".wav"; }

inline std::string music_path(std::string_view context) {
    return std::string(MUSIC_DIR) + std::string(context) + ".ogg";
}

}  // namespace brevanox::sound_keys
