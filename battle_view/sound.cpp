#include "battle_view/sound.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QGuiApplication>

#include "platform/core/config_file.h"

namespace brevanox {

namespace {

constexpr double PITCH_CYCLE[4] = {0.985, 1.01, 1.0, 1.025};
constexpr std::string_view SETTINGS_SECTION = "audio";

sound::clock _steady_clock() {
    const auto start = std::chrono::steady_clock::now();
    return [start] {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count();
    };
}

double _clamp_level(double value) {
    if (!(value > 0.0)) return 0.0;  // also NaN
    return std::min(value, 1.0);
}

// A stored volume: a real (or whole number) from 0 to 1.
bool _read_volume(const config_file& file, std::string_view key, double fallback, double& out) {
    if (!file.get(SETTINGS_SECTION, key)) {
        out = fallback;
        return true;
    }
    const std::optional<double> value = file.get_real(SETTINGS_SECTION, key);
    if (!value || !(*value >= 0.0 && *value <= 1.0)) return false;
    out = *value;
    return true;
}

}  // namespace

double level_db(double linear) { return 20.0 * std::log10(std::max(sound::SILENT, linear)); }

sound::sound(std::unique_ptr<audio_backend> backend, clock now_us, QObject* parent)
    : QObject(parent), backend_(std::move(backend)), now_us_(now_us ? std::move(now_us) : _steady_clock()) {
    setObjectName(QStringLiteral("Sound"));

    voices_.resize(VOICE_COUNT);
    for (Voice& v : voices_) v.player = backend_->create_player();
    for (std::string_view loop : LOOPS) engines_[std::string(loop)].player = backend_->create_player();
    music_ = backend_->create_player();
    music_tail_ = backend_->create_player();

    for (const sound_keys::KeySpec& spec : sound_keys::KEYS) {
        std::vector<audio_backend::sample_id>& list = samples_[std::string(spec.key)];
        for (const std::string& path : sound_keys::sample_paths(spec)) {
            const audio_backend::sample_id id = backend_->load_sample(path);
            if (id >= 0) list.push_back(id);
        }
    }
    for (auto& [loop, engine] : engines_) engine.sample = backend_->load_sample(sound_keys::loop_path(loop));

    set_levels(DEFAULT_EFFECTS, DEFAULT_MUSIC);

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { set_focused(state == Qt::ApplicationActive); });
    }
}

sound::~sound() {
    for (const Voice& v : voices_) backend_->destroy_player(v.player);
    for (const auto& [loop, engine] : engines_) backend_->destroy_player(engine.player);
    backend_->destroy_player(music_);
    backend_->destroy_player(music_tail_);
    backend_->forget_samples();
}

std::int64_t sound::now_ms() const { return now_us_() / 1000; }

bool sound::effects_active() const { return effects_volume_ > 0.0 && !paused_ && focused_; }

// ---- effect sounds -------------------------------------------------------

void sound::play(std::string_view key) { _start(key); }

