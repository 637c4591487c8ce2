#!/usr/bin/env python3
"""Turns the benchmark results into a markdown table and a bar chart.

report.py OUTDIR core.json filter.json [tool.json]
Also reads OUTDIR/exe.json, the exe's kernels and copies, and OUTDIR/tree.md,
the walks of trees, when they are there.
Writes OUTDIR/results.md, OUTDIR/chart.dat and OUTDIR/chart.png (with
gnuplot) and prints the tables. Every figure stands beside the baseline
measured in the same run, with the goal it is held against.
"""
import json
import os
import subprocess
import sys

KINDS = ["prose", "code", "ascii"]
CORE_GOAL = {"prose": 0.5, "code": 0.5, "ascii": 0.7}
FILTER_CAT_GOAL = 0.5      # code and ascii
FILTER_PERL_GOAL = 25      # every kind
TOOL_OWN_GOAL_MS = 30      # 8 MiB, shared memory: the run less the host's handlers and a bare start
MESSAGES_RUN_GOAL_MS = 1500  # 8 MiB, message path, the whole run
KERNEL_LABELS = {"swar": "swar (the exe's without SSE2)"}


def mbps(bytes_per_second):
    return bytes_per_second / 1e6


def verdict(ok):
    return "met" if ok else "NOT met"


def core_table(core):
    rates = {}
    for b in core["benchmarks"]:
        name = b["name"].replace("/real_time", "")
        rates[name] = b["bytes_per_second"]
    lines = ["## Conversion core, 64 MiB in memory",
             "",
             "| text | memcpy MB/s | mode | kernel | MB/s | ratio to memcpy | goal | |",
             "|---|---:|---|---|---:|---:|---:|---|"]
    chart = []
    # The kernels of the table that core_bench ran beside the chosen one.
    kernels = sorted({name.split("/")[0][len("kernel-"):] for name in rates if name.startswith("kernel-")})
    for kind in KINDS:
        base = rates.get(f"memcpy/{kind}")
        if not base:
            continue
        for mode in ["quotes", "everywhere"]:
            for label, key in ([("best", f"convert/{kind}/{mode}")] +
                               [(KERNEL_LABELS.get(k, k), f"kernel-{k}/{kind}/{mode}") for k in kernels] +
                               [("best, in the tool's block", f"block/{kind}/{mode}"),
                                ("the walk alone (--unconverted)", f"unconverted/{kind}/{mode}")]):
                if key not in rates:
                    continue
                ratio = rates[key] / base
                goal = CORE_GOAL[kind]
                mark = verdict(ratio >= goal) if label == "best" else ""
                lines.append(f"| {kind} | {mbps(base):.0f} | {mode} | {label} | {mbps(rates[key]):.0f} | "
                             f"{ratio:.2f} | {goal if label == 'best' else ''} | {mark} |")
                if label == "best":
                    chart.append((f"core {kind} {mode}", mbps(rates[key]), mbps(base)))
    return lines, chart


SYNTAX_GOAL_MBPS = 1000   # each syntax's rule on the code text


def syntax_table(core):
    """Each syntax of the filter's table on the texts, beside memcpy and the quote rule's kernel."""
    rates = {b["name"].replace("/real_time", ""): b["bytes_per_second"] for b in core["benchmarks"]}
    names = sorted({n.split("/")[0][len("syntax-"):] for n in rates if n.startswith("syntax-")})
    lines = ["## The filter's syntaxes, each rule on the whole text in memory",
             "",
             "| text | mode | memcpy MB/s | the quote rule's kernel MB/s | syntax | MB/s | ratio to memcpy | goal MB/s | |",
             "|---|---|---:|---:|---|---:|---:|---:|---|"]
    chart = []
    for kind in KINDS:
        base = rates.get(f"memcpy/{kind}")
        if not base:
            continue
        for mode in ["quotes", "everywhere"]:
            kernel = rates.get(f"convert/{kind}/{mode}", 0)
            for name in names:
                key = f"syntax-{name}/{kind}/{mode}"
                if key not in rates:
                    continue
                rate = rates[key]
                held = kind == "code"
                lines.append(f"| {kind} | {mode} | {mbps(base):.0f} | {mbps(kernel):.0f} | {name} | {mbps(rate):.0f} | "
                             f"{rate / base:.2f} | {SYNTAX_GOAL_MBPS if held else ''} | "
                             f"{verdict(mbps(rate) >= SYNTAX_GOAL_MBPS) if held else ''} |")
                if held and mode == "quotes":
                    chart.append((f"syntax {name}", mbps(rate), mbps(base)))
    return lines, chart


