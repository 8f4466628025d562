#!/usr/bin/env python3
"""The README's tables from the scale benchmark's JSON output.

    kw_bench --benchmark_filter='^Scale/' --benchmark_out=scale.json --benchmark_out_format=json
    python3 bench/scale_tables.py scale.json [more runs ...]

Prints markdown: the scenes with their goals, then the scaling tables (units
on 512 x 512 from 1 000 to 100 000, maps from 256 x 256 to 4096 x 4096 at 10 000 units), each row judged linear or not from its
cost a unit (or a cell) and with the column where it passes 16.7 ms. Given
several runs, each figure is the range over them and each goal says in how
many it was met. Ends with status 1 when a scene failed or ran no frame.
"""
import json
import re
import statistics
import sys

FRAME_MS = 16.7
# A step between two columns whose cost a unit (or a cell) grows by more than
# this is called worse than linear.
LINEAR_SLACK = 1.25
NAME = re.compile(r"^Scale/(?P<scene>[a-z_0-9]+)/units:(?P<units>\d+)/map:(?P<side>\d+)")

LABELS = {
    "shared": "shared targets",
    "own_500": "own targets, 500 a frame",
    "own_at_once": "own targets, at once",
    "first_frames": "first frames",
    "building": "building across routes",
    "gen_groups": "generated: 4 groups",
    "gen_workshops": "generated: 32 workshops",
    "gen_far_order": "generated: far order",
    "gen_walled_in": "generated: walled in",
    "gen_step_off": "generated: stepping off",
}

# The phases each kind of scene shows besides its mean / p99 / worst.
PHASES = {
    "own_500": [("orders", "order frames"), ("after", "after the orders")],
    "own_at_once": [("orders", "order frame"), ("after", "after the orders")],
    "building": [("walking", "walking"), ("build", "build frame"), ("after_build", "the 60 frames after")],
    "gen_far_order": [("order", "order frame")],
    "gen_walled_in": [("order", "order frame")],
    "gen_step_off": [("first", "first unit"), ("made", "later units made"), ("next", "the frame after")],
}


def load(paths):
    contexts, scenes = [], {}
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        contexts.append(data.get("context", {}))
        for b in data.get("benchmarks", []):
            m = NAME.match(b.get("name", ""))
            if not m:
                continue
            entry = {k: v for k, v in b.items() if isinstance(v, (int, float))}
            if b.get("error_occurred"):
                entry["error"] = b.get("error_message", "failed")
            scenes.setdefault((m["scene"], int(m["units"]), int(m["side"])), []).append(entry)
    return contexts, scenes


def fmt(v):
    if v >= 100:
        return f"{v:.0f}"
    if v >= 10:
        return f"{v:.1f}"
    return f"{v:.2f}"


def values(runs, key):
    return [r[key] for r in runs if key in r]


def span(runs, key, form=fmt):
    """The figure over the runs: one value, or the lowest to the highest."""
    v = values(runs, key)
    if not v:
        return "-"
    lo, hi = form(min(v)), form(max(v))
    return lo if lo == hi else f"{lo}–{hi}"


def mark(runs):
    """The footnote sign of a scene cut short in any run."""
    return {1: "*", 2: "†"}.get(max(int(r.get("capped", 0)) for r in runs), "")


def number(n):
    return f"{n:,}".replace(",", " ")


def goal_text(key):
    m = re.match(r"goal:(?:(?P<phase>[a-z_]+)\.)?(?P<metric>[a-z_0-9]+?)(?P<op><=|<)(?P<limit>[0-9.]+)$", key)
    if not m:
        return key
    if m["metric"] == "floor_ratio":
        return f"× floor {'≤' if m['op'] == '<=' else '<'} {m['limit']}"
    unit = " MB" if m["metric"].endswith("_mb") else " ms"
    what = (m["phase"].replace("_", " ") + " " if m["phase"] else "") + m["metric"].rsplit("_", 1)[0].replace("_", " ")
    return f"{what} {'≤' if m['op'] == '<=' else '<'} {m['limit']}{unit}"


def goals_of(runs):
    out = []
    for key in sorted({k for r in runs for k in r if k.startswith("goal:")}):
        met = values(runs, key)
        verdict = "met" if all(met) else "**missed**" if not any(met) else f"met in {sum(map(bool, met))} of {len(met)}"
        out.append(f"{goal_text(key)}: {verdict}")
    return out


