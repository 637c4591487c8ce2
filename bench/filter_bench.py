#!/usr/bin/env python3
"""Whole-process figures of quenwick-filter, each beside its baselines run
in the same session: cat of the same file, and a Perl one-liner of the
everywhere rule. Also the filter's peak memory on a 1 GiB stream.

filter_bench.py FILTER OUT.json KIND=FILE...
Every time is the best of several runs, output to /dev/null.
"""
import json
import os
import subprocess
import sys
import time

# The everywhere rule as a Perl one-liner, line by line: a character with
# trail byte 0x5C gets a backslash, and a backslash already behind it is
# taken as that one. Pairs never span lines (LF is no trail byte).
PERL_RULE = r's/([\x81-\x9F\xE0-\xFC])([\x40-\x7E\x80-\xFC])(\\?)/$1.$2.($2 eq "\\" ? "\\" : $3)/ge'


def best_time(argv, stdin_path, runs):
    best = None
    for _ in range(runs):
        with open(stdin_path, "rb") as src, open(os.devnull, "wb") as sink:
            start = time.perf_counter()
            subprocess.run(argv, stdin=src, stdout=sink, check=True)
            took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    return best


def same_output(a, b, path):
    with open(path, "rb") as src:
        out_a = subprocess.run(a, stdin=src, stdout=subprocess.PIPE, check=True).stdout
    with open(path, "rb") as src:
        out_b = subprocess.run(b, stdin=src, stdout=subprocess.PIPE, check=True).stdout
    return out_a == out_b


def peak_kib(command):
    """Peak resident memory of the last command of a shell pipeline, in KiB."""
    result = subprocess.run(["bash", "-c", command], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, check=True, text=True)
    return int(result.stderr.strip().splitlines()[-1])


def main():
    filt, out_path = sys.argv[1], sys.argv[2]
    texts = [a.split("=", 1) for a in sys.argv[3:]]
    perl = ["perl", "-pe", PERL_RULE]
    rows = []
    for kind, path in texts:
        size = os.path.getsize(path)
        row = {"kind": kind, "bytes": size}
        row["cat_s"] = best_time(["cat"], path, 5)
        row["quotes_s"] = best_time([filt], path, 5)
        row["everywhere_s"] = best_time([filt, "-O"], path, 5)
        row["perl_s"] = best_time(perl, path, 1)
        row["perl_agrees"] = same_output([filt, "-O"], perl, path)
        rows.append(row)
        print(f"  {kind}: cat {size / row['cat_s'] / 1e6:.0f} MB/s, filter {size / row['quotes_s'] / 1e6:.0f} / "
              f"{size / row['everywhere_s'] / 1e6:.0f} MB/s, perl {size / row['perl_s'] / 1e6:.0f} MB/s", flush=True)
    # 1 GiB from a pipe: the 64 MiB code text sixteen times.
    code = dict(texts).get("code", texts[0][1])
    repeat = max(1, (1 << 30) // os.path.getsize(code))
    feed = f"for i in $(seq {repeat}); do cat '{code}'; done"
    memory = {
        "stream_bytes": repeat * os.path.getsize(code),
        "filter_1g_kib": peak_kib(f"{feed} | /usr/bin/time -f %M '{filt}' -O > /dev/null"),
        "filter_small_kib": peak_kib(f"head -c 1000 '{code}' | /usr/bin/time -f %M '{filt}' -O > /dev/null"),
        "cat_1g_kib": peak_kib(f"{feed} | /usr/bin/time -f %M cat > /dev/null"),
    }
    with open(out_path, "w") as f:
        json.dump({"filter": rows, "memory": memory}, f, indent=1)


if __name__ == "__main__":
    main()
