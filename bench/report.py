#!/usr/bin/env python3
"""Turns the benchmark results into markdown tables and a chart.

report.py OUTDIR core.json filter.json [tool.json]
Also reads OUTDIR/exe.json (the exe's kernels and copies), OUTDIR/wine.json
(single messages to another process under Wine) and OUTDIR/tree.md (the
walks of trees) when they are there. Writes OUTDIR/results.md,
OUTDIR/chart.dat, OUTDIR/sizes.dat and OUTDIR/chart.png (with gnuplot) and
prints the tables. Every figure stands beside the baseline measured in the
same run, with the goal it is held against.
"""
import json
import os
import subprocess
import sys

KINDS = ["prose", "code", "ascii"]
CORE_GOAL = {"prose": 0.5, "code": 0.5, "ascii": 0.7}
FILTER_CAT_GOAL = 0.5      # code and ascii
FILTER_PERL_GOAL = 25      # every kind
TOOL_OWN_GOAL_MS = 60      # 8 MiB, shared memory: the run less the host's handlers and a bare start with user32
TOOL_PEAK_GOAL = 3.0       # 8 MiB, shared memory: peak working set over a bare start with user32, bytes per byte
MESSAGES_RUN_GOAL_MS = 1500  # 8 MiB, message path, the whole run
MESSAGES_GROWTH_GOAL = 5.0   # message path: the 32 MiB run at most this many times the 8 MiB run
MIB = 1 << 20
KERNEL_LABELS = {"swar": "swar (the exe's without SSE2)"}


def mbps(bytes_per_second):
    return bytes_per_second / 1e6


def verdict(ok):
    return "met" if ok else "NOT met"


def core_rows(core):
    """core_bench's rows by name, each with its own memcpy rates."""
    return {b["name"].split("/manual_time")[0].replace("/real_time", ""): b for b in core["benchmarks"]}


def core_table(core):
    rows = core_rows(core)
    lines = ["## Conversion core, 64 MiB in memory",
             "",
             "Each row's memcpy is its own: one memcpy of the text into the buffer the kernel writes, timed before "
             "every pass of the kernel, so the baseline moves with the machine as the kernel does. The ratio is "
             "the kernel's rate over that row's median memcpy rate; the spread is the lowest and highest memcpy "
             "rate of the row's passes.",
             "",
             "| text | mode | kernel | MB/s | memcpy MB/s (median) | memcpy spread MB/s | ratio to memcpy | goal | |",
             "|---|---|---|---:|---:|---:|---:|---:|---|"]
    chart = []
    # The kernels of the table that core_bench ran beside the chosen one.
    kernels = sorted({name.split("/")[0][len("kernel-"):] for name in rows if name.startswith("kernel-")})
    for kind in KINDS:
        for mode in ["quotes", "everywhere"]:
            for label, key in ([("best", f"convert/{kind}/{mode}")] +
                               [(KERNEL_LABELS.get(k, k), f"kernel-{k}/{kind}/{mode}") for k in kernels] +
                               [("best, in the tool's block", f"block/{kind}/{mode}"),
                                ("the walk alone (--unconverted)", f"unconverted/{kind}/{mode}")]):
                row = rows.get(key)
                if not row or not row.get("memcpy_bps"):
                    continue
                rate, base = row["bytes_per_second"], row["memcpy_bps"]
                ratio = rate / base
                goal = CORE_GOAL[kind]
                best = label == "best"
                lines.append(f"| {kind} | {mode} | {label} | {mbps(rate):.0f} | {mbps(base):.0f} | "
                             f"{mbps(row['memcpy_min_bps']):.0f}-{mbps(row['memcpy_max_bps']):.0f} | {ratio:.2f} | "
                             f"{goal if best else ''} | {verdict(ratio >= goal) if best else ''} |")
                if best:
                    chart.append((f"core {kind} {mode}", mbps(rate), mbps(base)))
    return lines, chart


SYNTAX_GOAL_MBPS = 1000   # each syntax's rule on the code text