def filter_table(data):
    lines = ["## quenwick-filter, whole process, 64 MiB file to /dev/null",
             "",
             "| text | cat MB/s | Perl one-liner MB/s | mode | filter MB/s | ratio to cat | goal | times Perl | goal | |",
             "|---|---:|---:|---|---:|---:|---:|---:|---:|---|"]
    chart = []
    for row in data["filter"]:
        n = row["bytes"]
        cat = n / row["cat_s"]
        perl = n / row["perl_s"]
        for mode, key in [("quotes", "quotes_s"), ("everywhere (-O)", "everywhere_s")]:
            rate = n / row[key]
            ratio = rate / cat
            goal = FILTER_CAT_GOAL if row["kind"] != "prose" else None
            times_perl = rate / perl
            ok = times_perl >= FILTER_PERL_GOAL and (goal is None or ratio >= goal)
            lines.append(f"| {row['kind']} | {mbps(cat):.0f} | {mbps(perl):.1f} | {mode} | {mbps(rate):.0f} | "
                         f"{ratio:.2f} | {goal if goal else '-'} | {times_perl:.0f}x | {FILTER_PERL_GOAL}x | "
                         f"{verdict(ok)} |")
            chart.append((f"filter {row['kind']} {mode.split()[0]}", mbps(rate), mbps(cat)))
        if not row.get("perl_agrees", True):
            lines.append(f"| {row['kind']} | | | | | | | | | the Perl output differs from -O! |")
    m = data["memory"]
    lines += ["",
              "| peak memory, input from a pipe | KiB |",
              "|---|---:|",
              f"| quenwick-filter -O, {m['stream_bytes'] / 2**30:.2f} GiB | {m['filter_1g_kib']} |",
              f"| quenwick-filter -O, 1000 bytes | {m['filter_small_kib']} |",
              f"| cat, the same {m['stream_bytes'] / 2**30:.2f} GiB | {m['cat_1g_kib']} |",
              f"| growth from 1000 bytes to the full stream | {m['filter_1g_kib'] - m['filter_small_kib']} |"]
    return lines, chart


def tool_table(tool):
    runs = tool["runs"]
    lines = ["## quenwick.exe under Wine against the host simulator, code text",
             "",
             "Times are the best of the runs, from CreateProcess to the end of the process, the host's "
             "work included. Memory is the peak working set read while the process runs.",
             "",
             "| size | path | bare start ms | tool run ms | goal ms (2x bare + one copy) | | "
             "peak KiB | over bare KiB | over the tool's 64 KiB run KiB | goal KiB (4n + 1 MiB) | | text right |",
             "|---:|---|---:|---:|---:|---|---:|---:|---:|---:|---|---|"]
    smallest = {}
    for r in runs:
        smallest.setdefault(r["path"], r)
    for r in runs:
        n = r["bytes"]
        goal_ms = 2 * r["bare_ms"] + r["copy_ms"]
        over = r["peak_kib"] - r["bare_peak_kib"]
        over_small = r["peak_kib"] - smallest[r["path"]]["peak_kib"]
        goal_kib = (4 * n + (1 << 20)) // 1024
        # The goals hold for the largest text on the shared-memory path.
        shared = r["path"] == "shared memory" and n >= 4 << 20
        time_mark = verdict(r["run_ms"] <= goal_ms) if shared else "(no goal)"
        mem_mark = verdict(over <= goal_kib) if shared else "(no goal)"
        lines.append(f"| {n / 1024:.0f} KiB | {r['path']} | {r['bare_ms']:.0f} | {r['run_ms']:.0f} | {goal_ms:.0f} | "
                     f"{time_mark} | {r['peak_kib']} | {over} | {over_small} | {goal_kib} | {mem_mark} | "
                     f"{'yes' if r['correct'] else 'NO'} |")
    return lines + [""] + phase_table(runs) + [""] + tool_goals(runs)


