#!/bin/sh
# Builds and runs the fuzz harnesses (libFuzzer, clang, ASan + UBSan).
#   run.sh build  DIR CONTENT       configure DIR with clang, seeds from CONTENT, build
#   run.sh replay DIR NAME          run harness NAME once over its seeds, its hand-made
#                                   corpus and its reproducers (what `make test` does)
#   run.sh fuzz   DIR NAME SECONDS  fuzz NAME for SECONDS; prints executions and coverage
#   run.sh all    DIR SECONDS       fuzz every built harness in turn
# New inputs go to DIR/work/NAME, crashes to DIR/artifacts/NAME/ (copy a crash into
# tests/fuzz/reproducers/NAME/ once it is mended, so it is replayed from then on).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
mode=$1
dir=$2

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
# A picture or sound that wants more than this in one allocation, or a process above
# the second figure, is a finding: the loaders bound what a file may cost.
limits="-rss_limit_mb=1024 -malloc_limit_mb=160 -timeout=20"

corpora() {
  name=$1
  for d in "$dir/seeds/$name" "$here/corpus/$name" "$here/reproducers/$name"; do
    [ -d "$d" ] && printf '%s\n' "$d"
  done
  return 0
}

# libFuzzer cuts every input to its length limit (1 MB unless given), and a shipped
# archive cut short is no archive: a replay sets the limit to its largest input, so
# every file runs whole.
largest() {
  # shellcheck disable=SC2046
  size=$(find $(corpora "$1") -type f -printf '%s\n' 2>/dev/null | sort -n | tail -n 1)
  [ "${size:-0}" -gt 4096 ] && echo "$size" || echo 4096
}

# Fuzzing keeps libFuzzer's 1 MB limit (longer inputs make every run slow): seeds above
# it are left out rather than cut into garbage; small hand-made seeds stand in for them
# (corpus/<name>/). Prints the corpus folders to pass.
fuzzCorpora() {
  name=$1
  small="$dir/work/$name.seeds"
  rm -rf "$small"
  mkdir -p "$small"
  if [ -d "$dir/seeds/$name" ]; then
    find "$dir/seeds/$name" -maxdepth 1 -type f -size -1048577c -exec ln -s {} "$small/" \;
  fi
  printf '%s\n' "$small"
  corpora "$name" | grep -v "^$dir/seeds/"
  return 0
}

case "$mode" in
  build)
    content=$(cd "$3" && pwd)
    mkdir -p "$dir"
    launcher=""
    command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
    # shellcheck disable=SC2086
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=None -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DKS_CONTENT_DIR="$content" $launcher >/dev/null
    cmake --build "$dir" -j"${JOBS:-2}"
    ;;
  replay)
    name=$3
    exe="$dir/bin/fuzz_$name"
    [ -x "$exe" ] || { echo "no harness $exe (run the fuzz.build test first)"; exit 1; }
    log=$(mktemp)
    status=0
    # shellcheck disable=SC2046,SC2086
    "$exe" -runs=0 -max_len="$(largest "$name")" $limits $(corpora "$name") >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
      tail -60 "$log"
      rm -f "$log"
      echo "fuzz_$name failed on its corpus"
      exit 1
    fi
    grep -E 'INITED|Done' "$log" | tail -2
    rm -f "$log"
    echo "fuzz_$name: corpus replayed clean"
    ;;
  fuzz)
    name=$3
    seconds=$4
    exe="$dir/bin/fuzz_$name"
    mkdir -p "$dir/work/$name" "$dir/artifacts/$name"
    log="$dir/work/$name.log"
    status=0
    # shellcheck disable=SC2046,SC2086
    "$exe" -max_total_time="$seconds" -print_final_stats=1 $limits -artifact_prefix="$dir/artifacts/$name/" \
      "$dir/work/$name" $(fuzzCorpora "$name") >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    cov=$(printf '%s' "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
    ft=$(printf '%s' "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
    corp=$(printf '%s' "$last" | sed -n 's/.*corp: \([0-9]*\).*/\1/p')
    if [ "$status" -eq 0 ]; then verdict="clean"; else verdict="FAILED (see $log and $dir/artifacts/$name/)"; fi
    printf '%-14s %10s executions  coverage %6s edges  %6s features  corpus %5s  %s\n' \
      "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$verdict"
    exit $status
    ;;
  all)
    seconds=$3
    failed=0
    for exe in "$dir"/bin/fuzz_*; do
      name=${exe##*/fuzz_}
      "$0" fuzz "$dir" "$name" "$seconds" || failed=1
    done
    exit $failed
    ;;
  *)
    echo "usage: $0 build|replay|fuzz|all ..." >&2
    exit 2
    ;;
esac