def syntax_table(core):
    """Each syntax of the filter's table on the texts, beside memcpy and the quote rule's kernel."""
    rows = core_rows(core)
    names = sorted({n.split("/")[0][len("syntax-"):] for n in rows if n.startswith("syntax-")})
    lines = ["## The filter's syntaxes, each rule on the whole text in memory",
             "",
             "Each row's memcpy is its own, timed before every pass of the rule as in the core's table.",
             "",
             "| text | mode | memcpy MB/s (median) | the quote rule's kernel MB/s | syntax | MB/s | ratio to memcpy | "
             "goal MB/s | |",
             "|---|---|---:|---:|---|---:|---:|---:|---|"]
    chart = []
    for kind in KINDS:
        for mode in ["quotes", "everywhere"]:
            kernel = rows.get(f"convert/{kind}/{mode}", {}).get("bytes_per_second", 0)
            for name in names:
                row = rows.get(f"syntax-{name}/{kind}/{mode}")
                if not row or not row.get("memcpy_bps"):
                    continue
                rate, base = row["bytes_per_second"], row["memcpy_bps"]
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


def host_ms(r):
    """Time inside the host's handlers, Wine's own WM_GETTEXT and the repaints included."""
    return r["handler_ms"] + r.get("paint_ms", 0)


def own_ms(r):
    """The best run less the time inside the host's handlers and less a bare start with user32."""
    return r["run_ms"] - host_ms(r) - r["bare_user32_ms"]


def tool_table(tool):
    runs = tool["runs"]
    paths = list(dict.fromkeys(r["path"] for r in runs))
    lines = ["## quenwick.exe under Wine against the host simulator, code text",
             "",
             "Each figure is the best of the runs, from CreateProcess to the end of the process, the host's "
             "work included; the bare starts are measured right after each run of the tool: kernel32 alone, with "
             "user32 (imported and called as the tool first calls it), and with the display side of user32 loaded "
             "as well (the tool loads it at its start, so that a failure can be shown in any state of memory).",
             "",
             "| path | size | tool run ms | ms per MiB | per MiB, to the 1 MiB run | whole-text length queries | "
             "bare ms | with user32 ms | with the display ms | text right | messages Wine lost |",
             "|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|"]
    for path in paths:
        of = [r for r in runs if r["path"] == path]
        one = next((r for r in of if r["bytes"] <= 1 * MIB + 4096), None)
        for r in of:
            per = r["run_ms"] / (r["bytes"] / MIB)
            ratio = f"{per / (one['run_ms'] / (one['bytes'] / MIB)):.2f}" if one else ""
            lines.append(f"| {path} | {r['bytes'] / MIB:.0f} MiB | {r['run_ms']:.0f} | {per:.1f} | {ratio} | "
                         f"{r.get('length_queries', '')} | {r['bare_ms']:.0f} | {r['bare_user32_ms']:.0f} | "
                         f"{r.get('bare_display_ms', 0):.0f} | {'yes' if r['correct'] else 'NO'} | "
                         f"{r.get('lost_messages', 0)} |")
    lines += ["",
              "| path | size | peak working set KiB | over the start with user32 KiB | bytes per byte of text | "
              "peak private KiB |",
              "|---|---:|---:|---:|---:|---:|"]
    for r in runs:
        over = r["peak_kib"] - r["bare_user32_peak_kib"]
        lines.append(f"| {r['path']} | {r['bytes'] / MIB:.0f} MiB | {r['peak_kib']} | {over} | "
                     f"{over * 1024 / r['bytes']:.2f} | {r['private_kib']} |")
    return lines + [""] + phase_table(runs) + [""] + tool_goals(runs)


def phase_table(runs):
    runs = [r for r in runs if "phases" in r]
    if not runs:
        return []
    lines = ["### The best runs by phase",
             "",
             "From the simulator's message log (QueryPerformanceCounter, one clock for both processes): start is "
             "CreateProcess to the first message; capture runs to the selection query (or the shared-memory get); "
             "fetch to the reply of the read's last message; keep the text to the reply of the write's first "
             "question (on the shared-memory path the get's block is copied to the heap there); convert to the "
             "first message that writes (the put, or the first EM_REPLACESEL: the conversion is made straight into "
             "the block that is written from); write back to the reply of the last message that writes; check "
             "(what the pane holds, asked by its selection) to the last reply; exit to the end of the process. "
             "Wine's copy of the whole text after a WM_GETTEXTLENGTH from another process (from its reply to the "
             "next message, Wine's own WM_GETTEXT inside) is a row of its own, taken out of the phase it falls "
             "in. Each cell: the phase's ms / of them inside the host's handlers.",
             ""]
    names = []
    for r in runs:
        for p in r["phases"]:
            if p["name"] not in names:
                names.append(p["name"])
    lines += ["| phase | " + " | ".join(f"{r['path']}, {r['bytes'] / MIB:.0f} MiB" for r in runs) + " |",
              "|---|" + "---:|" * len(runs)]
    for name in names:
        cells = []
        for r in runs:
            p = next((p for p in r["phases"] if p["name"] == name), None)
            cells.append(f"{p['ms']:.1f} / {p['host_ms']:.1f}" if p else "")
        lines.append(f"| {name} | " + " | ".join(cells) + " |")
    lines.append("| host's handlers, repaints ms | " +
                 " | ".join(f"{r['handler_ms']:.1f}, {r.get('paint_ms', 0):.1f}" for r in runs) + " |")
    lines.append("| the tool's own ms (run - handlers - repaints - start with user32), best run | " +
                 " | ".join(f"{own_ms(r):.1f}" for r in runs) + " |")
    lines.append("| the same, lowest and median of the runs, each against the start right after it | " +
                 " | ".join(f"{r.get('own_min_ms', 0):.1f}, {r.get('own_median_ms', 0):.1f}" for r in runs) + " |")
    return lines


