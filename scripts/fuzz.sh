#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer, build-fuzz/) and runs each for SECONDS (default 20)
# from its seed corpus: fuzz/corpus/<target>/ and, for the recording repair, short AVI and ASF
# recordings cut off at several places (made here with ffmpeg). Findings (crash-*, timeout-*,
# leak-*) land in build-fuzz/findings/<target>/; the run fails when there are any.
#   scripts/fuzz.sh [SECONDS]        longer runs by hand: scripts/fuzz.sh 3600
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
bash scripts/install-deps.sh || exit 1
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCAPTURO_FUZZ=ON >/dev/null || exit 1
cmake --build build-fuzz || exit 1

work=build-fuzz/corpus
mkdir -p "$work/RecordingRepairFuzz"
if [ -z "$(ls -A "$work/RecordingRepairFuzz")" ]; then
    for fmt in avi asf; do
        clip="$work/seed.$fmt"
        ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -f lavfi -i sine=d=1 -t 1 \
            -c:v msmpeg4v2 -c:a mp3 -f "$fmt" "$clip" || exit 1
        size=$(stat -c %s "$clip")
        for cut in 1 2 3 4 6 8; do
            head -c $((size * cut / 8)) "$clip" > "$work/RecordingRepairFuzz/$fmt-$cut-8"
        done
        rm -f "$clip"
    done
fi

status=0
for target in IniFileFuzz SizeCaptionFuzz RecordingRepairFuzz SettingsParsersFuzz \
    WatermarkComposeFuzz; do
    findings=build-fuzz/findings/$target
    mkdir -p "$work/$target" "$findings"
    seeds=()
    [ -d "fuzz/corpus/$target" ] && seeds=("fuzz/corpus/$target")
    echo "== fuzz $target for ${seconds}s"
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" \
        "$work/$target" "${seeds[@]}" 2>"build-fuzz/$target.log" \
        || { echo "fuzz $target: a finding, see build-fuzz/$target.log and $findings" >&2; status=1; }
    grep -E '^stat::number_of_executed_units|^Done' "build-fuzz/$target.log" | tr '\n' ' '; echo
done
exit $status
