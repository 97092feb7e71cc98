"""The orders of the Chinese collations: the pinyin order of Han characters from CLDR, the rank
permutation of gbk_chinese_ci and the pinyin ranks of gb18030_chinese_ci.

Neither order has an exact public source. Both follow the pinyin collation of CLDR's zh.txt
(which lists 20,893 characters, nearly all of them unified ideographs of the Basic
Multilingual Plane) and meet the ranks that the collations fix:

- gbk: a permutation of the 23,940 two-byte codes. The characters that are not Han come first
  in code order, then the Han characters with a pinyin reading in pinyin order, then the Han
  characters without one and the codes without a character, each in code order. The codes
  whose ranks are fixed are then moved to them.
- gb18030: a rank for each Chinese character (those with a pinyin reading that the rank tables
  cover), 0 for every other code. The fixed ranks are anchors: between two of them, the
  characters spread over the ranks evenly in pinyin order, so that the order stays the pinyin
  order and the ranks stay distinct. The last character takes the highest rank.
"""

import pathlib
import re


class OrderError(Exception):
    pass


GBK_FIXED_RANKS = {0xA1A1: 11, 0xB0A2: 851, 0xB0A1: 852, 0xD2BB: 18726, 0xA967: 23939}
GB18030_ANCHOR_RANKS = {0xB0A2: 1, 0xB0A1: 8, 0xD2BB: 35291, 0xD7F9: 41287}
GB18030_HIGHEST_RANK = 41309

_ESCAPE = re.compile(r"\\u([0-9A-Fa-f]{4})|\\U([0-9A-Fa-f]{8})")


def _unescape(text):
    return _ESCAPE.sub(lambda m: chr(int(m.group(1) or m.group(2), 16)), text)


def read_star_order(path, collation):
    """The code points that the "<*" lists of a CLDR collation (such as "pinyin" of zh.txt or
    "standard" of ja.txt) put in order."""
    lines = pathlib.Path(path).read_text(encoding="utf-8").splitlines()
    start = next((i for i, line in enumerate(lines) if line.strip() == collation + "{"), None)
    if start is None:
        raise OrderError(f"{path}: no {collation} collation")
    order = []
    depth = 0
    for line in lines[start:]:
        text = line.strip()
        if text.startswith('"') and text.endswith('"'):
            rule = _unescape(text[1:-1])
            star = rule.find("<*")
            if star >= 0:
                order.extend(ord(c) for c in rule[star + 2:])
            continue
        depth += text.count("{") - text.count("}")
        if depth == 0:
            break
    if len(order) != len(set(order)) or not order:
        raise OrderError(f"{path}: the {collation} order is empty or lists a character twice")
    return order


def read_pinyin_order(path):
    """The code points of the pinyin collation of a CLDR zh.txt, in order."""
    return read_star_order(path, "pinyin")


def is_han(point):
    return (0x3400 <= point <= 0x4DBF or 0x4E00 <= point <= 0x9FFF or 0xF900 <= point <= 0xFAFF
            or 0x20000 <= point <= 0x3FFFF)


def gbk_codes():
    return [(lead << 8) | trail for lead in range(0x81, 0xFF)
            for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFF))]


def gbk_order(gbk_map, pinyin):
    """{code: rank} of every two-byte gbk code."""
    position = {point: i for i, point in enumerate(pinyin)}

    def key(code):
        point = gbk_map.get(code)
        if point is None:
            return (3, code)
        if point in position:
            return (1, position[point])
        return (2, code) if is_han(point) else (0, code)

    natural = sorted((code for code in gbk_codes() if code not in GBK_FIXED_RANKS), key=key)
    for code, rank in sorted(GBK_FIXED_RANKS.items(), key=lambda item: item[1]):
        natural.insert(rank, code)
    return {code: rank for rank, code in enumerate(natural)}


def gb18030_pinyin_ranks(pinyin, slot_of, code_of):
    """{slot: rank} of the Chinese characters; slot_of(point) is the rank-table slot of a code
    point (None when no table covers it), code_of(point) its gb18030 code."""
    ranked = [point for point in pinyin if slot_of(point) is not None]
    index_of = {code_of(point): i for i, point in enumerate(ranked)}
    anchors = []
    for code, rank in sorted(GB18030_ANCHOR_RANKS.items(), key=lambda item: item[1]):
        if code not in index_of:
            raise OrderError(f"gb18030: {code:X} has no pinyin rank to fix")
        anchors.append((index_of[code], rank))
    if anchors[0][0] != 0:
        raise OrderError("gb18030: characters come before the lowest fixed rank")
    anchors.append((len(ranked) - 1, GB18030_HIGHEST_RANK))
    for (i, rank), (j, next_rank) in zip(anchors, anchors[1:]):
        if not i < j or next_rank - rank < j - i:
            raise OrderError("gb18030: the fixed ranks do not fit the pinyin order")
    ranks = {}
    for (i, rank), (j, next_rank) in zip(anchors, anchors[1:]):
        for k in range(i, j + 1):
            ranks[slot_of(ranked[k])] = rank + (k - i) * (next_rank - rank) // (j - i)
    return ranks
