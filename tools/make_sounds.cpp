// Synthesises every sound of the game: each variant of each effect key, the
// engine loops, the result jingles and the three music tracks, written under
// <package root>/assets/... as 16-bit WAV or Ogg Vorbis. Everything comes from
// seeded noise, oscillators and simple filters, so each run (with g++ or
// clang) writes the same files byte for byte.
//
// usage: make_sounds <package root> [stamp file]
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "battle_view/sound_keys.h"
#include "tools/xorshift_rng.h"

namespace {

namespace fs = std::filesystem;
using brevanox::sound_keys::KeySpec;

constexpr int RATE = 48000;
constexpr double TAU = 2.0 * std::numbers::pi;
constexpr double EFFECT_PEAK = 0.70;  // about -3 dBFS
constexpr double OGG_PEAK = 0.63;     // about -4 dBFS, room for the codec's overshoot

using mono = std::vector<double>;

struct stereo {
    mono left;
    mono right;
};

// ---- deterministic noise ----------------------------------------------------

using brevanox::tools::rng;

std::uint32_t seed_of(std::string_view text, int variant) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h ^ (static_cast<std::uint32_t>(variant) * 0x85ebca6bu);
}

std::size_t frames(double seconds) { return static_cast<std::size_t>(std::lround(seconds * RATE)); }
double time_of(std::size_t i) { return static_cast<double>(i) / RATE; }
double seconds_of(const mono& s) { return time_of(s.size()); }

// ---- building blocks ------------------------------------------------------------

// A one-pole low-pass (or, with high = true, the matching high-pass).
struct one_pole {
    double a;
    double z = 0.0;
    explicit one_pole(double cutoff) : a(1.0 - std::exp(-TAU * cutoff / RATE)) {}
    double low(double x) { return z += a * (x - z); }
    double high(double x) { return x - low(x); }
};

// Chamberlin state-variable band-pass with a cutoff that may move per sample.
struct band_pass {
    double q;
    double low = 0.0;
    double band = 0.0;
    explicit band_pass(double damping) : q(damping) {}
    double step(double x, double centre) {
        const double f = 2.0 * std::sin(std::numbers::pi * std::min(centre, RATE / 6.0) / RATE);
        low += f * band;
        const double high = x - low - q * band;
        band += f * high;
        return band;
    }
};

double decay(double t, double tau) { return std::exp(-t / tau); }
double attack(double t, double rise) { return rise <= 0.0 ? 1.0 : std::min(1.0, t / rise); }

void add(mono& into, const mono& from, double at_seconds, double level = 1.0) {
    const std::size_t start = frames(at_seconds);
    if (into.size() < start + from.size()) into.resize(start + from.size());
    for (std::size_t i = 0; i < from.size(); ++i) into[start + i] += from[i] * level;
}

void normalise(mono& s, double peak) {
    double top = 0.0;
    for (double v : s) top = std::max(top, std::fabs(v));
    if (top <= 0.0) return;
    const auto k = peak / top;
    for (double& v : s) v *= k;
}

// Short fades at both ends so nothing starts or stops with a click.
void fade_edges(mono& s, double in_seconds = 0.001, double out_seconds = 0.02) {
    const std::size_t in = std::min(s.size(), frames(in_seconds));
    const std::size_t out = std::min(s.size(), frames(out_seconds));
    for (std::size_t i = 0; i < in; ++i) s[i] *= static_cast<double>(i) / static_cast<double>(in);
    for (std::size_t i = 0; i < out; ++i) {
        s[s.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(out);
    }
}

// ---- gunfire and blasts -------------------------------------------------------

// One report of a gun or a blast: a bright crack, a noisy body, a falling
// low thump and a darker tail. Levels of 0 leave a layer out.
struct report {
    double length = 0.3;
    double crack = 0.0, crack_cut = 2500.0, crack_tau = 0.012;
    double body = 0.0, body_cut = 3000.0, body_tau = 0.03;
    double thump = 0.0, thump_hz = 150.0, thump_drop = 0.5, thump_tau = 0.03;
    double tail = 0.0, tail_cut = 600.0, tail_tau = 0.15;
};

mono render(const report& r, rng& g) {
    mono out(frames(r.length));
    one_pole crack_hp(r.crack_cut), crack_hp2(r.crack_cut);
    one_pole body_lp(r.body_cut), body_lp2(r.body_cut);
    one_pole tail_lp(r.tail_cut), tail_lp2(r.tail_cut);
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = time_of(i);
        const double n = g.noise();
        double v = r.crack * crack_hp2.high(crack_hp.high(n)) * decay(t, r.crack_tau);
        v += r.body * body_lp2.low(body_lp.low(n)) * decay(t, r.body_tau) * attack(t, 0.001);
        const double hz = r.thump_hz * (r.thump_drop + (1.0 - r.thump_drop) * decay(t, r.thump_tau));
        phase += TAU * hz / RATE;
        v += r.thump * std::sin(phase) * decay(t, r.thump_tau * 1.5) * attack(t, 0.002);
        v += r.tail * tail_lp2.low(tail_lp.low(n)) * decay(t, r.tail_tau) * attack(t, 0.01) * 4.0;
        out[i] = v;
    }
    return out;
}