audio_backend::sample_id sound::_start(std::string_view key) {
    const sound_keys::KeySpec* spec = sound_keys::find_key(key);
    if (!effects_active() || spec == nullptr) return -1;
    const auto samples = samples_.find(key);
    if (samples == samples_.end() || samples->second.empty()) return -1;

    const std::int64_t now = now_ms();
    if (const auto it = cooldowns_.find(key); it != cooldowns_.end() && now < it->second) return -1;

    const sound_keys::FamilySpec* family = sound_keys::find_family(spec->family);
    const std::string family_key = family ? "family:" + std::string(family->name) : std::string();
    if (family) {
        if (const auto it = cooldowns_.find(family_key); it != cooldowns_.end() && now < it->second) return -1;
        if (_family_playing(family->name) >= family->max_playing) return -1;
    }

    if (budget_frame_ != frame_) {
        budget_frame_ = frame_;
        budget_starts_ = 0;
    }
    if (spec->priority == 1 && budget_starts_ >= FRAME_BUDGET) return -1;

    const int index = _choose_voice(spec->priority);
    if (index < 0) return -1;

    std::int64_t& n = variant_cursor_[std::string(key)];
    const std::vector<audio_backend::sample_id>& variants = samples->second;
    const audio_backend::sample_id sample = variants[static_cast<std::size_t>(n % std::ssize(variants))];
    const double pitch = (spec->priority >= 2 || key == "battle_start") ? 1.0 : PITCH_CYCLE[n % 4];
    ++n;

    Voice& v = voices_[static_cast<std::size_t>(index)];
    v.ui_sound = sound_keys::is_ui_key(key);
    v.sound_key = std::string(key);
    v.sound_family = family ? std::string(family->name) : std::string();
    v.priority = spec->priority;
    v.gain = spec->gain;
    backend_->set_volume_db(v.player, level_db(effects_volume_ * v.gain));
    backend_->set_pitch(v.player, pitch);
    backend_->play(v.player, sample, false);

    cursor_ = (index + 1) % VOICE_COUNT;
    cooldowns_[std::string(key)] = now + spec->cooldown_ms;
    if (family) cooldowns_[family_key] = now + family->gap_ms;
    if (spec->priority == 1) ++budget_starts_;
    return sample;
}

int sound::_choose_voice(int priority) const {
    for (int step = 0; step < VOICE_COUNT; ++step) {
        const int index = (cursor_ + step) % VOICE_COUNT;
        if (!backend_->active(voices_[static_cast<std::size_t>(index)].player)) return index;
    }
    for (int step = 0; step < VOICE_COUNT; ++step) {
        const int index = (cursor_ + step) % VOICE_COUNT;
        if (voices_[static_cast<std::size_t>(index)].priority <= priority) return index;
    }
    return -1;
}

int sound::_family_playing(std::string_view family) const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) {
        return v.sound_family == family && backend_->active(v.player);
    }));
}

void sound::_stop_result_voices() {
    for (const Voice& v : voices_) {
        if (sound_keys::is_result_key(v.sound_key)) backend_->stop(v.player);
    }
}

void sound::_stop_all_voices() {
    for (const Voice& v : voices_) backend_->stop(v.player);
}

void sound::stop_effect_voices() {
    for (const Voice& v : voices_) {
        if (!v.ui_sound) backend_->stop(v.player);
    }
}

void sound::clear_cooldowns() { cooldowns_.clear(); }

// ---- jingles -------------------------------------------------------------

void sound::play_milestone(std::string_view key) {
    if (!sound_keys::is_result_key(key)) return;
    _stop_result_voices();
    duck_left_ = 0.0;
    if (const auto it = cooldowns_.find(key); it != cooldowns_.end()) cooldowns_.erase(it);
    const audio_backend::sample_id started = _start(key);
    if (started >= 0) duck_left_ = backend_->sample_length(started);
    _apply_music_levels();
}

void sound::play_result(int winner, int local_team, bool complete) {
    std::string result = "win";
    if (winner < 0) {
        result = "draw";
    } else if (local_team >= 0 && winner != local_team) {
        result = "lose";
    }
    play_milestone(complete && result != "draw" ? "match_" + result : result);
}

void sound::stop_milestone() {
    _stop_result_voices();
    duck_left_ = 0.0;
    _apply_music_levels();
}

// ---- music ---------------------------------------------------------------

double sound::_base_level(std::string_view context) const {
    const double base = music_volume_ * (context == "battle" ? 0.58 : 0.75);
    return duck_left_ > 0.0 ? base * DUCK_FACTOR : base;
}

double sound::_blend() const { return std::clamp(crossfade_left_ / CROSSFADE_SECONDS, 0.0, 1.0); }

void sound::_apply_music_levels() {
    const double b = _blend();
    backend_->set_volume_db(music_, level_db(_base_level(music_context_) * (1.0 - b)));
    backend_->set_volume_db(music_tail_, level_db(_base_level(tail_context_) * b * tail_gain_));
}

