#!/usr/bin/env python3
"""Writes deterministic Shift-JIS test texts of three kinds for benchmarks.

gen_text.py KIND SIZE OUT   (KIND: prose, code or ascii; SIZE in bytes)

prose: Japanese running text, about half of all bytes are lead bytes.
code:  program source with Japanese in string literals and comments, about
       a tenth of all bytes are lead bytes.
ascii: program source without any double-byte character.
The same arguments always give the same bytes.
"""
import random
import sys

# Common words, a fair share of them with a 0x5C trail byte (表 ソ 十 能 予 構 申).
WORDS = ["表示", "ソース", "十分", "能力", "予定", "構造", "申請", "日本語", "文字列",
         "変換", "処理", "設定", "開始", "終了", "値", "取得", "出力", "入力", "画面",
         "機能", "時間", "問題", "場合", "データ", "ファイル", "プログラム", "テスト"]
PARTICLES = ["の", "は", "に", "を", "て", "が", "で", "と", "も", "から", "まで"]
ENDINGS = ["する。", "した。", "です。", "ます。", "である。", "ではない。"]
IDENTS = ["count", "value", "buffer", "index", "result", "name", "path", "line",
          "size", "total", "offset", "length", "status", "handle", "item"]


def prose_line(rnd):
    parts = []
    for _ in range(rnd.randint(2, 5)):
        parts.append(rnd.choice(WORDS) + rnd.choice(PARTICLES))
        if rnd.random() < 0.3:
            parts.append("、")
    parts.append(rnd.choice(WORDS) + rnd.choice(ENDINGS))
    return "".join(parts) + "\r\n"


def jp_phrase(rnd):
    return "".join(rnd.choice(WORDS) + rnd.choice(PARTICLES) for _ in range(rnd.randint(1, 3)))


def code_line(rnd, japanese):
    a, b = rnd.choice(IDENTS), rnd.choice(IDENTS)
    kind = rnd.randrange(8)
    indent = "    " * rnd.randint(0, 3)
    if kind == 0:
        text = jp_phrase(rnd) if japanese else "value of " + a
        return f'{indent}printf("{text}: %d\\n", {a});\r\n'
    if kind == 1:
        text = jp_phrase(rnd) if japanese else "check the " + b
        return f"{indent}// {text}\r\n"
    if kind == 2:
        text = jp_phrase(rnd) if japanese else "it's " + a
        return f"{indent}$msg = '{text}' . ${b};\r\n"
    if kind == 3:
        return f"{indent}if ({a} > {b}) {{ {a} = {b} + {rnd.randint(0, 999)}; }}\r\n"
    if kind == 4:
        return f"{indent}for (int i = 0; i < {a}; ++i) {b}[i] = 0;\r\n"
    if kind == 5:
        return f"{indent}{a} = compute({b}, {rnd.randint(0, 99)});\r\n"
    if kind == 6:
        return f'{indent}path = "C:\\\\data\\\\{a}.txt";\r\n'
    return "\r\n"


def main():
    kind, size, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    rnd = random.Random(f"quenwick-{kind}")
    if kind == "prose":
        make = lambda: prose_line(rnd)
    elif kind == "code":
        make = lambda: code_line(rnd, rnd.random() < 0.9)
    elif kind == "ascii":
        make = lambda: code_line(rnd, False)
    else:
        sys.exit(f"gen_text.py: unknown kind {kind}")
    written = 0
    with open(out, "wb") as f:
        while written < size:
            chunk = "".join(make() for _ in range(4096)).encode("cp932")
            chunk = chunk[: size - written]
            f.write(chunk)
            written += len(chunk)


if __name__ == "__main__":
    main()
