#!/usr/bin/env python3
"""What -j gives over trees: quenwick-filter -r with one job and with one
per processor, beside find ... -exec of the serial filter, on a tree of
10,000 small files and on one of 100 large ones cut from the code text.

tree_bench.py FILTER CODE_TEXT WORK_DIR OUT.md
--check is timed as the best of three runs; -i, which rewrites one file at
a time whatever -j says, once per way on a fresh copy of the tree (the copy
is not timed). Every way must print the same
lines and leave the same bytes.
"""
import filecmp
import os
import shutil
import subprocess
import sys
import time

TREES = [("10,000 small files", 10000, 2 * 1024), ("100 large files", 100, 4 * 1024 * 1024)]


def make_tree(root, count, size, text):
    """count files of about size bytes each, cut from text at line ends, 100 to a folder."""
    if os.path.isdir(root) and len(os.listdir(root)) == (count + 99) // 100:
        return
    shutil.rmtree(root, ignore_errors=True)
    at = 0
    for k in range(count):
        folder = os.path.join(root, f"d{k // 100:03d}")
        os.makedirs(folder, exist_ok=True)
        piece = bytearray()
        while len(piece) < size:
            end = text.find(b"\n", at + max(1, size - len(piece)))
            end = len(text) - 1 if end < 0 else end
            piece += text[at:end + 1]
            at = 0 if end + 1 >= len(text) else end + 1
        with open(os.path.join(folder, f"f{k:05d}.c"), "wb") as f:
            f.write(piece)


def run(argv, cwd=None):
    start = time.perf_counter()
    result = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, cwd=cwd)
    return time.perf_counter() - start, result.stdout


def ways(filt, tree, mode):
    jobs = str(os.cpu_count() or 1)
    return [
        ("-r -j 1", [filt, mode, "-r", "-j", "1", tree]),
        (f"-r (-j {jobs})", [filt, mode, "-r", tree]),
        ("find -exec -j 1 {} +", ["find", tree, "-type", "f", "-name", "*.c", "-exec", filt, mode, "-j", "1", "{}", "+"]),
    ]


def same_trees(a, b):
    cmp = filecmp.dircmp(a, b)
    if cmp.diff_files or cmp.left_only or cmp.right_only:
        return False
    return all(same_trees(os.path.join(a, d), os.path.join(b, d)) for d in cmp.common_dirs)


def main():
    filt, code_path, work, out_path = sys.argv[1:5]
    with open(code_path, "rb") as f:
        text = f.read()
    lines = ["## quenwick-filter over trees: -j beside find -exec of the serial filter",
             "",
             f"{os.cpu_count()} processors. --check: best of three; -i: one run on a fresh copy.",
             "",
             "| tree | bytes | mode | way | seconds | times faster than -j 1 |",
             "|---|---:|---|---|---:|---:|"]
    for label, count, size in TREES:
        tree = os.path.join(work, f"tree-{count}")
        make_tree(tree, count, size, text)
        total = sum(os.path.getsize(os.path.join(d, n)) for d, _, ns in os.walk(tree) for n in ns)
        base = None
        reference = None
        for name, argv in ways(filt, tree, "--check"):
            best, printed = min(run(argv) for _ in range(3))
            # find hands out names in directory order: compare as sets of lines.
            found = sorted(printed.splitlines())
            if reference is None:
                reference = found
            elif found != reference:
                print(f"tree_bench: {name} printed other findings", file=sys.stderr)
                sys.exit(1)
            base = base or best
            lines.append(f"| {label} | {total} | --check | {name} | {best:.3f} | {base / best:.1f} |")
        base = None
        first = None
        for name, argv in ways(filt, tree, "-i"):
            copy = os.path.join(work, f"copy-{count}")
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(tree, copy)
            took, _ = run([copy if a == tree else a for a in argv])
            if first is None:
                first = copy + "-first"
                shutil.rmtree(first, ignore_errors=True)
                os.rename(copy, first)
            elif not same_trees(first, copy):
                print(f"tree_bench: {name} rewrote the tree otherwise", file=sys.stderr)
                sys.exit(1)
            base = base or took
            lines.append(f"| {label} | {total} | -i | {name} | {took:.3f} | {base / took:.1f} |")
        for leftover in (first, os.path.join(work, f"copy-{count}")):
            shutil.rmtree(leftover, ignore_errors=True)
        print("\n".join(lines[-6:]), flush=True)
    with open(out_path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