void sound::_refresh_music() {
    if (music_volume_ <= 0.0) {
        backend_->stop(music_);
        backend_->stop(music_tail_);
    } else if (music_has_track_ && !backend_->active(music_)) {
        backend_->play_stream(music_);
    }
    const bool hold = paused_ || !focused_;
    backend_->set_paused(music_, hold);
    backend_->set_paused(music_tail_, hold);
    _apply_music_levels();
}

void sound::set_music(std::string_view faction, std::string_view context) {
    faction_ = (faction == "Aegis" || faction == "Forge" || faction == "Dune") ? std::string(faction) : "Aegis";
    const bool known = std::find(sound_keys::MUSIC_CONTEXTS.begin(), sound_keys::MUSIC_CONTEXTS.end(), context) !=
                       sound_keys::MUSIC_CONTEXTS.end();
    const std::string next = known ? std::string(context) : "planning";

    if (next != music_context_) {
        const double b = _blend();
        if (backend_->active(music_tail_) && b * tail_gain_ > 1.0 - b) {
            // The outgoing track is still the louder one: it keeps fading from
            // where it is and the half-risen track is dropped.
            backend_->stop(music_);
            tail_gain_ *= b;
        } else {
            backend_->stop(music_tail_);
            std::swap(music_, music_tail_);
            std::swap(music_has_track_, tail_has_track_);
            tail_gain_ = 1.0 - b;
            tail_context_ = music_context_;
        }
        music_context_ = next;
        music_has_track_ = backend_->set_stream(music_, sound_keys::music_path(next));
        crossfade_left_ = CROSSFADE_SECONDS;
    }
    _refresh_music();
}

// ---- levels, pause, focus ------------------------------------------------

void sound::set_levels(double effects, double songs) {
    const double e = _clamp_level(effects);
    const double m = _clamp_level(songs);
    const bool changed = e != effects_volume_ || m != music_volume_;
    effects_volume_ = e;
    music_volume_ = m;
    for (const Voice& v : voices_) backend_->set_volume_db(v.player, level_db(effects_volume_ * v.gain));
    if (!effects_active()) {
        _stop_all_voices();
        for (auto& [loop, engine] : engines_) {
            backend_->stop(engine.player);
            engine.level = 0.0;
        }
        duck_left_ = 0.0;
    }
    _refresh_music();
    if (changed) emit levels_changed();
}

void sound::set_paused(bool value) {
    paused_ = value;
    for (const Voice& v : voices_) backend_->set_paused(v.player, value);
    if (value) {
        stop_engines();
        duck_left_ = 0.0;
    }
    _refresh_music();
}

void sound::set_focused(bool value) {
    if (value == focused_) return;
    focused_ = value;
    if (!value) {
        _stop_all_voices();
        stop_engines();
        duck_left_ = 0.0;
    }
    _refresh_music();
    emit focused_changed(focused_);
}

// ---- engine loops --------------------------------------------------------

sound::Engine* sound::_engine(std::string_view loop) {
    const auto it = engines_.find(loop);
    return it == engines_.end() ? nullptr : &it->second;
}

const sound::Engine* sound::_engine(std::string_view loop) const {
    const auto it = engines_.find(loop);
    return it == engines_.end() ? nullptr : &it->second;
}

void sound::set_engine_target(std::string_view loop, bool needed) {
    if (Engine* e = _engine(loop)) e->target = needed ? 1 : 0;
}

int sound::engine_target(std::string_view loop) const {
    const Engine* e = _engine(loop);
    return e ? e->target : 0;
}

bool sound::engine_playing(std::string_view loop) const {
    const Engine* e = _engine(loop);
    return e && backend_->active(e->player);
}

