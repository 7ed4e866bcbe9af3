#!/usr/bin/env python3
"""Writes the generated golden battle set-ups (tests/rules/golden/gen_*.json).

The set-ups come from the unit catalogue (rules/catalogue/*.cpp) and the
battlefield list (rules/maps/battlefields.h) through a fixed pseudo-random
sequence, so a run always writes the same files. They cover every
battlefield with each format it is played in, every unit kind, every module,
veterans, chosen teams, later rounds, small and crowded fields, and themed
fights of ambushers, walls, mines and healers. Rounds are the shortest
preset, so the golden test and the cross-build check stay quick.

    scripts/make_goldens.py          rewrite the set-ups
    scripts/make_goldens.py --check  fail when a set-up on disk differs

The expected results are then made with scripts/update_goldens.sh.
"""
import json
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
GOLDEN = ROOT / "tests" / "rules" / "golden"
PREFIX = "gen_"
MAX_GROUP = 73
MAX_XP = 3600
MAX_MODULES = 4
# Cells every seat of a map kind has in every format it is played in.
CELLS = {"plain": 25, "legacy": 48, "image": 6, "triangular": 6}
FACTIONS = ["Aegis", "Forge", "Dune"]
FORMATS = {"duel": 2, "ffa3": 3, "ffa4": 4, "teams": 4}


class Rng:
    """xorshift64*: the same sequence on every machine and Python version."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= x >> 12
        x ^= (x << 25) & 0xFFFFFFFFFFFFFFFF
        x ^= x >> 27
        self.state = x
        return (x * 0x2545F4914F6CDD1D) & 0xFFFFFFFFFFFFFFFF

    def below(self, n):
        return (self.next() >> 11) % n

    def between(self, low, high):
        return low + self.below(high - low + 1)

    def pick(self, items):
        return items[self.below(len(items))]

    def sample(self, items, k):
        pool = list(items)
        out = []
        for _ in range(min(k, len(pool))):
            out.append(pool.pop(self.below(len(pool))))
        return out


def _catalogue():
    """Every catalogue row: id, faction, category and the flags the set-ups need."""
    units = {}
    for source in sorted((ROOT / "rules" / "catalogue").glob("*.cpp")):
        text = source.read_text(encoding="utf-8")
        starts = [m.start() for m in re.finditer(r"\.id = \"", text)]
        for k, start in enumerate(starts):
            row = text[start : starts[k + 1] if k + 1 < len(starts) else len(text)]
            faction = re.search(r"\.faction = \"(\w+)\"", row)
            if faction is None:
                continue  # not a catalogue row
            uid = re.match(r"\.id = \"(\w+)\"", row).group(1)

            def number(key):
                m = re.search(r"\." + key + r" = (-?\d+)", row)
                return int(m.group(1)) if m else 0

            def flag(key):
                return re.search(r"\." + key + r" = true", row) is not None

            units[uid] = {
                "id": uid,
                "faction": faction.group(1),
                "category": re.search(r"\.category = (\w+)", row).group(1),
                "damage": number("damage"),
                "heal": number("heal"),
                "income": number("income"),
                "splash": number("splash"),
                "stationary": flag("stationary"),
                "suicide": flag("suicide"),
                "mine": flag("mine"),
                "wall": flag("wall"),
                "ambush": flag("ambush"),
                "artillery": flag("artillery"),
            }
    header = (ROOT / "rules" / "catalogue" / "roster.h").read_text(encoding="utf-8")
    ids = re.findall(r"\"(\w+)\"", re.search(r"IDS = \{(.*?)\};", header, re.S).group(1))
    missing = [i for i in ids if i not in units]
    if missing or len(units) != len(ids):
        sys.exit(f"make_goldens: catalogue rows and ids disagree: {missing or sorted(set(units) - set(ids))}")
    return [units[i] for i in ids]


def _battlefields():
    header = (ROOT / "rules" / "maps" / "battlefields.h").read_text(encoding="utf-8")
    ids = re.findall(r"\"(\w+)\"", re.search(r"IDS = \{(.*?)\};", header, re.S).group(1))
    kinds = {}
    for map_id in ids:
        if map_id.startswith("supplied32_"):
            kinds[map_id] = "image"
        elif map_id.startswith("triangular"):
            kinds[map_id] = "triangular"
        else:
            kinds[map_id] = "legacy"
    return kinds


UNITS = _catalogue()
BY_ID = {u["id"]: u for u in UNITS}
MAPS = _battlefields()


def _kind(map_id):
    return "plain" if map_id == "" else MAPS[map_id]


def _formats_of(map_id):
    return ["ffa3"] if _kind(map_id) == "triangular" else (["duel", "ffa4", "teams"] if map_id else list(FORMATS))


def _limit(unit):
    return 1 if unit["stationary"] else MAX_GROUP


def _eligible(unit, module):
    if module == "missiles":
        return unit["id"] in ("aegis_kestrel", "forge_hauler")
    if unit["stationary"] or unit["suicide"] or unit["category"] == "air":
        return False
    if module == "armor":
        return True
    if module == "training":
        return unit["damage"] > 0
    return unit["category"] == "vehicle"  # sentry, drone


def _group(rng, unit, cell, count, round_id, veterans=False, modules=()):
    count = max(1, min(count, _limit(unit)))
    bought = rng.between(1, round_id)
    group = {"id": unit["id"], "cell": cell, "count": count, "bought_round": bought}
    if veterans and _eligible(unit, "armor"):
        group["xp"] = [rng.pick([0, 0, 100, 300, 800, 1500, MAX_XP]) for _ in range(count)]
    chosen = {}
    for module in modules:
        if _eligible(unit, module) and len(chosen) < MAX_MODULES:
            chosen[module] = rng.between(bought, round_id)
    if chosen:
        group["modules"] = chosen
    return group


def _pool(faction, walls=True):
    return [u for u in UNITS if u["faction"] == faction or (walls and u["faction"] == "Shared")]


def _army(rng, map_id, faction, groups, sizes, round_id=1, veterans=False, modules=False, must=()):
    """A seat's army: `must` units first, then random ones of the faction."""
    cells = rng.sample(range(CELLS[_kind(map_id)]), groups)
    pool = _pool(faction)
    chosen = list(must) + [rng.pick(pool) for _ in range(max(0, len(cells) - len(must)))]
    # Every seat fights with something that moves, or the battle ends before it starts.
    if not any(not u["stationary"] for u in chosen[: len(cells)]):
        chosen[len(cells) - 1] = rng.pick([u for u in pool if not u["stationary"]])
    army = []
    for cell, unit in zip(cells, chosen):
        picked = rng.sample(["armor", "training", "sentry", "drone", "missiles"], rng.between(1, 3)) if modules else ()
        army.append(_group(rng, unit, cell, rng.between(*sizes), round_id, veterans, picked))
    return army


