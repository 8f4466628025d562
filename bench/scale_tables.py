#!/usr/bin/env python3
"""The README's tables from the scale benchmark's JSON output.

    kw_bench --benchmark_filter='^Scale/' --benchmark_out=scale.json --benchmark_out_format=json
    python3 bench/scale_tables.py scale.json

Prints markdown: the scenes with their goals, then the scaling tables (units
on 512 x 512, maps at 10 000 units), each row judged linear or not from its
cost a unit (or a cell) and with the column where it passes 16.7 ms.
"""
import json
import re
import sys

FRAME_MS = 16.7
# A step between two columns whose cost a unit (or a cell) grows by more than
# this is called worse than linear.
LINEAR_SLACK = 1.25
NAME = re.compile(r"^Scale/(?P<scene>[a-z_0-9]+)/units:(?P<units>\d+)/map:(?P<side>\d+)")


def load(path):
    with open(path) as f:
        data = json.load(f)
    scenes = {}
    for b in data.get("benchmarks", []):
        m = NAME.match(b.get("name", ""))
        if not m:
            continue
        key = (m["scene"], int(m["units"]), int(m["side"]))
        entry = {k: v for k, v in b.items() if isinstance(v, (int, float))}
        if "error_occurred" in b and b["error_occurred"]:
            entry["error"] = b.get("error_message", "failed")
        scenes[key] = entry
    return data.get("context", {}), scenes


def ms(v):
    if v is None:
        return "-"
    if v >= 100:
        return f"{v:.0f}"
    if v >= 10:
        return f"{v:.1f}"
    return f"{v:.2f}"


def mark(s):
    """The footnote sign of a scene cut short."""
    return {1: "*", 2: "†"}.get(int(s.get("capped", 0)), "")


def number(n):
    return f"{n:,}".replace(",", " ")


DESCRIPTIONS = {
    "shared": "units to 20 shared far targets, ordered in 20 groups",
    "own_500": "units each to a target of its own, 500 orders a frame",
    "own_at_once": "units each to a target of its own, all ordered in one frame",
    "first_frames": "units in creation order, walking from the first frame on",
    "building": "a workshop finished in a gap of a wall that 10 000 walking units cross",
    "gen_groups": "generated map: 2 000 units in 4 groups to far targets",
    "gen_workshops": "generated map: 32 workshops (build time 0) making 2 000 units for rally tiles of their own",
    "gen_far_order": "generated map: single far orders (about 7 600 tiles)",
    "gen_walled_in": "generated map: orders to a unit walled in on its tile",
    "gen_step_off": "generated map: units made one at a time stepping off a workshop",
}

# The figures each kind of scene shows besides mean / p99 / worst.
EXTRA = {
    "own_500": [("orders", "order frames"), ("after", "after the orders")],
    "own_at_once": [("orders", "order frame"), ("after", "after the orders")],
    "building": [("walking", "walking"), ("build", "build frame"), ("after_build", "after it")],
    "gen_far_order": [("order", "order frame")],
    "gen_walled_in": [("order", "order frame")],
    "gen_step_off": [("first", "first unit"), ("made", "later units made"), ("next", "frame after")],
}


def goal_text(key):
    m = re.match(r"goal:(?:(?P<phase>[a-z_]+)\.)?(?P<metric>[a-z_0-9]+?)(?P<op><=|<)(?P<limit>[0-9.]+)", key)
    if not m:
        return None, key, ""
    return m["phase"], m["metric"], ("≤ " if m["op"] == "<=" else "< ") + m["limit"]