def host_ms(r):
    """Time inside the host's handlers, its repaints included."""
    return r["handler_ms"] + r.get("paint_ms", 0)


def own_ms(r):
    """The run less the time inside the host's handlers and less a bare start."""
    return r["run_ms"] - host_ms(r) - r["bare_ms"]


def phase_table(runs):
    runs = [r for r in runs if "phases" in r]
    if not runs:
        return []
    names = [p["name"] for p in runs[0]["phases"]]
    lines = ["### The same runs by phase",
             "",
             "From the simulator's message log (QueryPerformanceCounter, one clock for both processes): "
             "start is CreateProcess to the first message, capture runs to the selection query (or the "
             "shared-memory get), convert is the longest silence between the fetch and the first write, "
             "exit is the last reply to the end of the process. Each cell: the phase's ms / of them inside "
             "the host's handlers (Wine's own WM_GETTEXT included).",
             "",
             "| size | path | " + " | ".join(names) +
             " | host's handlers ms | host's repaints ms | the tool's own ms (run - handlers - repaints - bare start) |",
             "|---:|---|" + "---:|" * len(names) + "---:|---:|---:|"]
    for r in runs:
        cells = " | ".join(f"{p['ms']:.1f} / {p['host_ms']:.1f}" for p in r["phases"])
        lines.append(f"| {r['bytes'] / 1024:.0f} KiB | {r['path']} | {cells} | {r['handler_ms']:.1f} | "
                     f"{r.get('paint_ms', 0):.1f} ({r.get('paints', 0)}) | {own_ms(r):.1f} |")
    return lines


def tool_goals(runs):
    largest = max(r["bytes"] for r in runs)
    lines = ["### Whole-tool goals, 8 MiB of code text",
             "",
             "| figure | bare Wine start ms | measured ms | goal ms | |",
             "|---|---:|---:|---:|---|"]
    for r in runs:
        if r["bytes"] != largest:
            continue
        if r["path"] == "shared memory":
            lines.append(f"| shared memory, whole run | {r['bare_ms']:.0f} | {r['run_ms']:.0f} | | |")
            if "handler_ms" in r:
                lines.append(f"| shared memory, the tool's own work (run - host's handlers and repaints - bare start) | "
                             f"{r['bare_ms']:.0f} | {own_ms(r):.1f} | {TOOL_OWN_GOAL_MS} | "
                             f"{verdict(own_ms(r) <= TOOL_OWN_GOAL_MS)} |")
        else:
            lines.append(f"| messages path, whole run | {r['bare_ms']:.0f} | {r['run_ms']:.0f} | "
                         f"{MESSAGES_RUN_GOAL_MS} | {verdict(r['run_ms'] <= MESSAGES_RUN_GOAL_MS)} |")
            if "handler_ms" in r:
                lines.append(f"| messages path, inside the host's handlers and repaints | | {host_ms(r):.0f} | | |")
    return lines


EXE_KERNEL_GOAL = 0.2
# A copy of 8 MiB should cost about what the C runtime's costs.
EXE_COPY_GOAL = 0.8