void sound::start_engine(std::string_view loop) {
    Engine* e = _engine(loop);
    if (e == nullptr || e->sample < 0 || backend_->active(e->player)) return;
    e->level = SILENT;
    backend_->set_volume_db(e->player, level_db(SILENT));
    backend_->play(e->player, e->sample, true);
}

void sound::stop_engines() {
    for (auto& [loop, engine] : engines_) {
        backend_->stop(engine.player);
        engine.target = 0;
        engine.level = 0.0;
    }
}

audio_backend::player_id sound::engine_player(std::string_view loop) const {
    const Engine* e = _engine(loop);
    return e ? e->player : -1;
}

double sound::engine_level(std::string_view loop) const {
    const Engine* e = _engine(loop);
    return e ? e->level : 0.0;
}

// ---- frame update --------------------------------------------------------

void sound::process(double delta) {
    ++frame_;
    backend_->update();
    if (paused_ || !focused_) return;
    const double dt = std::max(0.0, delta);

    crossfade_left_ = std::max(0.0, crossfade_left_ - dt);
    duck_left_ = std::max(0.0, duck_left_ - dt);
    if (crossfade_left_ <= 0.0) backend_->stop(music_tail_);
    _apply_music_levels();

    if (!effects_active()) return;
    const double step = ENGINE_RATE * dt;
    for (auto& [loop, engine] : engines_) {
        const double goal = engine.target * effects_volume_ * ENGINE_LEVEL;
        engine.level = engine.level < goal ? std::min(goal, engine.level + step) : std::max(goal, engine.level - step);
        backend_->set_volume_db(engine.player, level_db(engine.level));
        if (engine.target == 0 && engine.level <= SILENT) backend_->stop(engine.player);
    }
}

// ---- battle audio --------------------------------------------------------

namespace {

bool _is_jet(std::string_view kind) { return kind == "aegis_swift" || kind == "forge_jet"; }

bool _tank_start(std::string_view kind) {
    return kind == "aegis_guardian" || kind == "forge_bulwark" || kind == "dune_rover";
}

// The engine loop a living unit needs, or "" for none.
std::string_view _loop_of(const BattleUnit& unit, bool moving) {
    if (unit.category == unit_category::vehicle) return moving ? "tank_engine" : "";
    if (unit.category != unit_category::air) return "";
    if (_is_jet(unit.kind)) return "jet_engine";
    return unit.kind == "forge_hauler" ? "heavy_heli_engine" : "heli_engine";
}

const BattleUnit* _unit_at(std::span<const BattleUnit> units, int uid) {
    return uid >= 0 && static_cast<std::size_t>(uid) < units.size() ? &units[static_cast<std::size_t>(uid)]
                                                                     : nullptr;
}

}  // namespace

void sound::begin_battle(std::span<const BattleUnit> units) {
    stop_battle();
    battle_active_ = true;
    clear_cooldowns();
    set_music(faction_, "battle");
    play("battle_start");
    // The key cooldowns let one of each start sound through.
    for (const BattleUnit& unit : units) {
        last_positions_[unit.uid] = {unit.x, unit.y};
        if (unit.category == unit_category::vehicle && !unit.stationary) {
            play(_tank_start(unit.kind) ? "tank_start" : "truck_start");
        }
    }
}

void sound::update_battle(std::span<const PendingShot> events, std::span<const BattleUnit> units, bool playing,
                          double /*battle_speed*/, bool /*stage_driven*/) {
    if (!_battle_heard(units, playing)) return;
    for (const PendingShot& shot : events) _attack_sound(shot.event, units);
    _engine_step(units);
}

void sound::update_battle(std::span<const BattleEvent> events, std::span<const BattleUnit> units, bool playing,
                          double /*battle_speed*/, bool /*stage_driven*/) {
    if (!_battle_heard(units, playing)) return;
    for (const BattleEvent& event : events) _attack_sound(event, units);
    _engine_step(units);
}