// The same report several times, each a little different.
mono volley(report r, int count, double interval, rng& g) {
    mono out;
    for (int k = 0; k < count; ++k) {
        report shot = r;
        shot.thump_hz *= g.range(0.94, 1.06);
        shot.crack *= g.range(0.85, 1.0);
        const double at = interval * k + g.range(0.0, interval * 0.08);
        add(out, render(shot, g), at);
    }
    return out;
}

// Variants differ by a few per cent in pitch and length.
report vary(report r, rng& g) {
    const double k = g.range(0.92, 1.08);
    r.thump_hz *= k;
    r.crack_cut *= k;
    r.body_cut *= k;
    r.tail_tau *= g.range(0.9, 1.1);
    return r;
}

report small_arm(double crack, double body_cut, double thump_hz, double tail) {
    report r;
    r.length = 0.32;
    r.crack = crack;
    r.body = 0.5;
    r.body_cut = body_cut;
    r.thump = 0.3;
    r.thump_hz = thump_hz;
    r.thump_tau = 0.02;
    r.tail = tail;
    r.tail_cut = 1800.0;
    r.tail_tau = 0.08;
    return r;
}

report cannon(double thump_hz, double length) {
    report r;
    r.length = length;
    r.crack = 0.35;
    r.crack_cut = 1500.0;
    r.crack_tau = 0.01;
    r.body = 0.8;
    r.body_cut = 700.0;
    r.body_tau = 0.12;
    r.thump = 1.0;
    r.thump_hz = thump_hz;
    r.thump_drop = 0.55;
    r.thump_tau = 0.12;
    r.tail = 0.35;
    r.tail_cut = 320.0;
    r.tail_tau = length * 0.3;
    return r;
}

report blast(double length) {
    report r;
    r.length = length;
    r.crack = 0.25;
    r.crack_cut = 1200.0;
    r.crack_tau = 0.015;
    r.body = 1.0;
    r.body_cut = 380.0;
    r.body_tau = 0.35;
    r.thump = 1.0;
    r.thump_hz = 55.0;
    r.thump_drop = 0.5;
    r.thump_tau = 0.3;
    r.tail = 0.5;
    r.tail_cut = 180.0;
    r.tail_tau = length * 0.35;
    return r;
}

// Decaying inharmonic partials: struck metal.
mono clang(double base_hz, double tau, double length, rng& g) {
    mono out(frames(length));
    const double ratios[] = {1.0, 1.59, 2.13, 2.87, 3.61};
    for (double ratio : ratios) {
        const double hz = base_hz * ratio * g.range(0.98, 1.02);
        const double level = 0.3 / ratio;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = time_of(i);
            out[i] += level * std::sin(TAU * hz * t) * decay(t, tau / ratio) * attack(t, 0.001);
        }
    }
    return out;
}

// Noise through a band-pass whose centre glides from one frequency to another.
mono whoosh(double from_hz, double to_hz, double length, double rise, double tau, rng& g) {
    mono out(frames(length));
    band_pass bp(0.35);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = time_of(i);
        const double u = t / length;
        const double centre = from_hz * std::pow(to_hz / from_hz, u);
        out[i] = bp.step(g.noise(), centre) * attack(t, rise) * decay(t, tau);
    }
    return out;
}

// A sine glide with a few harmonics, for whistles and zaps.
mono glide(double from_hz, double to_hz, double length, double tau, double harmonics) {
    mono out(frames(length));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = time_of(i);
        const double hz = from_hz * std::pow(to_hz / from_hz, t / length);
        phase += TAU * hz / RATE;
        const double v = std::sin(phase) + harmonics * std::sin(3.0 * phase) / 3.0 + harmonics * std::sin(5.0 * phase) / 5.0;
        out[i] = v * decay(t, tau) * attack(t, 0.003);
    }
    return out;
}

