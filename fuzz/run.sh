#!/usr/bin/env bash
# Fuzzes every target (or those named) for MINUTES minutes each, default 2: builds them with clang and
# libFuzzer in build-fuzz/ and runs each on its corpus fuzz/corpus/<target> with its dictionary and a
# time and memory limit per input, then prints per target the inputs executed and the crashes found.
# Crashing inputs land in build-fuzz/artifacts/<target>/, new interesting inputs in
# build-fuzz/corpus/<target>/. Afterwards
#     fuzz/run.sh --merge [TARGET...]
# adds to fuzz/corpus/<target> only those new inputs that reach code its corpus does not.
set -euo pipefail
cd "$(dirname "$0")/.."

ALL=(mailmessage template scratchtree settings registry titleorder nativeframes search)
merge=0
minutes=2
if [ "${1:-}" = "--merge" ]; then
    merge=1
    shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    minutes=$1
    shift
    # libFuzzer takes a limit of 0 as no limit at all.
    [ "$minutes" -gt 0 ] || { echo "MINUTES must be at least 1" >&2; exit 2; }
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${ALL[@]}")

# Per input: the longest input, seconds, megabytes of memory.
declare -A MAX_LEN=([mailmessage]=65536 [template]=16384 [scratchtree]=16384 [settings]=8192 [registry]=4096 [titleorder]=1024 [nativeframes]=65536 [search]=4096)
declare -A TIMEOUT=([mailmessage]=10 [template]=5 [scratchtree]=5 [settings]=5 [registry]=5 [titleorder]=5 [nativeframes]=5 [search]=5)
declare -A RSS_MB=([mailmessage]=2048 [template]=1024 [scratchtree]=1024 [settings]=1024 [registry]=1024 [titleorder]=1024 [nativeframes]=1024 [search]=1024)
for t in "${targets[@]}"; do
    [ -n "${MAX_LEN[$t]:-}" ] || { echo "Unknown target $t; the targets are: ${ALL[*]}" >&2; exit 2; }
done

# The project's packages, then clang with libFuzzer's runtime, which only this build needs.
scripts/install-deps.sh
missing=()
for p in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    echo "Installing: ${missing[*]}"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DVORREL_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j"${JOBS:-2}" --target "${targets[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
if [ $merge -eq 1 ]; then
    for t in "${targets[@]}"; do
        [ -d "build-fuzz/corpus/$t" ] || continue
        before=$(find "fuzz/corpus/$t" -type f | wc -l)
        "build-fuzz/fuzz/fuzz_$t" -merge=1 -max_len="${MAX_LEN[$t]}" -timeout="${TIMEOUT[$t]}" \
            -rss_limit_mb="${RSS_MB[$t]}" "fuzz/corpus/$t" "build-fuzz/corpus/$t" \
            >"build-fuzz/merge-$t.log" 2>&1
        echo "$t: corpus $before -> $(find "fuzz/corpus/$t" -type f | wc -l) files"
    done
    exit 0
fi

summary=()
for t in "${targets[@]}"; do
    mkdir -p "build-fuzz/corpus/$t" "build-fuzz/artifacts/$t"
    dict=()
    [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="fuzz/dict/$t.dict")
    log="build-fuzz/fuzz-$t.log"
    found_before=$(find "build-fuzz/artifacts/$t" -type f | wc -l)
    echo "== $t: $minutes min"
    # Forked, so that a crash, a time-out or running out of memory is saved and the run goes on.
    "build-fuzz/fuzz/fuzz_$t" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -max_total_time=$((minutes * 60)) -max_len="${MAX_LEN[$t]}" -timeout="${TIMEOUT[$t]}" \
        -rss_limit_mb="${RSS_MB[$t]}" "${dict[@]}" -artifact_prefix="build-fuzz/artifacts/$t/" \
        -print_final_stats=1 "build-fuzz/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1 || true
    # The last status line reads "#<runs>: cov: ... oom/timeout/crash: a/b/c ...".
    # A target that did not start leaves no status line; that is reported, not fatal.
    runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
    faults=$(grep -oE 'oom/timeout/crash: [0-9]+/[0-9]+/[0-9]+' "$log" | tail -1 | cut -d' ' -f2 || true)
    found=$(($(find "build-fuzz/artifacts/$t" -type f | wc -l) - found_before))
    summary+=("$(printf '%-12s inputs executed: %-10s crashes: %s (oom/timeout/crash %s), log %s' \
        "$t" "${runs:-?}" "$found" "${faults:-0/0/0}" "$log")")
done
echo
printf '%s\n' "${summary[@]}"
[ -n "$(find build-fuzz/artifacts -type f 2>/dev/null | head -1)" ] && echo "Saved inputs: build-fuzz/artifacts/<target>/"
exit 0