bool sound::_battle_heard(std::span<const BattleUnit> units, bool playing) {
    if (battle_active_ && playing && effects_active()) return true;
    // Remembering where everything stands keeps a paused or resumed battle
    // from counting the jump as movement.
    stop_engines();
    for (const BattleUnit& unit : units) last_positions_[unit.uid] = {unit.x, unit.y};
    return false;
}

void sound::_engine_step(std::span<const BattleUnit> units) {
    const std::int64_t now = now_ms();
    if (now < engine_check_) return;
    engine_check_ = now + ENGINE_CHECK_MS;
    _check_engines(units);
}

void sound::_attack_sound(const BattleEvent& event, std::span<const BattleUnit> units) {
    const BattleUnit* source = _unit_at(units, event.source_uid);
    if (source == nullptr || source->mine) return;  // a mine's blast is the stage's cue
    std::string_view key;
    switch (event.effect) {
    case BattleEffect::heal:
    case BattleEffect::arrival:
    case BattleEffect::repair: return;
    case BattleEffect::sentry: key = "machinegun"; break;
    case BattleEffect::missile: key = "heavy_rocket"; break;
    default: key = sound_keys::attack_key(source->kind); break;
    }
    if (_is_jet(source->kind) && event.effect != BattleEffect::sentry) {
        const BattleUnit* target = _unit_at(units, event.target_uid);
        if (target != nullptr && !target->is_air()) key = "bomb_release";
    }
    if (!key.empty()) play(key);
}

void sound::_check_engines(std::span<const BattleUnit> units) {
    std::map<std::string_view, bool, std::less<>> needed;
    for (std::string_view loop : LOOPS) needed[loop] = false;
    for (const BattleUnit& unit : units) {
        // A uid seen for the first time is remembered where it stands: not moving.
        const auto it = last_positions_.try_emplace(unit.uid, unit.x, unit.y).first;
        const std::int64_t dx = std::int64_t{unit.x} - it->second.first;
        const std::int64_t dy = std::int64_t{unit.y} - it->second.second;
        it->second = {unit.x, unit.y};
        if (unit.hp <= 0) continue;
        const std::string_view loop = _loop_of(unit, dx * dx + dy * dy > 1);
        if (!loop.empty()) needed[loop] = true;
    }
    for (const auto& [loop, need] : needed) {
        set_engine_target(loop, need);
        if (need) start_engine(loop);
    }
}

void sound::stop_battle() {
    stop_engines();
    stop_effect_voices();
    last_positions_.clear();
    engine_check_ = 0;
    if (battle_active_) {
        battle_active_ = false;
        set_music(faction_, "menu");
    }
}

void sound::finish_battle_presentation() {
    stop_engines();
    last_positions_.clear();
    battle_active_ = false;
    set_music(faction_, "menu");
}

// ---- settings ------------------------------------------------------------

bool sound::_read_settings(const std::filesystem::path& path, double& effects, double& songs) const {
    config_file file;
    if (path.empty() || file.load(path) != config_file::status::ok) return false;
    bool enabled = true;
    if (file.get(SETTINGS_SECTION, "enabled")) {
        const std::optional<bool> flag = file.get_bool(SETTINGS_SECTION, "enabled");
        if (!flag) return false;
        enabled = *flag;
    }
    return _read_volume(file, "effects", enabled ? DEFAULT_EFFECTS : 0.0, effects) &&
           _read_volume(file, "music", enabled ? DEFAULT_MUSIC : 0.0, songs);
}

void sound::load_settings(const std::filesystem::path& path) {
    double effects = 0.0;
    double songs = 0.0;
    if (_read_settings(path, effects, songs)) set_levels(effects, songs);
}

void sound::save_settings(const std::filesystem::path& path) const {
    if (path.empty()) return;
    // Keeps every other section and key; an existing file that cannot be read
    // is left alone rather than replaced by one holding only our section.
    update_config_section(path, SETTINGS_SECTION, {{"effects", effects_volume_}, {"music", music_volume_}});
}

}  // namespace brevanox
