#!/usr/bin/env bash
# Runs the libFuzzer targets of the fuzz preset (cmake --preset fuzz && cmake --build --preset fuzz).
#
#   scripts/fuzz.sh --smoke [TARGET...]
#       Each target replays its committed seeds, then runs its fixed number of inputs from a
#       fixed seed, all targets at once (one per core). The seeds are copied into a temporary
#       folder first, so nothing is written into the tree. Fails on any finding.
#   scripts/fuzz.sh --campaign SECONDS [TARGET...]
#       Each target for SECONDS (at most one per core); what it learns is kept in
#       build-fuzz/corpus/<target>/ for the next campaign, its findings in
#       build-fuzz/findings/<target>/. Prints each target's executions per second and coverage.
#
# A finding prints the target, the reproducer's path and its bytes in hex. The target list is
# build-fuzz/fuzz/targets.txt, written by the build (name, program, seed folder, smoke inputs).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${QUARN_FUZZ_BUILD_DIR:-build-fuzz}
list="$build_dir/fuzz/targets.txt"
common_options=(-timeout=10 -rss_limit_mb=2048)
# Reports with their stacks: llvm-14 installs the symbolizer under its versioned name only.
symbolizer=$(command -v llvm-symbolizer || command -v llvm-symbolizer-14 || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$symbolizer}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

usage() {
  echo "usage: $0 --smoke [TARGET...] | --campaign SECONDS [TARGET...]" >&2
  exit 2
}

mode=${1:-}
shift || true
case "$mode" in
  --smoke) ;;
  --campaign)
    seconds=${1:-}
    [[ "$seconds" =~ ^[1-9][0-9]*$ ]] || usage
    shift
    ;;
  *) usage ;;
esac
[ -f "$list" ] || { echo "no $list: build the fuzz preset first" >&2; exit 2; }

declare -A program seeds runs
names=()
while read -r name binary seed_dir smoke_runs; do
  [ -n "$name" ] || continue
  program[$name]=$binary seeds[$name]=$seed_dir runs[$name]=$smoke_runs
  names+=("$name")
done <"$list"
if [ $# -gt 0 ]; then
  for name in "$@"; do
    [ -n "${program[$name]:-}" ] || { echo "unknown fuzz target: $name" >&2; exit 2; }
  done
  names=("$@")
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quarn-fuzz.XXXXXX")

# run_target NAME: one libFuzzer run; its output goes to $work/NAME/log, its exit code to
# $work/NAME/rc and its wall time in seconds to $work/NAME/seconds.
run_target() {
  local name=$1 dir="$work/$1" started rc=0
  local -a corpora options
  mkdir -p "$dir"
  if [ "$mode" = --smoke ]; then
    cp -r "${seeds[$name]}" "$dir/corpus"
    corpora=("$dir/corpus")
    options=(-runs="${runs[$name]}" -seed=1 -max_total_time=60 -artifact_prefix="$dir/")
  else
    mkdir -p "$build_dir/corpus/$name" "$build_dir/findings/$name"
    # New inputs go into the first folder only; the committed seeds are read.
    corpora=("$build_dir/corpus/$name" "${seeds[$name]}")
    options=(-max_total_time="$seconds" -artifact_prefix="$build_dir/findings/$name/")
  fi
  touch "$dir/started"
  started=$(date +%s)
  "${program[$name]}" "${common_options[@]}" "${options[@]}" "${corpora[@]}" >"$dir/log" 2>&1 ||
    rc=$?
  echo $(($(date +%s) - started)) >"$dir/seconds"
  echo "$rc" >"$dir/rc"
}

cores=$(nproc)
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do wait -n || true; done
  run_target "$name" &
done
wait

failed=0
for name in "${names[@]}"; do
  dir="$work/$name"
  rc=$(cat "$dir/rc")
  # The last status line: "#RUNS DONE cov: C ft: F corp: ... exec/s: E rss: ...".
  status=$(grep -E '^#[0-9]+' "$dir/log" | tail -n 1 || true)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$status")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$status")
  execs=$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$status")
  seconds_taken=$(cat "$dir/seconds")
  per_second=$((${execs:-0} / (seconds_taken > 0 ? seconds_taken : 1)))
  printf '%-16s %4ss  %9s inputs  %7s exec/s  cov %s  ft %s\n' "$name" "$seconds_taken" \
    "${execs:-0}" "$per_second" "${cov:-?}" "${ft:-?}"
  findings_dir=$dir
  [ "$mode" = --campaign ] && findings_dir="$build_dir/findings/$name"
  reproducers=$(find "$findings_dir" -maxdepth 1 -type f -newer "$dir/started" \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
  if [ "$rc" -ne 0 ] || [ -n "$reproducers" ]; then
    failed=1
    echo "FINDING in $name (exit code $rc); its log: $dir/log"
    grep -E '^(FINDING|==[0-9]+==ERROR|SUMMARY)' "$dir/log" | head -n 5 || true
    for reproducer in $reproducers; do
      echo "  reproducer: $reproducer"
      od -An -tx1 -v "$reproducer" | tr -s ' \n' ' ' | fold -w 96 | sed 's/^/    /'
      echo
    done
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "fuzzing found faults; the run's files stay in $work" >&2
  exit 1
fi
rm -rf "$work"