def tool_goals(runs):
    lines = ["### Whole-tool goals",
             "",
             "| figure | measured | baseline | goal | |",
             "|---|---:|---:|---:|---|"]
    at = {(r["path"], round(r["bytes"] / MIB)): r for r in runs}
    shared = at.get(("shared memory", 8))
    if shared:
        own = shared.get("own_min_ms", own_ms(shared))
        lines.append(f"| shared memory, 8 MiB: the tool's own work, lowest of the paired runs (median "
                     f"{shared.get('own_median_ms', own):.0f}) | {own:.1f} ms | start with user32 "
                     f"{shared['bare_user32_ms']:.0f} ms | {TOOL_OWN_GOAL_MS} ms | {verdict(own <= TOOL_OWN_GOAL_MS)} |")
        over = (shared["peak_kib"] - shared["bare_user32_peak_kib"]) * 1024 / shared["bytes"]
        lines.append(f"| shared memory, 8 MiB: peak working set over the start with user32, per byte of text | "
                     f"{over:.2f} | {shared['bare_user32_peak_kib']} KiB | {TOOL_PEAK_GOAL} | "
                     f"{verdict(over <= TOOL_PEAK_GOAL)} |")
        display = shared.get("bare_display_ms", 0) - shared["bare_user32_ms"]
        lines.append(f"| of which loading the display side at the start (start with the display - start with "
                     f"user32) | {display:.0f} ms | | | |")
    for path in [p for p in dict.fromkeys(r["path"] for r in runs) if p.startswith("messages")]:
        eight, big = at.get((path, 8)), at.get((path, 32))
        if eight:
            lines.append(f"| {path}, 8 MiB: the whole run | {eight['run_ms']:.0f} ms | bare "
                         f"{eight['bare_ms']:.0f} ms | {MESSAGES_RUN_GOAL_MS} ms | "
                         f"{verdict(eight['run_ms'] <= MESSAGES_RUN_GOAL_MS)} |")
        if eight and big:
            growth = big["run_ms"] / eight["run_ms"]
            lines.append(f"| {path}: the 32 MiB run over the 8 MiB run | {growth:.2f} | "
                         f"{eight['run_ms']:.0f} ms | {MESSAGES_GROWTH_GOAL} | {verdict(growth <= MESSAGES_GROWTH_GOAL)} |")
    return lines


def wine_table(wine):
    rows = wine["rows"]
    sizes = sorted({r["bytes"] for r in rows})
    names = list(dict.fromkeys(r["message"] for r in rows))
    lines = ["## One message to a pane of another process under Wine",
             "",
             "Sent to the host simulator by a process of its own; best of five, in microseconds; in brackets the "
             "time inside the simulator's handlers. \"copies\": Wine's own WM_GETTEXT of the whole text followed "
             "the message; \"grew\": the peak working set of a fresh process that sent the message once, KiB.",
             "",
             "| message | " + " | ".join(f"{n / MIB:.0f} MiB" if n >= MIB else f"{n // 1024} KiB" for n in sizes) + " |",
             "|---|" + "---:|" * len(sizes)]
    for name in names:
        cells = []
        for n in sizes:
            r = next((r for r in rows if r["message"] == name and r["bytes"] == n), None)
            if not r:
                cells.append("")
                continue
            copy = ", copies" if r["hidden_copies"] else ""
            cells.append(f"{r['best_us']} ({r['handler_us']}){copy}, grew {r['peak_growth_kib']}")
        lines.append(f"| {name} | " + " | ".join(cells) + " |")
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