def scenes_table(scenes):
    out = ["| scene | units | map | frames | mean ms | p99 ms | worst ms | phases: mean / worst ms "
           "| peak MB (goal) | floor ms | × floor | goals |",
           "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for (scene, units, side), runs in scenes.items():
        label = LABELS.get(scene, scene)
        failed = [r["error"] for r in runs if "error" in r]
        if failed:
            out.append(f"| {label} | {number(units)} | {side}² | failed: {failed[0]} |||||||||")
            continue
        phases = []
        for phase, name in PHASES.get(scene, []):
            if not values(runs, f"{phase}.frames"):
                continue
            text = f"{name}: {span(runs, phase + '.mean_ms')} / {span(runs, phase + '.worst_ms')}"
            if values(runs, phase + ".cost_worst_ms"):
                text += f" (over a plain frame: worst {span(runs, phase + '.cost_worst_ms')})"
            phases.append(text)
        budget = max(values(runs, "peak_budget_mb") or [0])
        peak = span(runs, "peak_mb", lambda v: f"{v:.0f}") + (f" (< {budget:.0f})" if budget else "")
        out.append(
            f"| {label}{mark(runs)} | {number(units)} | {side}² | {span(runs, 'frames', lambda v: f'{v:.0f}')} "
            f"| {span(runs, 'mean_ms')} | {span(runs, 'p99_ms')} | {span(runs, 'worst_ms')} | {'; '.join(phases)} "
            f"| {peak} | {span(runs, 'floor_ms')} | {span(runs, 'floor_ratio', lambda v: f'{v:.1f}')} "
            f"| {'; '.join(goals_of(runs))} |")
    return out


def judge(columns, cost_unit):
    """Linear or not from the cost a unit (or cell, or journey) across the columns."""
    if len(columns) < 2:
        return "too few columns to judge"
    steps = []
    for (n0, c0), (n1, c1) in zip(columns, columns[1:]):
        if c0 > 0 and c1 / c0 > LINEAR_SLACK:
            steps.append(f"{number(n0)} to {number(n1)}: ×{c1 / c0:.1f} a {cost_unit}")
    if not steps:
        return "flat a journey" if cost_unit == "journey" else "linear or better"
    return ("not flat a journey (" if cost_unit == "journey" else "worse than linear (") + "; ".join(steps) + ")"


def journey_us(r):
    """µs a new journey in the order frames of 500: the frame less the same frame with every unit standing
    (the scene's plain frames) and less the walk of the units ordered before it, which grows from none to
    the walking frames' walk (after the orders, over the plain frame) across the order frames. Without
    plain frames, the whole order frame over 500."""
    if "plain.mean_ms" not in r:
        return r["orders.mean_ms"] * 1000.0 / 500
    frames = max(1.0, r.get("orders.frames", 1))
    walking = max(0.0, r.get("after.cost_mean_ms", 0.0)) * (frames - 1) / (2 * frames)
    return max(0.0, r["orders.cost_mean_ms"] - walking) * 1000.0 / 500


def passes(what, columns_ms):
    if not columns_ms:
        return f"no {what} measured"
    for n, v in columns_ms:
        if v > FRAME_MS:
            return f"the {what} passes {FRAME_MS} ms at {number(n)}"
    return f"the {what} stays under {FRAME_MS} ms"


def scaling_table(scenes, title, axis, rows_wanted):
    """rows_wanted: (label, phase, [(column, scene key)]); axis: units or map."""
    out = [f"**{title}**", ""]
    heads = [number(c) + ("²" if axis == "map" else "") for c, _ in rows_wanted[0][2]]
    out.append("| targets | figure | " + " | ".join(heads) + " |")
    out.append("|---|---|" + "---|" * len(heads))
    verdicts = []
    for label, phase, cols in rows_wanted:
        per_journey = phase == "orders"
        unit = "journey" if per_journey and axis == "units" else "unit" if axis == "units" else "cell"
        cost_name = {"journey": "µs a new journey", "unit": "µs a unit", "cell": "ns a cell"}[unit]
        third = "µs a new journey" if per_journey and axis == "map" else "peak MB"
        if per_journey:
            cost_name = cost_name if unit != "journey" else "µs a new journey (besides the frame's other work)"
            third = third if third == "peak MB" else "µs a new journey (besides the frame's other work)"
        rows = {"mean / p99 / worst ms": [], cost_name: [], third: []}
        costs, means, p99s = [], [], []
        pre = phase + "." if phase else ""
        for column, key in cols:
            runs = [r for r in scenes.get(key, []) if "error" not in r and pre + "mean_ms" in r]
            cells = list(rows.values())
            if not runs:
                cells[0].append("no frame before the cap" if key in scenes else "-")
                cells[1].append("-")
                cells[2].append("-")
                continue
            count = {"journey": 500, "unit": key[1], "cell": key[2] ** 2}[unit]
            scale = 1000.0 if unit != "cell" else 1e6
            cells[0].append(f"{span(runs, pre + 'mean_ms')} / {span(runs, pre + 'p99_ms')} / "
                            f"{span(runs, pre + 'worst_ms')}{mark(runs)}")
            cells[1].append(span([{"c": r[pre + "mean_ms"] * scale / count} for r in runs], "c", lambda v: f"{v:.3g}"))
            if third == "peak MB":
                cells[2].append(span(runs, "peak_mb", lambda v: f"{v:.0f}"))
            else:
                cells[2].append(span([{"c": journey_us(r)} for r in runs], "c", lambda v: f"{v:.0f}"))
            mean = statistics.median(values(runs, pre + "mean_ms"))
            if per_journey and axis == "units" and all("plain.mean_ms" in r for r in runs):
                # What the journeys cost, not the frame they are given in.
                costs.append((column, statistics.median(journey_us(r) for r in runs) / 1000.0))
                cells[1][-1] = span([{"c": journey_us(r)} for r in runs], "c", lambda v: f"{v:.3g}")
            else:
                costs.append((column, mean / count))
            means.append((column, mean))
            p99s.append((column, statistics.median(values(runs, pre + "p99_ms"))))
        for name, cells in rows.items():
            out.append(f"| {label} | {name} | " + " | ".join(cells) + " |")
        verdicts.append(f"- {label}: {judge(costs, unit)}; {passes('mean', means)}, {passes('p99', p99s)}.")
    return out + [""] + verdicts


def main(paths):
    contexts, scenes = load(paths)
    dates = sorted(c.get("date", "") for c in contexts)
    lines = [f"{len(paths)} run{'s' if len(paths) > 1 else ''}, {dates[0]}" + (f" to {dates[-1]}" if len(dates) > 1 else "")
             + (f", load average {min(l for c in contexts for l in c.get('load_avg', [0])[:1]):.0f} to "
                f"{max(l for c in contexts for l in c.get('load_avg', [0])[:1]):.0f} at the start"
                if all(c.get("load_avg") for c in contexts) else "") + "; ranges are over the runs.", ""]
    lines += scenes_table(scenes)
    lines += ["", "`*` stopped at the time cap after the frames shown; `†` stopped in the middle of a frame "
              "(its worst frame is at least the time it had run).", ""]
    units = [1000, 10000, 30000, 50000, 100000]
    sides = [256, 512, 1024, 2048, 4096]
    lines += scaling_table(scenes, "Units on 512 × 512", "units", [
        ("shared", "", [(n, ("shared", n, 512)) for n in units]),
        ("own (walking frames)", "after", [(n, ("own_500", n, 512)) for n in units]),
        ("own (order frames, 500 a frame)", "orders", [(n, ("own_500", n, 512)) for n in units]),
        ("own, all at once (walking frames)", "after", [(n, ("own_at_once", n, 512)) for n in units]),
    ])
    lines.append("")
    lines += scaling_table(scenes, "Maps at 10 000 units", "map", [
        ("shared", "", [(n, ("shared", 10000, n)) for n in sides]),
        ("own (walking frames)", "after", [(n, ("own_500", 10000, n)) for n in sides]),
        ("own (order frames, 500 a frame)", "orders", [(n, ("own_500", 10000, n)) for n in sides]),
    ])
    print("\n".join(lines))
    # A scene that failed or ran no frame is an error of the run.
    broken = sorted({k for k, runs in scenes.items() for r in runs if "error" in r or not r.get("frames")})
    if not scenes or broken:
        sys.exit(f"scenes without figures: {broken}" if broken else "no scene in the output")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: scale_tables.py scale.json [more runs ...]")
    main(sys.argv[1:])
