#!/usr/bin/env python3
"""Real shell scripts as fixtures: public, ASCII-only scripts of the system's
packages (nothing of them is kept in the repository), with a character whose
trail byte is 0x5C inserted in every kind of place, converted by the command
given, and judged by shfmt's parser: the same scripts with an ASCII stand-in
in those places are parsed, and where each stand-in stands (word, quotes,
here-document, comment, backquotes) says whether the shell reads a backslash
there as an escape.

shell_real_files_test.py [--files N] [-v] -- COMMAND...

COMMAND is run with the name of a converted copy (NAME.sh) appended and
writes the conversion on standard output. Prints the rates; exits 1 when a
place that needs a backslash misses one more often than once in a thousand,
or when any place in single quotes, a quoted here-document or a comment gets
one; 77 when shfmt or the scripts are missing.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

CHARACTER = b"\x95\x5c"  # 表
STAND_IN = b"QZ"
ROOTS = ["/usr/bin", "/usr/sbin", "/usr/share", "/usr/lib", "/etc"]
SHELLS = (b"sh", b"bash", b"dash", b"ksh")


def interpreter(first_line):
    if not first_line.startswith(b"#!"):
        return None
    words = first_line[2:].split()
    if words and words[0].endswith(b"/env") and len(words) > 1:
        words = words[1:]
    if not words:
        return None
    return words[0].rsplit(b"/", 1)[-1]


def scripts(limit):
    """Shell scripts by their #! line, ASCII only, taken evenly from the sorted list."""
    found = []
    for root in ROOTS:
        for folder, dirs, files in os.walk(root):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(folder, name)
                try:
                    if os.path.islink(path) or not os.path.isfile(path) or os.path.getsize(path) > 200_000:
                        continue
                    with open(path, "rb") as f:
                        text = f.read()
                except OSError:
                    continue
                if interpreter(text.split(b"\n", 1)[0]) not in SHELLS or any(b > 0x7E for b in text):
                    continue
                if b"\x00" in text or b"\r" in text:
                    continue
                found.append((path, text))
    if len(found) <= limit:
        return found
    step = len(found) / limit
    return [found[int(k * step)] for k in range(limit)]


def parse(text, dialect):
    run = subprocess.run(["shfmt", "-ln", dialect, "--to-json"], input=text, capture_output=True)
    return json.loads(run.stdout) if run.returncode == 0 else None


def children(node):
    """(field, child) pairs of a syntax node."""
    for key, value in node.items():
        if isinstance(value, dict):
            yield key, value
        elif isinstance(value, list):
            for item in value:
                if isinstance(item, dict):
                    yield key, item


def offset(pos):
    return pos["Offset"]


def is_alnum(b):
    return 0x30 <= b <= 0x39 or 0x41 <= b <= 0x5A or 0x61 <= b <= 0x7A


# Lits whose text names something (a variable, a descriptor, a delimiter):
# a character there would change what the script is, not where it stands.
SKIPPED_FIELDS = {"N", "Name", "Param", "Index"}


def places(tree, text):
    """Offsets where a character can go between two letters or digits of a
    word, a quoted string or a comment, or at the end of one before a line
    feed, without changing the structure."""
    found = set()

    def between(lo, hi):
        for p in range(lo + 1, hi + 1):
            if p < len(text) and is_alnum(text[p - 1]) and (
                    (p < hi and is_alnum(text[p])) or text[p] == 0x0A):
                found.add(p)

    def walk(node, field, skipped):
        kind = node.get("Type")
        if kind in ("ArithmExp", "ArithmCmd", "TestClause", "LetClause"):
            skipped = True
        if "Hdoc" in node and "Word" in node:
            walk_word_skipped = node["Word"]
            for f, child in children(node):
                walk(child, f, skipped or child is walk_word_skipped)
            return
        if kind == "Lit" and not skipped and field not in SKIPPED_FIELDS:
            lo = offset(node["ValuePos"])
            between(lo, min(offset(node["ValueEnd"]), lo + len(node["Value"])))
        elif kind == "SglQuoted" and not skipped:
            between(offset(node["Left"]) + 1, offset(node["Right"]))
        for comment in node.get("Comments", []):
            between(offset(comment["Hash"]) + 1, offset(comment["End"]))
        for f, child in children(node):
            if f != "Comments":
                walk(child, f, skipped)

    walk(tree, "", False)
    return sorted(found)


def quoted_delimiter(word):
    for part in word.get("Parts", []):
        if part.get("Type") in ("SglQuoted", "DblQuoted") or "\\" in part.get("Value", ""):
            return True
    return False


DEFAULT_OPERATORS = set()