def exe_table(exe):
    n = exe["bytes"]
    lines = [f"## quenwick.exe's kernels and copies under Wine, {n >> 20} MiB in memory",
             "",
             "Built as the exe has them: 486 baseline, the SSE2 code behind the run-time check "
             f"(which said {'yes' if exe['sse2'] else 'no'} here). Each figure is the best of several passes "
             "over the same warm buffer; memcpy is the C runtime's, on that buffer in the same run, and on "
             "256 MiB (streaming from memory, measured before each text's kernels), which the goal is held "
             "against. \"chosen\" is the kernel the exe picks.",
             "",
             "| text | mode | memcpy MB/s | streaming memcpy MB/s | kernel | MB/s | ratio to memcpy | "
             "ratio to streaming | goal | |",
             "|---|---|---:|---:|---|---:|---:|---:|---:|---|"]
    for r in exe["kernels"]:
        ratio = r["memcpy_s"] / r["s"]
        stream = r["stream_bps"]
        streaming = n / r["s"] / stream
        chosen = r["kernel"] == "chosen"
        lines.append(f"| {r['kind']} | {r['mode']} | {mbps(n / r['memcpy_s']):.0f} | {mbps(stream):.0f} | "
                     f"{r['kernel']} | {mbps(n / r['s']):.0f} | {ratio:.3f} | {streaming:.3f} | "
                     f"{EXE_KERNEL_GOAL if chosen else ''} | "
                     f"{verdict(streaming >= EXE_KERNEL_GOAL) if chosen else ''} |")
    lines += ["",
              "| routine | C runtime MB/s | the exe's MB/s | ratio | goal | | the exe's without SSE2 MB/s | ratio |",
              "|---|---:|---:|---:|---:|---|---:|---:|"]
    for r in exe["copies"]:
        ratio = r["crt_s"] / r["tool_s"]
        lines.append(f"| {r['routine']} | {mbps(n / r['crt_s']):.0f} | {mbps(n / r['tool_s']):.0f} | {ratio:.2f} | "
                     f"{EXE_COPY_GOAL} | {verdict(ratio >= EXE_COPY_GOAL)} | {mbps(n / r['nosse2_s']):.0f} | "
                     f"{r['crt_s'] / r['nosse2_s']:.2f} |")
    return lines


def main():
    outdir, core_path, filter_path = sys.argv[1:4]
    tool_path = sys.argv[4] if len(sys.argv) > 4 else None
    with open(core_path) as f:
        core = json.load(f)
    with open(filter_path) as f:
        filt = json.load(f)
    lines, chart = core_table(core)
    syntax_lines, syntax_chart = syntax_table(core)
    lines += [""] + syntax_lines
    chart += syntax_chart
    more, chart2 = filter_table(filt)
    lines += [""] + more
    if tool_path and os.path.exists(tool_path):
        with open(tool_path) as f:
            lines += [""] + tool_table(json.load(f))
    tree_path = os.path.join(outdir, "tree.md")
    if os.path.exists(tree_path):
        with open(tree_path) as f:
            lines += [""] + f.read().rstrip("\n").split("\n")
    exe_path = os.path.join(outdir, "exe.json")
    if os.path.exists(exe_path):
        with open(exe_path) as f:
            lines += [""] + exe_table(json.load(f))
    ctx = core.get("context", {})
    lines += ["", f"Machine: {ctx.get('num_cpus', '?')} CPUs at {ctx.get('mhz_per_cpu', '?')} MHz, "
                  f"load {ctx.get('load_avg', '?')}; figures are noisy while other work runs."]
    text = "\n".join(lines) + "\n"
    os.makedirs(outdir, exist_ok=True)
    with open(os.path.join(outdir, "results.md"), "w") as f:
        f.write(text)
    print(text)

    dat = os.path.join(outdir, "chart.dat")
    with open(dat, "w") as f:
        f.write("# name measured baseline\n")
        for name, value, base in chart + chart2:
            f.write(f'"{name}" {value:.1f} {base:.1f}\n')
    png = os.path.join(outdir, "chart.png")
    script = f"""
set terminal pngcairo size 1400,700 noenhanced
set output '{png}'
set title 'Quenwick throughput (MB/s), each beside its baseline of the same run (memcpy for the core, cat for the filter)'
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set boxwidth 0.9
set xtics rotate by -35
set ylabel 'MB/s'
set grid ytics
set yrange [0:*]
set bmargin 9
set rmargin 8
plot '{dat}' using 2:xtic(1) title 'Quenwick', '' using 3 title 'baseline'
"""
    try:
        subprocess.run(["gnuplot"], input=script, text=True, check=True)
        print(f"chart: {png}")
    except (OSError, subprocess.CalledProcessError) as e:
        print(f"report.py: no chart ({e})", file=sys.stderr)


if __name__ == "__main__":
    main()