// An engine's firing pulses: harmonics of a rising rate, with a noisy edge.
mono engine_pulses(double from_hz, double to_hz, double length, int harmonics, double noise, rng& g) {
    mono out(frames(length));
    double phase = 0.0;
    one_pole lp(900.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = time_of(i);
        const double hz = from_hz + (to_hz - from_hz) * std::min(1.0, t / (length * 0.6));
        phase += TAU * hz / RATE;
        double v = 0.0;
        for (int h = 1; h <= harmonics; ++h) v += std::sin(h * phase) / h;
        v += noise * lp.low(g.noise()) * 4.0;
        out[i] = v;
    }
    return out;
}

// ---- tonal parts: jingles and music ------------------------------------------

double note_hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

enum class timbre { bell, pluck, pad, brass, bass, lead };

// One note; `into` wraps around its end when wrap is true (seamless loops).
void note(mono& into, double at, double length, int midi, double level, timbre kind, bool wrap = false) {
    const double hz = note_hz(midi);
    // Struck timbres ring on after the note; every note fades out at its very
    // end so none stops with a click.
    const bool struck = kind == timbre::bell || kind == timbre::pluck;
    const double ring = length + (struck ? 0.6 : 0.4);
    const std::size_t start = frames(at);
    const std::size_t n = frames(ring);
    if (!wrap && into.size() < start + n) into.resize(start + n);
    one_pole lp(kind == timbre::brass ? 2400.0 : 3500.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = time_of(i);
        const double p = TAU * hz * t;
        double v = 0.0;
        double env = 0.0;
        switch (kind) {
        case timbre::bell:
            v = std::sin(p) + 0.35 * std::sin(2.0 * p) * decay(t, 0.25) + 0.15 * std::sin(3.01 * p) * decay(t, 0.12);
            env = attack(t, 0.004) * decay(t, 0.45);
            break;
        case timbre::pluck:
            v = std::sin(p) + 0.5 * std::sin(2.0 * p) * decay(t, 0.1) + 0.25 * std::sin(3.0 * p) * decay(t, 0.06);
            env = attack(t, 0.003) * decay(t, 0.22);
            break;
        case timbre::pad:
            v = std::sin(p) + 0.5 * std::sin(p * 1.004) + 0.3 * std::sin(2.0 * p * 0.998) + 0.15 * std::sin(3.0 * p);
            env = attack(t, 0.25) * (t < length ? 1.0 : decay(t - length, 0.15));
            break;
        case timbre::brass: {
            double saw = 0.0;
            for (int h = 1; h <= 8; ++h) saw += std::sin(h * p) / h;
            v = lp.low(saw) * 1.6;
            env = attack(t, 0.03) * (t < length ? 1.0 - 0.2 * std::min(1.0, t / 0.2) : 0.8 * decay(t - length, 0.06));
            break;
        }
        case timbre::bass:
            v = std::sin(p) + 0.3 * std::sin(2.0 * p) + 0.1 * std::sin(3.0 * p);
            env = attack(t, 0.005) * (t < length ? decay(t, 0.5) : decay(length, 0.5) * decay(t - length, 0.03));
            break;
        case timbre::lead:
            v = std::sin(p + 0.6 * std::sin(p)) + 0.004 * std::sin(TAU * 5.5 * t);
            env = attack(t, 0.01) * (t < length ? 1.0 - 0.3 * std::min(1.0, t / length) : 0.7 * decay(t - length, 0.05));
            break;
        }
        env *= std::min(1.0, (ring - t) / 0.03);
        std::size_t at_index = start + i;
        if (wrap) at_index %= into.size();
        into[at_index] += level * v * env;
    }
}

void kick(mono& into, double at, double level) {
    const std::size_t start = frames(at);
    double phase = 0.0;
    for (std::size_t i = 0; i < frames(0.6); ++i) {
        const double t = time_of(i);
        phase += TAU * (45.0 + 90.0 * decay(t, 0.03)) / RATE;
        into[(start + i) % into.size()] += level * std::sin(phase) * decay(t, 0.12) * attack(t, 0.001);
    }
}