def scenes_table(scenes):
    out = ["| scene | units | map | frames | mean ms | p99 ms | worst ms | phases (mean / worst ms) "
           "| peak MB (goal) | floor ms | × floor | goals |",
           "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for (scene, units, side), s in scenes.items():
        if "error" in s:
            out.append(f"| {scene} | {number(units)} | {side}² | failed: {s['error']} |||||||||")
            continue
        phases = []
        for phase, label in EXTRA.get(scene, []):
            if f"{phase}.frames" in s:
                cost = s.get(f"{phase}.cost_worst_ms")
                text = f"{label}: {ms(s.get(phase + '.mean_ms'))} / {ms(s.get(phase + '.worst_ms'))}"
                if cost is not None:
                    text += f" (cost over a plain frame ≤ {ms(cost)})"
                phases.append(text)
        goals = []
        for key, met in s.items():
            if not key.startswith("goal:"):
                continue
            phase, metric, limit = goal_text(key)
            unit = " MB" if metric.endswith("_mb") else " ms"
            what = (phase + " " if phase else "") + metric.rsplit("_", 1)[0].replace("_", " ")
            goals.append(f"{what} {limit}{unit}: {'met' if met else '**missed**'}")
        budget = s.get("peak_budget_mb", 0)
        peak = f"{s['peak_mb']:.0f}" + (f" (< {budget:.0f})" if budget else "")
        out.append(
            f"| {scene}{mark(s)} | {number(units)} | {side}² | {int(s['frames'])} | {ms(s['mean_ms'])} "
            f"| {ms(s['p99_ms'])} | {ms(s['worst_ms'])} | {'; '.join(phases)} | {peak} | {ms(s['floor_ms'])} "
            f"| {s['floor_ratio']:.1f} | {'; '.join(goals)} |")
    return out


def judge(columns, cost_unit):
    """Linear or not from the cost a unit (or cell) across the columns."""
    steps = []
    for (n0, c0), (n1, c1) in zip(columns, columns[1:]):
        if c0 > 0 and c1 / c0 > LINEAR_SLACK:
            steps.append(f"{number(n0)} to {number(n1)}: ×{c1 / c0:.1f} a {cost_unit}")
    if not steps:
        return "flat a journey" if cost_unit == "journey" else "linear or better"
    return ("not flat a journey (" if cost_unit == "journey" else "worse than linear (") + "; ".join(steps) + ")"


def passes(what, columns_ms):
    for n, v in columns_ms:
        if v > FRAME_MS:
            return f"the {what} passes {FRAME_MS} ms at {number(n)}"
    return f"the {what} stays under {FRAME_MS} ms"


def scaling_table(scenes, title, axis, keys, per):
    """keys: (label, phase, [(column, (scene, units, side))]); per: unit or cell."""
    out = [f"**{title}**", ""]
    heads = [number(c) + ("²" if axis == "map" else "") for c, _ in keys[0][2]]
    out.append("| targets | figure | " + " | ".join(heads) + " |")
    out.append("|---|---|" + "---|" * len(heads))
    verdicts = []
    for label, phase, cols in keys:
        rows = {"mean / p99 / worst ms": [],
                ("µs a new journey" if phase == "orders" and per == "unit" else f"µs a {per}" if per == "unit"
                 else "ns a cell"): [],
                ("µs a new journey" if phase == "orders" and per == "cell" else "peak MB"): []}
        costs, means, p99s = [], [], []
        for column, key in cols:
            s = scenes.get(key)
            if s is None or "error" in s:
                for r in rows.values():
                    r.append("-")
                continue
            pre = phase + "." if phase else ""
            values = list(rows.values())
            if pre + "mean_ms" not in s:
                values[0].append("no frame before the cap")
                values[1].append("-")
                values[2].append("-")
                continue
            mean, p99, worst = s[pre + "mean_ms"], s[pre + "p99_ms"], s[pre + "worst_ms"]
            # The order frames do the same work at any number of units: their
            # cost is judged a journey.
            count = (500 if phase == "orders" else key[1]) if per == "unit" else key[2] ** 2
            cost = mean * 1000.0 / count
            m = mark(s)
            values[0].append(f"{ms(mean)} / {ms(p99)} / {ms(worst)}{m}")
            values[1].append(f"{cost:.3g}" if per == "unit" else f"{cost * 1000:.3g}")
            values[2].append(f"{mean * 1000.0 / 500:.0f}" if phase == "orders" and per == "cell" else f"{s['peak_mb']:.0f}")
            costs.append((column, cost))
            means.append((column, mean))
            p99s.append((column, p99))
        for name, values in rows.items():
            out.append(f"| {label} | {name} | " + " | ".join(values) + " |")
        unit = "journey" if phase == "orders" and per == "unit" else per
        verdicts.append(f"- {label}: {judge(costs, unit)}; {passes('mean', means)}, {passes('p99', p99s)}.")
    return out + [""] + verdicts


def main(path):
    context, scenes = load(path)
    lines = []
    cpus = context.get("num_cpus")
    lines.append(f"Measured {context.get('date', '')} on {context.get('host_name', '')}"
                 + (f" ({cpus} processors, the run pinned to two)" if cpus else "") + ".")
    lines.append("")
    lines += scenes_table(scenes)
    lines += ["", "`*` stopped at the time cap after the frames shown; `†` stopped in the middle of a frame "
              "(its worst frame is at least the time it had run).", ""]
    units = [1000, 10000, 30000, 100000]
    sides = [256, 512, 1024, 2048, 4096]
    lines += scaling_table(scenes, "Units on 512 × 512", "units", [
        ("shared", "", [(n, ("shared", n, 512)) for n in units]),
        ("own (walking frames)", "after", [(n, ("own_500", n, 512)) for n in units]),
        ("own (order frames, 500 a frame)", "orders", [(n, ("own_500", n, 512)) for n in units]),
    ], "unit")
    lines.append("")
    lines += scaling_table(scenes, "Maps at 10 000 units", "map", [
        ("shared", "", [(n, ("shared", 10000, n)) for n in sides]),
        ("own (walking frames)", "after", [(n, ("own_500", 10000, n)) for n in sides]),
        ("own (order frames, 500 a frame)", "orders", [(n, ("own_500", 10000, n)) for n in sides]),
    ], "cell")
    print("\n".join(lines))
    # A scene that failed or ran no frame is an error of the run.
    broken = [k for k, s in scenes.items() if "error" in s or not s.get("frames")]
    if not scenes or broken:
        sys.exit(f"scenes without figures: {broken}" if broken else "no scene in the output")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: scale_tables.py scale.json")
    main(sys.argv[1])