def classify(tree, spots, text):
    """Where each stand-in stands: 'escape' (a backslash is read as one),
    'literal' (it stands as it is), 'comment', or 'twice' (inside
    backquotes where the command reads escapes: one backslash is not
    enough); backquotes around a literal place make it 'escape'."""
    where = {}

    def mark(lo, hi, kind, backquoted):
        if backquoted:
            kind = "twice" if kind == "escape" else "escape"
        for s in spots:
            if lo <= s and s + 2 <= hi and s not in where:
                where[s] = kind

    def walk(node, ctx):
        kind = node.get("Type")
        backquoted, quoted_body, in_dq, kept = ctx
        for comment in node.get("Comments", []):
            # shfmt starts a comment at a # right after a closing quote or
            # expansion, where bash and dash go on with the word (as
            # shell_judged_test shows): those places are not judged.
            hash_at = offset(comment["Hash"])
            after_word = hash_at > 0 and text[hash_at - 1] in b"\"'`}"
            mark(hash_at, offset(comment["End"]), "unjudged" if after_word else "comment", False)
        if kind == "CmdSubst" and node.get("Backquotes"):
            backquoted = True
        if kind == "DblQuoted":
            in_dq = True
        if kind == "ParamExp" and in_dq and node.get("Exp") and node["Exp"].get("Op") in DEFAULT_OPERATORS:
            kept = True
        if kind == "SglQuoted":
            # bash keeps the quotes of "${x:-'…'}" and reads escapes there as in "…".
            literal = not node.get("Dollar") and not kept
            mark(offset(node["Left"]), offset(node["Right"]) + 1, "literal" if literal else "escape", backquoted)
        if kind == "Lit":
            lo = offset(node["ValuePos"])
            mark(lo, min(offset(node["ValueEnd"]), lo + len(node["Value"])),
                 "literal" if quoted_body else "escape", backquoted)
        for field, child in children(node):
            if field == "Comments":
                continue
            inner = (backquoted, quoted_body, in_dq, kept)
            if field == "Hdoc":
                # A body with a bare delimiter reads escapes and quotes as "…" does.
                quoted = quoted_delimiter(node.get("Word", {}))
                inner = (backquoted, quoted, not quoted, False)
            elif kind == "ParamExp" and field != "Exp":
                inner = (backquoted, quoted_body, in_dq, False)
            walk(child, inner)

    walk(tree, (False, False, False, False))
    return where


def default_operators():
    """The codes shfmt gives the operators :- - := = :+ + :? ?, read from a
    parse of each."""
    codes = set()
    for op in (":-", "-", ":=", "=", ":+", "+", ":?", "?"):
        tree = parse(("echo ${x%sy}\n" % op).encode(), "bash")
        part = tree["Stmts"][0]["Cmd"]["Args"][1]["Parts"][0]
        codes.add(part["Exp"]["Op"])
    return codes


def main():
    args = sys.argv[1:]
    verbose = "-v" in args
    limit = 40
    if "--files" in args:
        limit = int(args[args.index("--files") + 1])
    command = args[args.index("--") + 1:]
    if shutil.which("shfmt") is None:
        print("shfmt is not installed")
        return 77
    DEFAULT_OPERATORS.update(default_operators())
    chosen = scripts(limit)
    if not chosen:
        print("no shell scripts found")
        return 77
    totals = {"escape": [0, 0], "literal": [0, 0], "comment": [0, 0], "twice": [0, 0]}
    files_right = files = unjudged = 0
    work = tempfile.mkdtemp(prefix="quenwick-shell-")
    try:
        for path, text in chosen:
            dialect = "bash" if interpreter(text.split(b"\n", 1)[0]) == b"bash" else "posix"
            tree = parse(text, dialect)
            if tree is None:
                continue
            spots = places(tree, text)
            if not spots:
                continue
            # The same text with a stand-in, and with the character, in every place.
            def inserted(piece):
                out, last, moved = bytearray(), 0, []
                for p in spots:
                    out += text[last:p]
                    moved.append(len(out))
                    out += piece
                    last = p
                return bytes(out + text[last:]), moved
            standing, moved = inserted(STAND_IN)
            judged = parse(standing, dialect)
            if judged is None:
                continue
            where = classify(judged, moved, standing)
            with_character, _ = inserted(CHARACTER)
            copy = os.path.join(work, os.path.basename(path) + ".sh")
            with open(copy, "wb") as f:
                f.write(with_character)
            out = subprocess.run(command + [copy], capture_output=True).stdout
            # The text is ASCII besides the characters, so the k-th 0x95 is place k.
            added = []
            at = out.find(b"\x95")
            while at >= 0:
                added.append(out[at + 2:at + 3] == b"\\")
                at = out.find(b"\x95", at + 2)
            if len(added) != len(moved):
                print(f"{path}: {len(added)} characters in the output, {len(moved)} put in")
                return 1
            files += 1
            all_right = True
            for k, spot in enumerate(moved):
                kind = where.get(spot)
                if kind is None or kind == "unjudged":
                    unjudged += 1
                    continue
                want = kind == "escape"
                right = added[k] == want
                totals[kind][0] += 1
                totals[kind][1] += right
                if not right:
                    all_right = False
                    if verbose:
                        line = standing[:spot].count(b"\n") + 1
                        print(f"{path}:{line}: {kind}, {'a' if want else 'no'} backslash wanted: "
                              f"{standing[max(0, spot - 30):spot + 30]!r}")
            files_right += all_right
    finally:
        shutil.rmtree(work)

    def rate(kind):
        n, right = totals[kind]
        return right / n if n else 1.0

    print(f"{files} scripts")
    print(f"places that need a backslash, got one: {totals['escape'][1]}/{totals['escape'][0]} "
          f"= {100 * rate('escape'):.2f} %")
    print(f"places where one damages the text, left alone: {totals['literal'][1]}/{totals['literal'][0]} "
          f"= {100 * rate('literal'):.2f} %")
    print(f"comments left alone: {totals['comment'][1]}/{totals['comment'][0]} = {100 * rate('comment'):.2f} %")
    print(f"inside backquotes, where one backslash is not enough, left and reported: "
          f"{totals['twice'][1]}/{totals['twice'][0]}")
    print(f"scripts with every place right: {files_right}/{files}")
    print(f"places not judged (shfmt and the shells part ways, or no node holds them): {unjudged}")
    if files == 0:
        return 77
    ok = rate("escape") >= 0.999 and rate("literal") == 1.0 and rate("comment") == 1.0 and rate("twice") == 1.0
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