void snare(mono& into, double at, double level, rng& g) {
    const std::size_t start = frames(at);
    one_pole hp(1200.0);
    for (std::size_t i = 0; i < frames(0.25); ++i) {
        const double t = time_of(i);
        const double v = hp.high(g.noise()) * decay(t, 0.06) + 0.5 * std::sin(TAU * 185.0 * t) * decay(t, 0.04);
        into[(start + i) % into.size()] += level * v * attack(t, 0.001);
    }
}

void hat(mono& into, double at, double level, rng& g) {
    const std::size_t start = frames(at);
    one_pole hp(7000.0), hp2(7000.0);
    for (std::size_t i = 0; i < frames(0.06); ++i) {
        const double t = time_of(i);
        into[(start + i) % into.size()] +=
            (level * hp2.high(hp.high(g.noise())) * decay(t, 0.015));
    }
}

// A jingle: notes of (offset in beats, length in beats, midi note).
struct step {
    double beat;
    double beats;
    int midi;
};

mono jingle(const std::vector<step>& steps, double beat_seconds, timbre kind, double tail) {
    mono out;
    for (const step& s : steps) note(out, s.beat * beat_seconds, s.beats * beat_seconds, s.midi, 0.3, kind);
    out.resize(out.size() + frames(tail));
    return out;
}

// ---- the sounds by key ------------------------------------------------------------