def wine_chart(tool, exe):
    """Bars of the Wine figures: the exe's chosen kernel beside the C runtime's
    memcpy in the same process, and the tool's run at 8 MiB (text bytes per
    second of the run less a start with user32) beside one memcpy of the text."""
    bars = []
    for r in (exe or {}).get("kernels", []):
        if r["kernel"] == "chosen" and r["mode"] == "quotes":
            bars.append((f"exe kernel {r['kind']} (Wine)", mbps(exe["bytes"] / r["s"]), mbps(exe["bytes"] / r["memcpy_s"])))
    for r in (tool or {}).get("runs", []):
        if round(r["bytes"] / MIB) == 8:
            work = max(r["run_ms"] - r["bare_user32_ms"], 1e-3) / 1000
            path = r["path"].replace(", 32760 bytes per EM_REPLACESEL", " 32760")
            bars.append((f"tool {path} 8 MiB (Wine)", mbps(r["bytes"] / work),
                         mbps(r["bytes"] / (r["copy_ms"] / 1000))))
    return bars


def draw(outdir, bars, tool):
    dat = os.path.join(outdir, "chart.dat")
    with open(dat, "w") as f:
        f.write("# name measured baseline\n")
        for name, value, base in bars:
            f.write(f'"{name}" {value:.1f} {base:.1f}\n')
    sizes = os.path.join(outdir, "sizes.dat")
    paths = list(dict.fromkeys(r["path"] for r in (tool or {}).get("runs", [])))
    with open(sizes, "w") as f:
        f.write("# MiB " + " | ".join(paths) + "\n")
        for n in sorted({round(r["bytes"] / MIB) for r in (tool or {}).get("runs", [])}):
            cells = []
            for path in paths:
                r = next((r for r in tool["runs"] if r["path"] == path and round(r["bytes"] / MIB) == n), None)
                cells.append(f"{r['run_ms'] / 1000:.3f}" if r else "NaN")
            f.write(f"{n} " + " ".join(cells) + "\n")
    png = os.path.join(outdir, "chart.png")
    lines = ", ".join(f"'{sizes}' using 1:{k + 2} with linespoints title '{path}'" for k, path in enumerate(paths))
    script = f"""
set terminal pngcairo size 1400,1100 noenhanced
set output '{png}'
set multiplot layout 2,1
set title 'Throughput (MB/s, log scale), each beside its baseline of the same run: memcpy for the core and the exe, cat for the filter, one memcpy of the text for the tool'
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set boxwidth 0.9
set xtics rotate by -35
set ylabel 'MB/s'
set logscale y
set grid ytics
set bmargin 10
set rmargin 14
set key left top
plot '{dat}' using 2:xtic(1) title 'Quenwick', '' using 3 title 'baseline'
unset logscale y
set title 'quenwick.exe under Wine: the whole run (s) by size of the text, on each path'
set style data linespoints
set xtics norotate
set xlabel 'MiB of code text'
set ylabel 's'
set bmargin 4
set yrange [0:*]
set key left top
{('plot ' + lines) if lines else ''}
unset multiplot
"""
    try:
        subprocess.run(["gnuplot"], input=script, text=True, check=True)
        print(f"chart: {png}")
    except (OSError, subprocess.CalledProcessError) as e:
        print(f"report.py: no chart ({e})", file=sys.stderr)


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
    tool = None
    if tool_path and os.path.exists(tool_path):
        with open(tool_path) as f:
            tool = json.load(f)
        lines += [""] + tool_table(tool)
    tree_path = os.path.join(outdir, "tree.md")
    if os.path.exists(tree_path):
        with open(tree_path) as f:
            lines += [""] + f.read().rstrip("\n").split("\n")
    exe = None
    exe_path = os.path.join(outdir, "exe.json")
    if os.path.exists(exe_path):
        with open(exe_path) as f:
            exe = json.load(f)
        lines += [""] + exe_table(exe)
    wine_path = os.path.join(outdir, "wine.json")
    if os.path.exists(wine_path):
        with open(wine_path) as f:
            lines += [""] + wine_table(json.load(f))
    ctx = core.get("context", {})
    lines += ["", f"Machine: {ctx.get('num_cpus', '?')} CPUs at {ctx.get('mhz_per_cpu', '?')} MHz, "
                  f"load {ctx.get('load_avg', '?')}; figures are noisy while other work runs."]
    text = "\n".join(lines) + "\n"
    os.makedirs(outdir, exist_ok=True)
    with open(os.path.join(outdir, "results.md"), "w") as f:
        f.write(text)
    print(text)
    draw(outdir, chart + chart2 + wine_chart(tool, exe), tool)


if __name__ == "__main__":
    main()
