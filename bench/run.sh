#!/usr/bin/env bash
# Builds the benchmarks in Release, runs every program of bench/ and prints one table of
# rows: ours beside its peer (medians of 5 interleaved repetitions), their ratio, the goal
# and whether it is met. The table also goes to bench/results.md. Fails only when a
# program fails.
#
#   bench/run.sh [--benchmark_filter=REGEX]   extra arguments go to every program
set -euo pipefail

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo_root"

cmake --preset release >/dev/null
cmake --build --preset release --target benchmarks

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
for program in build-release/bench/*_bench; do
  [ -x "$program" ] || continue
  name=$(basename "$program")
  echo "running $name" >&2
  "$program" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_format=json "$@" >"$results/$name.json"
done

python3 - "$results" "$repo_root/bench/results.md" <<'PY'
import glob, json, os, platform, re, subprocess, sys, datetime

results_dir, out_path = sys.argv[1], sys.argv[2]
UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

def seconds_per_item(entry):
    if entry.get("items_per_second"):
        return 1.0 / entry["items_per_second"]
    return entry["real_time"] * UNITS[entry.get("time_unit", "ns")]

def show(seconds):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds / 1e-9:.3g} ns"

rows = []
for path in sorted(glob.glob(os.path.join(results_dir, "*.json"))):
    # A program whose rows the filter left out writes nothing.
    if os.path.getsize(path) == 0:
        continue
    data = json.load(open(path))
    program = os.path.basename(path)[:-5]
    goals = {k[5:]: v for k, v in data.get("context", {}).items() if k.startswith("goal.")}
    less = {k[5:]: v for k, v in data.get("context", {}).items() if k.startswith("less.")}
    medians, by_name = {}, {}
    for entry in data.get("benchmarks", []):
        if entry.get("aggregate_name") != "median":
            continue
        by_name[re.sub(r"^BM_|/.*$", "", entry["run_name"])] = seconds_per_item(entry)
        m = re.match(r"^BM_(.+)_(ours|peer)(/.*)?$", entry["run_name"])
        if m:
            medians[(m.group(1), m.group(2))] = seconds_per_item(entry)
    for row in sorted({r for r, _ in medians}):
        ours, peer = medians.get((row, "ours")), medians.get((row, "peer"))
        if ours is None or peer is None:
            continue
        # A row with a floor both sides pay compares only what ours adds to it.
        floor = by_name.get(less.get(row))
        shown = show(ours) if floor is None else f"{show(ours)} − {show(floor)}"
        ratio = (ours - (floor or 0.0)) / peer
        limit, _, text = goals.get(row, "|").partition("|")
        met = "—" if not limit else ("met" if ratio <= float(limit) else "missed")
        words = (f"{1 / ratio:.3g}× faster" if 0 < ratio < 1 else
                 f"{ratio:.3g}× slower" if ratio >= 1 else "no cost beyond the floor")
        rows.append((program, row, shown, show(peer), f"{ratio:.3g} ({words})",
                     text or "—", met))

def cpu_model():
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return platform.processor()

lines = ["| program | row | ours | peer | ours/peer | goal | |",
         "|---|---|---|---|---|---|---|"]
lines += ["| " + " | ".join(r) + " |" for r in rows]
lines += ["",
          "Times are medians of 5 interleaved repetitions, per item (per request, per call).",
          "",
          f"CPU: {cpu_model()}; cores: {os.cpu_count()}; kernel: {platform.release()}; "
          f"date: {datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}"]
table = "\n".join(lines)
print(table)
with open(out_path, "w") as out:
    out.write("# Benchmark results\n\nWritten by `bench/run.sh`.\n\n" + table + "\n")
PY