mono effect(std::string_view key, int variant) {
    rng g(seed_of(key, variant));
    const auto shot = [&](report r) { return render(vary(r, g), g); };
    if (key == "rifle") return shot(small_arm(1.0, 3200.0, 190.0, 0.12));
    if (key == "carbine") return shot(small_arm(0.9, 3600.0, 230.0, 0.08));
    if (key == "burst_rifle") return volley(vary(small_arm(0.9, 3000.0, 200.0, 0.08), g), 3, 0.085, g);
    if (key == "machinegun") return volley(vary(small_arm(0.8, 2600.0, 170.0, 0.1), g), 5, 0.07, g);
    if (key == "sniper" || key == "marksman") {
        report r = small_arm(1.0, 4000.0, key == "sniper" ? 160.0 : 200.0, 0.3);
        r.length = key == "sniper" ? 0.9 : 0.75;
        r.crack_tau = 0.016;
        r.tail_tau = key == "sniper" ? 0.25 : 0.2;
        return shot(r);
    }
    if (key == "rotor_shot") return volley(vary(small_arm(0.7, 2400.0, 150.0, 0.1), g), 4, 0.06, g);
    if (key == "heavy_rotor_shot") {
        report r = small_arm(0.6, 1800.0, 110.0, 0.15);
        r.thump = 0.6;
        return volley(vary(r, g), 4, 0.09, g);
    }
    if (key == "tank") return shot(cannon(75.0, 1.3));
    if (key == "medium_cannon") return shot(cannon(88.0, 1.1));
    if (key == "heavy_cannon") return shot(cannon(58.0, 1.5));
    if (key == "light_cannon") return shot(cannon(115.0, 0.8));
    if (key == "artillery") {
        report r = cannon(48.0, 2.0);
        r.tail = 0.6;
        r.tail_tau = 0.7;
        return shot(r);
    }
    if (key == "autocannon") {
        report r = cannon(150.0, 0.35);
        r.body_cut = 1500.0;
        r.thump_tau = 0.04;
        r.body_tau = 0.05;
        return volley(vary(r, g), 3, 0.11, g);
    }
    if (key == "flak") {
        report r = cannon(190.0, 0.4);
        r.body_cut = 2000.0;
        r.body_tau = 0.05;
        mono out = volley(vary(r, g), 2, 0.14, g);
        report pop = r;
        pop.thump = 0.4;
        pop.tail = 0.4;
        pop.tail_tau = 0.15;
        add(out, render(pop, g), 0.32, 0.6);
        return out;
    }
    if (key == "rocket" || key == "heavy_rocket") {
        const bool heavy = key == "heavy_rocket";
        report pop = small_arm(0.5, 2000.0, heavy ? 110.0 : 160.0, 0.0);
        pop.length = 0.2;
        mono out = render(vary(pop, g), g);
        const double k = g.range(0.93, 1.07);
        add(out, whoosh((heavy ? 500.0 : 800.0) * k, (heavy ? 1700.0 : 2600.0) * k, heavy ? 1.1 : 0.9, 0.05, 0.35, g), 0.01,
            1.2);
        return out;
    }
    if (key == "salvo") {
        mono out;
        for (int k = 0; k < 4; ++k) add(out, whoosh(700.0 * g.range(0.9, 1.1), 2200.0, 0.6, 0.03, 0.2, g), 0.12 * k);
        return out;
    }
    if (key == "jet") {
        report r = small_arm(0.8, 3800.0, 240.0, 0.05);
        r.length = 0.12;
        mono out = volley(vary(r, g), 6, 0.045, g);
        add(out, whoosh(1200.0, 600.0, 0.6, 0.1, 0.3, g), 0.0, 0.8);
        return out;
    }
    if (key == "bomb_release") {
        mono out = clang(640.0 * g.range(0.95, 1.05), 0.08, 0.3, g);
        report thud = small_arm(0.2, 900.0, 260.0, 0.0);
        thud.length = 0.15;
        add(out, render(thud, g), 0.0, 0.8);
        add(out, glide(2300.0 * g.range(0.95, 1.05), 900.0, 0.9, 1.2, 0.1), 0.12, 0.25);
        return out;
    }
    if (key == "flame") {
        mono out(frames(0.9));
        one_pole lp(700.0), lp2(700.0);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = time_of(i);
            const double flicker = 0.75 + 0.25 * std::sin(TAU * 11.0 * t + 0.7 * std::sin(TAU * 3.0 * t));
            out[i] = lp2.low(lp.low(g.noise())) * 6.0 * flicker * attack(t, 0.06) *
                                        (t < 0.6 ? 1.0 : decay(t - 0.6, 0.1));
        }
        for (int k = 0; k < 7; ++k) {
            report crackle = small_arm(0.3, 2200.0, 300.0, 0.0);
            crackle.length = 0.03;
            crackle.body = 0.0;
            crackle.thump = 0.0;
            const double at = g.range(0.05, 0.7);
            add(out, render(crackle, g), at, 0.5);
        }
        return out;
    }
    if (key == "haze") {
        mono out(frames(1.0));
        band_pass bp(0.6);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = time_of(i);
            out[i] = bp.step(g.noise(), 4200.0 + 800.0 * std::sin(TAU * 2.0 * t)) * attack(t, 0.12) *
                                        (t < 0.7 ? 1.0 : decay(t - 0.7, 0.08));
        }
        return out;
    }
    if (key == "laser_pulse") {
        mono out = glide(1900.0, 420.0, 0.35, 0.12, 0.5);
        add(out, whoosh(5000.0, 3000.0, 0.05, 0.0, 0.015, g), 0.0, 0.4);
        return out;
    }
    if (key == "battle_start") {
        mono out;
        note(out, 0.0, 0.18, 67, 0.3, timbre::brass);
        note(out, 0.2, 0.18, 67, 0.3, timbre::brass);
        note(out, 0.4, 0.5, 72, 0.35, timbre::brass);
        return out;
    }
    if (key == "tank_start" || key == "truck_start") {
        const bool tank = key == "tank_start";
        mono out(frames(0.45));
        one_pole lp(500.0);
        for (std::size_t i = 0; i < out.size(); ++i) {  // the starter motor
            const double t = time_of(i);
            const double whirr = 0.5 + 0.5 * std::sin(TAU * (tank ? 7.0 : 9.0) * t);
            out[i] = lp.low(g.noise()) * 3.0 * whirr * attack(t, 0.02);
        }
        mono motor = engine_pulses(tank ? 18.0 : 28.0, tank ? 34.0 : 52.0, tank ? 1.3 : 1.0, tank ? 10 : 7, 0.3, g);
        const double release_at = seconds_of(motor) - 0.35;
        for (std::size_t i = 0; i < motor.size(); ++i) {
            const double t = time_of(i);
            motor[i] *= attack(t, 0.08) * (t < release_at ? 1.0 : decay(t - release_at, 0.1));
        }
        add(out, motor, 0.35, 0.5);
        return out;
    }
    if (key == "impact") {
        report r = cannon(90.0, 0.45);
        r.crack = 0.15;
        r.body_cut = 1200.0;
        r.body_tau = 0.05;
        r.thump_tau = 0.05;
        r.tail = 0.25;
        r.tail_cut = 900.0;
        r.tail_tau = 0.1;
        return shot(r);
    }
    if (key == "rocket_impact") return shot(blast(0.9));
    if (key == "explosion" || key == "destruction" || key == "crash") {
        mono out = shot(blast(key == "explosion" ? 2.0 : 1.6));
        if (key == "explosion") return out;
        for (int k = 0; k < (key == "crash" ? 4 : 2); ++k) {
            const double hz = g.range(300.0, 700.0);
            const double at = g.range(0.0, 0.5);
            add(out, clang(hz, 0.35, 0.8, g), at, key == "crash" ? 0.5 : 0.3);
        }
        return out;
    }
    if (key == "pick") {
        mono out = glide(variant == 0 ? 1400.0 : 1250.0, variant == 0 ? 1300.0 : 1180.0, 0.07, 0.012, 0.2);
        return out;
    }
    // Result jingles: a win rises, a defeat falls, a draw stays level.
    if (key == "win") return jingle({{0, 1, 72}, {1, 1, 76}, {2, 1, 79}, {3, 3, 84}}, 0.15, timbre::bell, 0.4);
    if (key == "lose") return jingle({{0, 1, 67}, {1, 1, 63}, {2, 1, 60}, {3, 3, 55}}, 0.2, timbre::bell, 0.4);
    if (key == "draw") return jingle({{0, 1, 69}, {1, 1, 69}, {2, 2, 69}, {2, 2, 64}}, 0.2, timbre::bell, 0.3);
    if (key == "match_win") {
        return jingle({{0, 1, 67}, {1, 1, 72}, {2, 1, 76}, {3, 1, 79}, {4, 4, 84}, {4, 4, 79}, {4, 4, 76}}, 0.18,
                      timbre::brass, 0.5);
    }
    if (key == "match_lose") {
        return jingle({{0, 1.5, 72}, {1.5, 1.5, 68}, {3, 1.5, 65}, {4.5, 3, 60}, {4.5, 3, 56}}, 0.22, timbre::brass, 0.5);
    }
    if (key == "level_up") {
        return jingle({{0, 1, 72}, {1, 1, 74}, {2, 1, 76}, {3, 1, 79}, {4, 3, 84}, {5, 2, 88}}, 0.08, timbre::bell, 0.5);
    }
    return {};
}