def _setup(map_id, fmt, armies, seconds=45, teams=None, round_id=1):
    s = {"format": fmt, "map": map_id, "seconds": seconds, "armies": armies}
    if teams:
        s["teams"] = teams
    if round_id != 1:
        s["round"] = round_id
    return s


def _factions(rng, seats):
    return [rng.pick(FACTIONS) for _ in range(seats)]


def _map_label(map_id):
    return map_id if map_id else "plain"


def generate():
    rng = Rng(0x5EED_601D)
    out = {}

    def add(name, setup):
        assert name not in out, name
        out[name] = setup

    # Every battlefield with every format it is played in, ordinary armies.
    for map_id in [""] + list(MAPS):
        for fmt in _formats_of(map_id):
            seats = FORMATS[fmt]
            armies = [_army(rng, map_id, f, rng.between(2, 4), (1, 14)) for f in _factions(rng, seats)]
            add(f"map_{fmt}_{_map_label(map_id)}", _setup(map_id, fmt, armies))

    # Every unit kind leading an army against a mixed one, on maps in turn.
    grounds = [""] + [m for m in MAPS if MAPS[m] != "triangular"]
    for k, unit in enumerate(UNITS):
        map_id = grounds[k % len(grounds)]
        fmt = "duel" if k % 3 else "teams"
        seats = FORMATS[fmt]
        armies = []
        for seat, faction in enumerate(_factions(rng, seats)):
            must = [unit] if seat == 0 else ([BY_ID[unit["id"]]] if seat == 2 else [])
            armies.append(_army(rng, map_id, faction, rng.between(2, 3), (2, 16), must=must))
        add(f"unit_{unit['id']}", _setup(map_id, fmt, armies))

    # Every module on the units that take it, with veterans, in later rounds.
    for module in ["armor", "training", "sentry", "drone", "missiles"]:
        takers = [u for u in UNITS if _eligible(u, module)]
        for k, unit in enumerate(takers[:6]):
            round_id = rng.between(2, 7)
            map_id = rng.pick(grounds)
            enemy = rng.pick(FACTIONS)
            ours = [_group(rng, unit, 0, rng.between(3, 14), round_id, veterans=k % 2 == 0, modules=[module])]
            ours += _army(rng, map_id, unit["faction"], 2, (2, 10), round_id, veterans=True, modules=True)
            ours = _distinct_cells(rng, ours, map_id)
            theirs = _army(rng, map_id, enemy, 3, (2, 12), round_id, veterans=True, modules=True)
            add(f"module_{module}_{unit['id']}", _setup(map_id, "duel", [ours, theirs], round_id=round_id))

    # Four seats with chosen teams.
    for k, teams in enumerate([[0, 0, 1, 1], [0, 1, 0, 1], [0, 1, 1, 0], [1, 0, 0, 1], [0, 1, 2, 3], [3, 2, 1, 0]]):
        for map_id in ["", rng.pick([m for m in MAPS if MAPS[m] == "legacy"]), rng.pick([m for m in MAPS if MAPS[m] == "image"])]:
            armies = [_army(rng, map_id, f, rng.between(2, 3), (2, 12)) for f in _factions(rng, 4)]
            add(f"teams_{''.join(map(str, teams))}_{_map_label(map_id)}", _setup(map_id, "ffa4", armies, teams=teams))

    # Small fields: a few units a side.
    for k in range(12):
        map_id = rng.pick([""] + list(MAPS))
        fmt = rng.pick(_formats_of(map_id))
        armies = [_army(rng, map_id, f, 1, (1, 3)) for f in _factions(rng, FORMATS[fmt])]
        add(f"small_{k:02d}_{fmt}_{_map_label(map_id)}", _setup(map_id, fmt, armies))

    # Crowded fields: full groups shoulder to shoulder.
    for k in range(10):
        map_id = rng.pick(["", "", "desert_arena", "swamp", "supplied32_military_base", "triangular42_desert_arena"])
        fmt = rng.pick(_formats_of(map_id))
        seats = FORMATS[fmt]
        groups = 3 if seats == 2 else 2
        armies = []
        for f in _factions(rng, seats):
            infantry = [u for u in _pool(f, walls=False) if u["category"] == "infantry" and not u["stationary"]]
            army = _army(rng, map_id, f, groups, (40, MAX_GROUP), must=[rng.pick(infantry)])
            armies.append(army)
        add(f"crowd_{k:02d}_{fmt}_{_map_label(map_id)}", _setup(map_id, fmt, armies))

    # Themes: ambushers, walls, mines and healers, on every map kind.
    themes = {
        "ambush": lambda u: u["ambush"],
        "walls": lambda u: u["wall"],
        "mines": lambda u: u["mine"],
        "healers": lambda u: u["heal"] > 0,
        "artillery": lambda u: u["artillery"] or u["splash"] > 0,
        "income": lambda u: u["income"] > 0,
        "air": lambda u: u["category"] == "air",
    }
    for theme, wanted in themes.items():
        picks = [u for u in UNITS if wanted(u)]
        for k in range(6):
            map_id = rng.pick([""] + list(MAPS))
            fmt = rng.pick(_formats_of(map_id))
            armies = []
            for seat, f in enumerate(_factions(rng, FORMATS[fmt])):
                own = [u for u in picks if u["faction"] in (f, "Shared")] or picks
                must = [rng.pick(own) for _ in range(2)] if seat % 2 == 0 or k % 2 else []
                armies.append(_army(rng, map_id, f, rng.between(3, 4), (2, 14), must=must))
            add(f"{theme}_{k:02d}_{fmt}_{_map_label(map_id)}", _setup(map_id, fmt, armies))

    # Longer rounds where a stalemate of structures reaches the time limit.
    for k, seconds in enumerate([60, 120]):
        armies = [[_group(rng, BY_ID["field_wall"], 0, 1, 1), _group(rng, BY_ID["aegis_income"], 1, 1, 1)],
                  [_group(rng, BY_ID["forge_watchtower"], 0, 1, 1), _group(rng, BY_ID["forge_income"], 3, 1, 1)]]
        add(f"stalemate_{seconds}", _setup("", "duel", armies, seconds=seconds))
    return out


