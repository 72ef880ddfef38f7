#!/usr/bin/env bash
# Task list load benchmark at 50,000, 100,000 and 200,000 tasks.
#
#   bench/run.sh [--fresh] [--runs R] [--build DIR]
#
# Builds the two benchmark programs in DIR (default: build), makes a database per size in
# /tmp/vorrel-bench-<N> (kept for later runs unless --fresh), runs vorrel_bench_tasklist on each and
# prints how the ratio to the plain read grows per doubling of the tasks.
# Goals: each view <= 2.0x the plain read; ratio growth <= 1.3x per doubling; peak memory with
# 100,000 tasks < 250 MB. Exits with 1 when a goal is missed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
fresh=0
runs=5
while [[ $# -gt 0 ]]; do
    case "$1" in
    --fresh) fresh=1 ;;
    --runs) runs="$2"; shift ;;
    --build) build="$2"; shift ;;
    -h|--help) sed -n '2,10p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done

if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j2 --target vorrel_bench_generate vorrel_bench_tasklist

results=()
for tasks in 50000 100000 200000; do
    folder="/tmp/vorrel-bench-$tasks"
    if [[ $fresh -eq 1 || ! -f "$folder/Data/Vorrel.db" ]]; then
        echo "== generating $tasks tasks into $folder"
        "$build/bin/vorrel_bench_generate" "$folder" --tasks "$tasks" --projects $((tasks / 10)) \
            --links $((tasks / 2))
    else
        echo "== reusing $folder (--fresh makes it anew)"
    fi
    echo "== benchmark, $tasks tasks"
    out="$("$build/bin/vorrel_bench_tasklist" "$folder" --runs "$runs")"
    echo "$out"
    results+=("$(grep '^RESULT ' <<<"$out")")
done

echo
echo "== summary (ratio = elapsed time until the loaded list is painted / plain read of the same rows;"
echo "   the processor-time ratios beside it vary less on a busy machine)"
printf '%s\n' "${results[@]}" | awk '
    function field(name,   i, kv) {
        for (i = 2; i <= NF; i++) { split($i, kv, "="); if (kv[1] == name) return kv[2] }
        return ""
    }
    {
        n++; tasks[n] = field("tasks"); raw[n] = field("raw_ms"); peak[n] = field("peak_mb")
        todo[n] = field("todo_ratio"); proj[n] = field("project_ratio")
        todoMs[n] = field("todo_ms"); projMs[n] = field("project_ms")
        todoCpu[n] = field("todo_cpu_ratio"); projCpu[n] = field("project_cpu_ratio")
    }
    END {
        printf "%10s %10s %12s %8s %12s %8s %10s %s\n", "tasks", "plain ms", "To-Do ms", "ratio", "Project ms", "ratio", "peak MB", "  (cpu ratios)"
        for (i = 1; i <= n; i++)
            printf "%10d %10.1f %12.1f %8.2f %12.1f %8.2f %10.1f   (%.2f, %.2f)\n", tasks[i], raw[i], todoMs[i], todo[i], projMs[i], proj[i], peak[i], todoCpu[i], projCpu[i]
        fail = 0
        print ""
        for (i = 2; i <= n; i++) {
            gt = todo[i] / todo[i - 1]; gp = proj[i] / proj[i - 1]
            printf "ratio growth %d -> %d: To-Do %.2fx, Project %.2fx (goal <= 1.3x)%s\n", tasks[i - 1], tasks[i], gt, gp,
                (gt > 1.3 || gp > 1.3) ? "  MISSED" : ""
            if (gt > 1.3 || gp > 1.3) fail = 1
        }
        for (i = 1; i <= n; i++) {
            if (todo[i] > 2.0 || proj[i] > 2.0) {
                printf "ratio above 2.0 at %d tasks: To-Do %.2f, Project %.2f  MISSED\n", tasks[i], todo[i], proj[i]
                fail = 1
            }
            if (tasks[i] == 100000)
                printf "peak memory at 100000 tasks: %.1f MB (goal < 250 MB)%s\n", peak[i], (peak[i] >= 250 ? "  MISSED" : "")
            if (tasks[i] == 100000 && peak[i] >= 250) fail = 1
        }
        print (fail ? "some goals missed" : "all goals met")
        exit fail
    }'