// Engine loops last a whole number of every period in them and filter their
// noise around the loop, so the end runs into the start without a seam.
mono engine_loop(std::string_view key) {
    rng g(seed_of(key, 0));
    const double length = 2.0;
    mono out(frames(length));
    const auto looped_noise = [&](double cut_lo, double cut_hi) {
        mono n(out.size());
        for (double& v : n) v = g.noise();
        one_pole hp(cut_lo), lp(cut_hi), lp2(cut_hi);
        mono f(out.size());
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < n.size(); ++i) f[i] = lp2.low(lp.low(hp.high(n[i])));
        }
        return f;
    };
    const auto tone = [&](double hz, std::size_t i) { return std::sin(TAU * hz * time_of(i)); };
    if (key == "tank_engine") {
        const mono rumble = looped_noise(20.0, 250.0);
        for (std::size_t i = 0; i < out.size(); ++i) {
            double v = 0.0;
            for (int h = 1; h <= 10; ++h) v += tone(31.0 * h, i) / h;  // 31 Hz firing, 62 periods
            v *= 0.8 + 0.2 * tone(5.0, i);
            out[i] = v + rumble[i] * 8.0;
        }
    } else if (key == "heli_engine" || key == "heavy_heli_engine") {
        const bool heavy = key == "heavy_heli_engine";
        const double chop = heavy ? 9.0 : 13.0;
        const mono air = looped_noise(heavy ? 120.0 : 250.0, heavy ? 700.0 : 1400.0);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double phase = std::fmod(chop * time_of(i), 1.0);
            const double blade = std::exp(-phase * 9.0);
            const double whine = 0.08 * tone(heavy ? 1100.0 : 1800.0, i) + 0.04 * tone(heavy ? 1650.0 : 2700.0, i);
            out[i] = air[i] * 6.0 * (0.25 + blade) + 0.5 * blade * tone(chop * 6.0, i) + whine;
        }
    } else if (key == "jet_engine") {
        const mono roar = looped_noise(60.0, 1500.0);
        const mono hiss = looped_noise(2500.0, 9000.0);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double swell = 0.85 + 0.15 * tone(1.0, i);
            out[i] = roar[i] * 5.0 * swell + hiss[i] * 2.0 + 0.1 * tone(3200.0, i) + 0.05 * tone(4150.0, i);
        }
    }
    return out;
}

// ---- music -----------------------------------------------------------------------

struct song {
    int bpm;
    std::vector<std::vector<int>> chords;  // one chord per bar, midi notes, root first
    std::vector<int> melody;               // one note per half beat, 0 = rest; repeats
    int bass_per_beat;                     // bass notes per beat
    bool drums;
    bool four_on_floor;
    timbre lead;
};