def _distinct_cells(rng, army, map_id):
    free = [c for c in range(CELLS[_kind(map_id)]) if c not in {g["cell"] for g in army[1:]}]
    if army[0]["cell"] in {g["cell"] for g in army[1:]}:
        army[0]["cell"] = rng.pick(free)
    return army


def _text(setup):
    return json.dumps(setup, indent=1, ensure_ascii=False) + "\n"


def main():
    check = "--check" in sys.argv[1:]
    setups = generate()
    stale = []
    for name, setup in setups.items():
        path = GOLDEN / f"{PREFIX}{name}.json"
        text = _text(setup)
        if path.exists() and path.read_text(encoding="utf-8") == text:
            continue
        stale.append(path.name)
        if not check:
            path.write_text(text, encoding="utf-8")
    wanted = {f"{PREFIX}{n}.json" for n in setups}
    for path in sorted(GOLDEN.glob(f"{PREFIX}*.json")):
        if path.name.endswith(".expected.json") or path.name in wanted:
            continue
        stale.append(path.name)
        if not check:
            path.unlink()
            expected = path.with_name(path.stem + ".expected.json")
            if expected.exists():
                expected.unlink()
    if check and stale:
        sys.exit(f"make_goldens: {len(stale)} set-up(s) differ from the generator: {', '.join(stale[:5])}")
    print(f"make_goldens: {len(setups)} set-ups, {len(stale)} written or removed" if not check else
          f"make_goldens: {len(setups)} set-ups as generated")


if __name__ == "__main__":
    main()