stereo compose(const song& s, std::string_view name) {
    rng g(seed_of(name, 0));
    const double beat = 60.0 / s.bpm;
    const int bars = static_cast<int>(s.chords.size());
    const std::size_t length = frames(beat * 4 * bars);
    mono pad(length), bass(length), lead(length), drums(length);
    for (int bar = 0; bar < bars; ++bar) {
        const std::vector<int>& chord = s.chords[static_cast<std::size_t>(bar)];
        const double at = bar * 4 * beat;
        for (int n : chord) note(pad, at, 4 * beat - 0.05, n, 0.08, timbre::pad, true);
        for (int b = 0; b < 4 * s.bass_per_beat; ++b) {
            const double step_beats = 1.0 / s.bass_per_beat;
            const int n = chord.front() - 24 + ((b % 4 == 3 && s.bass_per_beat > 1) ? 7 : 0);
            note(bass, at + b * step_beats * beat, step_beats * beat * 0.8, n, 0.22, timbre::bass, true);
        }
        if (s.drums) {
            for (int b = 0; b < 4; ++b) {
                if (s.four_on_floor || b % 2 == 0) kick(drums, at + b * beat, 0.5);
                if (b % 2 == 1) snare(drums, at + b * beat, 0.22, g);
                hat(drums, at + b * beat + beat / 2, 0.08, g);
                if (s.four_on_floor) hat(drums, at + b * beat, 0.05, g);
            }
        }
    }
    const std::size_t halves = static_cast<std::size_t>(bars) * 8;
    for (std::size_t h = 0; h < halves; ++h) {
        const int n = s.melody[h % s.melody.size()];
        if (n == 0) continue;
        note(lead, static_cast<double>(h) * beat / 2, beat / 2 * 0.9, n, 0.12, s.lead, true);
    }
    stereo out{mono(length), mono(length)};
    for (std::size_t i = 0; i < length; ++i) {
        const double p = pad[i], b = bass[i], l = lead[i], d = drums[i];
        // The pad is widened by a small delay on one side; the lead sits a little right.
        const double pad_late = pad[(i + length - frames(0.012)) % length];
        out.left[i] = p + b + 0.8 * l + d;
        out.right[i] = pad_late + b + 1.0 * l + d;
    }
    return out;
}

stereo music(std::string_view context) {
    if (context == "menu") {
        // A minor, calm: Am F C G, a bell melody over a soft pad.
        return compose({90,
                        {{57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62},
                         {57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {57, 60, 64}},
                        {76, 0, 74, 72, 0, 0, 69, 0, 72, 0, 71, 67, 0, 0, 0, 0,
                         76, 0, 79, 76, 74, 0, 72, 0, 74, 0, 71, 0, 69, 0, 0, 0},
                        1,
                        false,
                        false,
                        timbre::bell},
                       context);
    }
    if (context == "planning") {
        // D minor, thoughtful and moving: pulsing bass, light drums, plucked melody.
        return compose({100,
                        {{62, 65, 69}, {58, 62, 65}, {65, 69, 72}, {60, 64, 67},
                         {62, 65, 69}, {58, 62, 65}, {57, 61, 64}, {62, 65, 69}},
                        {74, 0, 77, 0, 76, 74, 72, 0, 74, 0, 69, 0, 0, 0, 72, 74,
                         77, 0, 76, 0, 74, 72, 69, 0, 73, 0, 76, 0, 74, 0, 0, 0},
                        2,
                        true,
                        false,
                        timbre::pluck},
                       context);
    }
    // E minor, driving: sixteenth-note bass feel, four on the floor, brass lead.
    return compose({128,
                    {{64, 67, 71}, {60, 64, 67}, {62, 66, 69}, {64, 67, 71},
                     {64, 67, 71}, {60, 64, 67}, {62, 66, 69}, {59, 63, 66}},
                    {76, 76, 0, 79, 0, 78, 76, 0, 74, 0, 71, 0, 74, 76, 0, 0,
                     76, 76, 0, 79, 0, 81, 83, 0, 81, 79, 78, 0, 75, 0, 0, 0},
                    4,
                    true,
                    true,
                    timbre::brass},
                   context);
}

// ---- writing files ----------------------------------------------------------------

void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put_u16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

bool write_bytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// 16-bit PCM, mono, RATE.
bool write_wav(const fs::path& path, const mono& s) {
    std::string out;
    const auto data_bytes = static_cast<std::uint32_t>(s.size() * 2);
    out += "RIFF";
    put_u32(out, 36 + data_bytes);
    out += "WAVEfmt ";
    put_u32(out, 16);
    put_u16(out, 1);  // PCM
    put_u16(out, 1);  // mono
    put_u32(out, RATE);
    put_u32(out, RATE * 2);
    put_u16(out, 2);
    put_u16(out, 16);
    out += "data";
    put_u32(out, data_bytes);
    for (double v : s) {
        const long q = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        put_u16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(q)));
    }
    return write_bytes(path, out);
}

// Ogg Vorbis with a fixed stream serial, so the bytes repeat from run to run.
bool write_ogg(const fs::path& path, const std::vector<const mono*>& channels, std::uint32_t serial) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, static_cast<long>(channels.size()), RATE, 0.4f) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "brevanox make_sounds");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, static_cast<int>(serial & 0x7fffffff));

    std::string bytes;
    ogg_page page;
    ogg_packet packet;
    const auto take_page = [&] {
        bytes.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
        bytes.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
    };

    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    while (ogg_stream_flush(&stream, &page) != 0) take_page();

    const std::size_t total = channels.front()->size();
    constexpr std::size_t CHUNK = 4096;
    bool done = false;
    for (std::size_t pos = 0; !done;) {
        const std::size_t n = std::min(CHUNK, total - pos);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (std::size_t c = 0; c < channels.size(); ++c) {
                for (std::size_t i = 0; i < n; ++i) buffer[c][i] = static_cast<float>((*channels[c])[pos + i]);
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            pos += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    take_page();
                    if (ogg_page_eos(&page) != 0) done = true;
                }
            }
        }
        if (n == 0 && !done) {
            while (ogg_stream_flush(&stream, &page) != 0) take_page();
            done = true;
        }
    }

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return write_bytes(path, bytes);
}

bool write_effect(const fs::path& root, const std::string& package_path, mono s) {
    const bool ogg = package_path.ends_with(".ogg");
    fade_edges(s);
    normalise(s, ogg ? OGG_PEAK : EFFECT_PEAK);
    const fs::path path = root / package_path;
    return ogg ? write_ogg(path, {&s}, seed_of(package_path, 0)) : write_wav(path, s);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_sounds <package root> [stamp file]\n");
        return 2;
    }
    const fs::path root = argv[1];
    int written = 0;
    bool ok = true;
    std::set<std::string> done;

    for (const KeySpec& spec : brevanox::sound_keys::KEYS) {
        const std::vector<std::string> paths = brevanox::sound_keys::sample_paths(spec);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (!done.insert(paths[i]).second) continue;
            // The shared blast sample is an explosion of its own.
            const bool shared_blast = spec.layout == brevanox::sound_keys::Layout::blast && i == 0;
            mono s = shared_blast ? effect("explosion", 7) : effect(spec.key, static_cast<int>(i));
            if (s.empty()) {
                std::fprintf(stderr, "make_sounds: no recipe for %s\n", paths[i].c_str());
                ok = false;
                continue;
            }
            ok = write_effect(root, paths[i], std::move(s)) && ok;
            ++written;
        }
    }
    for (std::string_view loop : brevanox::sound_keys::LOOPS) {
        mono s = engine_loop(loop);
        normalise(s, EFFECT_PEAK);  // no edge fades: the loop must stay seamless
        ok = write_wav(root / brevanox::sound_keys::loop_path(loop), s) && ok;
        ++written;
    }
    for (std::string_view context : brevanox::sound_keys::MUSIC_CONTEXTS) {
        stereo s = music(context);
        double top = 0.0;
        for (const mono* c : {&s.left, &s.right}) {
            for (double v : *c) top = std::max(top, std::fabs(v));
        }
        const auto k = OGG_PEAK / top;
        for (mono* c : {&s.left, &s.right}) {
            for (double& v : *c) v *= k;
        }
        const std::string path = brevanox::sound_keys::music_path(context);
        ok = write_ogg(root / path, {&s.left, &s.right}, seed_of(path, 0)) && ok;
        ++written;
    }
    if (!ok) {
        std::fprintf(stderr, "make_sounds: failed to write every sound\n");
        return 1;
    }
    if (argc > 2) write_bytes(argv[2], std::to_string(written) + " sounds\n");
    return 0;
}
