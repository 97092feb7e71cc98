#!/usr/bin/env python3
"""Writes the tables of the East-Asian multibyte charsets (charset/tables/cjk_code_tables.h).

Usage:
  gen_cjk_tables.py --mappings charset/data/cjk --reference-dir DATA \
      --output-dir BUILD/charset/generated

Runs at build time and writes into the build tree only (DATA is the folder that the CMake
option QUARN_REFERENCE_DATA_DIR names), one file per charset, cjk_tables_<charset>.cc:
  - the decode and encode tables, from the committed maps of charset/data/cjk (a code point
    with several codes encodes to the lowest, or to the code of the map's "encode" line);
  - the case pages, from the simple case mappings of DATA/unicode/UnicodeData-5.2.0.txt: each
    character of a present page maps to the code of its upper and lower case where the charset
    has one, else to itself;
  - gbk's rank permutation and gb18030's pinyin ranks, from the pinyin collation of
    DATA/cldr/coll/zh.txt (charset/tools/cjk_ranks.py says how).
"""

import argparse
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from cjk_mapping_files import FormatError, full_map  # noqa: E402
from cjk_ranks import (OrderError, gb18030_pinyin_ranks, gbk_codes, gbk_order,  # noqa: E402
                       read_pinyin_order)
from generated_output import write_or_check  # noqa: E402
from unicode_data import read_unicode_data  # noqa: E402

UNICODE_DATA = "unicode/UnicodeData-5.2.0.txt"
CLDR_ZH = "cldr/coll/zh.txt"

EUC_THREE_BYTE = 0x8F0000
# The half-width katakana, single bytes A1-DF in the Shift-JIS charsets.
KATAKANA = range(0xFF61, 0xFFA0)
SINGLE_BYTE_KATAKANA = ("sjis", "cp932")

# The case pages each charset is defined with (three-byte EUC-JP codes 8F S T at 0x100 + S).
UJIS_CASE_PAGES = (0xA2, 0xA3, 0xA6, 0xA7, 0x1A6, 0x1A7, 0x1A9, 0x1AA, 0x1AB)
CASE_PAGES = {
    "big5": (0xA2, 0xA3, 0xC7),
    "gb2312": (0xA2, 0xA3, 0xA6, 0xA7, 0xA8),
    "gbk": (0xA2, 0xA3, 0xA6, 0xA7),
    "euckr": (0xA3, 0xA5, 0xA7, 0xA8, 0xA9, 0xAC),
    "sjis": (0x81, 0x82, 0x83, 0x84),
    "cp932": (0x81, 0x82, 0x83, 0x84, 0x87, 0xEE, 0xFA),
    "ujis": UJIS_CASE_PAGES,
    "eucjpms": UJIS_CASE_PAGES + (0xAD, 0x1F3, 0x1F4),
}
GB18030_CASE_PAGES = (0x00, 0x01, 0x02, 0x03, 0x04, 0x10, 0x1D, 0x1E, 0x1F, 0x20, 0x23, 0x2A,
                      0x2B, 0x51, 0x52, 0xA2, 0xA3, 0xA6, 0xA7, 0xA8, 0xE6)

# gb18030: linear indexes of the four-byte codes whose code points follow a run (index +
# offset), and the table segments between them, as cjk_code_tables.h reads them.
GB18030_RUNS = ((820, 7456, 286), (9219, 11328, 576), (19043, 33468, 21827),
                (33550, 37844, 25943), (38078, 39107, 25964))
GB18030_TABLE_SEGMENTS = ((0, 819), (7457, 9218), (11329, 19042), (33469, 33549),
                          (37845, 38077), (39108, 39419))
GB18030_BMP_LAST = 39419
GB18030_SUPPLEMENTARY_FIRST = 189000
GB18030_PINYIN_TABLES = (("4a", 11328, 7745), ("4b", 254536, 46841))
GB18030_PINYIN_TWO_BYTE_LAST = 0xFE9F
GB18030_TABLE_B_OFFSET = 7456
TWO_BYTE_FIRST = 0x8100


class TableError(Exception):
    pass


def four_byte_code(index):
    return ((index // 12600 + 0x81) << 24 | (index // 1260 % 10 + 0x30) << 16
            | (index // 10 % 126 + 0x81) << 8 | (index % 10 + 0x30))


def linear_index(code):
    b1, b2, b3, b4 = code.to_bytes(4, "big")
    return (b1 - 0x81) * 12600 + (b2 - 0x30) * 1260 + (b3 - 0x81) * 10 + (b4 - 0x30)


class Charset:
    """A charset's whole map, its encode choices and what the tables need of them."""

    def __init__(self, name, mappings, cache):
        self.name = name
        self.map, self.mapping = full_map(name, mappings, cache)
        # Code point -> the code it encodes to: the lowest, or the map's choice.
        self.encode = {}
        for code, point in sorted(self.map.items()):
            self.encode.setdefault(point, code)
        for point, code in self.mapping.encode.items():
            if self.map.get(code) != point:
                raise TableError(f"{name}: encode {point:04X} {code:X} does not decode back")
            self.encode[point] = code

    def space(self, length):
        for space in self.mapping.spaces:
            if space.length == length:
                return space
        return None

    def code_of(self, point):
        """The code of a code point: itself below 0x80, else from the map; None for none."""
        return point if point < 0x80 else self.encode.get(point)


# Output.

def values_text(values, per_line=16):
    lines = []
    for start in range(0, len(values), per_line):
        lines.append("    " + " ".join(f"0x{v:X}," if v else "0,"
                                       for v in values[start:start + per_line]))
    return "\n".join(lines)


def array(ctype, name, values, linkage=""):
    """An array definition; without linkage, for the anonymous namespace."""
    head = f"{linkage} const" if linkage else "const"
    return f"{head} {ctype} {name}[{len(values)}] = {{\n{values_text(values)}\n}};"


def pointer_array(ctype, name, pointers):
    lines = [f"const {ctype}* const {name}[{len(pointers)}] = {{"]
    for start in range(0, len(pointers), 4):
        lines.append("    " + " ".join(f"{p or 'nullptr'}," for p in pointers[start:start + 4]))
    lines.append("};")
    return "\n".join(lines)


def decode_table(charset, space, rows, trail_last=None):
    """(C struct initialiser, array text) of the rectangle over a space's last two bytes."""
    leads, trails = space.byte_sets[-2], space.byte_sets[-1]
    lead_first, lead_last = leads[0], leads[-1]
    trail_first, trail_last = trails[0], trail_last or trails[-1]
    prefix = 0 if space.length == 2 else EUC_THREE_BYTE
    values = []
    for lead in range(lead_first, lead_last + 1):
        for trail in range(trail_first, trail_last + 1):
            values.append(charset.map.get(prefix | (lead << 8) | trail, 0))
    if max(values) > 0xFFFF:
        raise TableError(f"{charset.name}: a code decodes beyond U+FFFF")
    init = (f"{{0x{lead_first:02X}, 0x{lead_last:02X}, 0x{trail_first:02X}, "
            f"0x{trail_last:02X}, {rows}}}")
    return init, array("uint16_t", rows, values)


def encode_pages(name, entries):
    """Text of the 256 pages of an encode table; entries: {code point: code}."""
    pages = {}
    for point, code in entries.items():
        pages.setdefault(point >> 8, [0] * 256)[point & 0xFF] = code
    out = [array("uint16_t", f"{name}_{page:02X}", pages[page]) for page in sorted(pages)]
    out.append(pointer_array("uint16_t", name,
                             [f"{name}_{p:02X}" if p in pages else None for p in range(256)]))
    return "\n".join(out)


def case_pages_text(symbol, pages, count):
    """(the pages' text for the anonymous namespace, the QN_CASE_PAGES definition) of a table
    of count page pointers; pages: {page: [(upper, lower, sort)]}."""
    out = []
    for page in sorted(pages):
        lines = [f"const QN_CASE_ENTRY case_{page:03X}[256] = {{"]
        for start in range(0, 256, 4):
            lines.append("    " + " ".join(f"{{0x{u:X}, 0x{l:X}, 0x{s:X}}},"
                                           for u, l, s in pages[page][start:start + 4]))
        lines.append("};")
        out.append("\n".join(lines))
    out.append(pointer_array("QN_CASE_ENTRY", "case_pages",
                             [f"case_{p:03X}" if p in pages else None for p in range(count)]))
    definition = f"extern const QN_CASE_PAGES {symbol} = {{0x{count * 256 - 1:X}, case_pages}};"
    return "\n".join(out), definition


def source_file(name, body):
    return "\n".join([
        f"// Tables of the {name} charset. Generated by charset/tools/gen_cjk_tables.py from",
        "// charset/data/cjk and the reference data folder; do not edit.",
        "// clang-format off",
        '#include "tables/cjk_code_tables.h"',
        "",
        "namespace {",
        "",
        body[0],
        "",
        "}  // namespace",
        "",
        body[1],
        "",
    ])


# Case pages.

def case_entry(point, own_code, characters, code_of):
    """(upper, lower, sort) of a character: the codes of its cases, itself where it has none."""
    entry = characters.get(point)

    def case_code(target):
        if target is None:
            return own_code
        code = code_of(target)
        return own_code if code is None else code

    upper = case_code(entry.upper if entry else None)
    lower = case_code(entry.lower if entry else None)
    return upper, lower, point


def native_case_pages(charset, characters):
    pages = {}
    for page in CASE_PAGES[charset.name]:
        entries = []
        for trail in range(256):
            code = ((EUC_THREE_BYTE | (page - 0x100) << 8) if page >= 0x100 else page << 8) | trail
            point = charset.map.get(code)
            entries.append((0, 0, 0) if point is None else
                           case_entry(point, code, characters, charset.code_of))
        pages[page] = entries
    return pages


# The regular charsets.

def regular_tables(charset, characters, extra):
    """(static text, extern text) of a charset other than gb18030."""
    statics, externs = [], []
    init, text = decode_table(charset, charset.space(2), "decode_2")
    statics.append(text)
    three = charset.space(3)
    init_8f = "{1, 0, 1, 0, nullptr}"
    if three is not None:
        init_8f, text = decode_table(charset, three, "decode_8f")
        statics.append(text)
    codes = {p: c for p, c in charset.encode.items() if p >= 0x80 and c <= 0xFFFF}
    if charset.name in SINGLE_BYTE_KATAKANA:
        for point in KATAKANA:
            codes[point] = 0xA1 + point - KATAKANA[0]
    statics.append(encode_pages("encode_2", codes))
    encode_8f = "nullptr"
    if three is not None:
        statics.append(encode_pages("encode_8f", {p: c & 0xFFFF for p, c in charset.encode.items()
                                                  if c > 0xFFFF}))
        encode_8f = "encode_8f"
    externs.append(f"extern const QN_CJK_CODE_TABLES qn_cjk_tables_{charset.name} = {{\n"
                   f"    {init},\n    {init_8f},\n    encode_2, {encode_8f}}};")
    page_count = 512 if three is not None else 256
    case_statics, case_extern = case_pages_text(f"qn_case_pages_{charset.name}",
                                                native_case_pages(charset, characters), page_count)
    statics.append(case_statics)
    externs.append(case_extern)
    externs.extend(extra)
    return "\n\n".join(statics), "\n\n".join(externs)


# gb18030.

def gb18030_code(charset, point):
    """(length, code) of a code point, or None."""
    if point < 0x80:
        return 1, point
    if point >= 0x10000:
        return 4, four_byte_code(point - 0x10000 + GB18030_SUPPLEMENTARY_FIRST)
    code = charset.encode.get(point)
    if code is None:
        return None
    return (2, code) if code <= 0xFFFF else (4, code)


def gb18030_case_value(length, code):
    """The case value that stands for a code, or None when none can."""
    if length == 1:
        return code
    if length == 2:
        return code if 0xA0 <= code >> 8 <= 0xDF else None
    index = linear_index(code)
    if index <= 0x9F7F:
        return index + 0x80
    if 0x2E600 <= index <= 0x2E6FF:
        return index - 0x20000
    return None


def gb18030_case_pages(charset, characters, four_byte):
    """The case pages, keyed as gb18030_case_entry reads them."""

    def point_of(key):
        page, low = key >> 8, key & 0xFF
        if page == 0 and low < 0x80:
            return key
        if page < 0xA0:
            return four_byte.get(key - 0x80)
        if page <= 0xDF:
            return charset.map.get(key)
        if page == 0xE6:
            return 0x10000 + (0x2E600 | low) - GB18030_SUPPLEMENTARY_FIRST
        raise TableError(f"gb18030: no case key page {page:02X}")

    def value_of(point):
        code = gb18030_code(charset, point)
        return None if code is None else gb18030_case_value(*code)

    pages = {}
    for page in GB18030_CASE_PAGES:
        entries = []
        for low in range(256):
            point = point_of((page << 8) | low)
            if point is None:
                entries.append((0, 0, 0))
                continue
            own = value_of(point)
            if own is None:
                raise TableError(f"gb18030: U+{point:04X} has no case value of its own")
            entries.append(case_entry(point, own, characters, value_of))
        pages[page] = entries
    return pages


def gb18030_tables(charset, characters, pinyin):
    statics, externs = [], []
    decode_init, text = decode_table(charset, charset.space(2), "decode_2", trail_last=0xFF)
    statics.append(text)
    externs.append(f"extern const QN_CJK_DECODE_TABLE qn_gb18030_decode_2 = {decode_init};")

    # Four-byte codes of the Basic Multilingual Plane, by linear index.
    four_byte = {linear_index(code): point for code, point in charset.map.items()
                 if code > 0xFFFF}
    if sorted(four_byte) != list(range(GB18030_BMP_LAST + 1)):
        raise TableError("gb18030: the four-byte map does not cover the Basic Multilingual Plane")
    for first, last, offset in GB18030_RUNS:
        if any(four_byte[i] != i + offset for i in range(first, last + 1)):
            raise TableError(f"gb18030: linear indexes {first}-{last} do not follow a run")
    table_4 = [four_byte[i] for first, last in GB18030_TABLE_SEGMENTS
               for i in range(first, last + 1)]
    externs.append(array("uint16_t", "qn_gb18030_decode_4", table_4, "extern"))

    def entry(point, linear_offset):
        code = gb18030_code(charset, point)
        if code is None:
            raise TableError(f"gb18030: U+{point:04X} has no code")
        length, value = code
        if length == 2:
            return value
        stored = linear_index(value) - linear_offset
        if not 0 <= stored < TWO_BYTE_FIRST:
            raise TableError(f"gb18030: U+{point:04X} does not fit its encode table")
        return stored

    externs.append(array("uint16_t", "qn_gb18030_encode_a",
                         [entry(p, 0) for p in range(0x80, 0x9FA6)], "extern"))
    externs.append(array("uint16_t", "qn_gb18030_encode_b",
                         [entry(p, GB18030_TABLE_B_OFFSET)
                          for p in list(range(0xE000, 0xE865)) + list(range(0xF92C, 0x10000))],
                         "extern"))

    def slot_of(point):
        code = gb18030_code(charset, point)
        if code is None or code[0] == 1:
            return None
        length, value = code
        if length == 2:
            return ("2", gbk_index(value)) if value <= GB18030_PINYIN_TWO_BYTE_LAST else None
        index = linear_index(value)
        for table, first, size in GB18030_PINYIN_TABLES:
            if first <= index < first + size:
                return table, index - first
        return None

    ranks = gb18030_pinyin_ranks(pinyin, slot_of, lambda p: gb18030_code(charset, p)[1])
    sizes = {"2": gbk_index(GB18030_PINYIN_TWO_BYTE_LAST) + 1}
    sizes.update({table: size for table, _, size in GB18030_PINYIN_TABLES})
    for table, size in sizes.items():
        values = [0] * size
        for (slot_table, index), rank in ranks.items():
            if slot_table == table:
                values[index] = rank
        externs.append(array("uint16_t", f"qn_gb18030_pinyin_{table}", values, "extern"))

    case_statics, case_extern = case_pages_text(
        "qn_case_pages_gb18030", gb18030_case_pages(charset, characters, four_byte), 256)
    statics.append(case_statics)
    externs.append(case_extern)
    return "\n\n".join(statics), "\n\n".join(externs)


def gbk_index(code):
    lead, trail = code >> 8, code & 0xFF
    return (lead - 0x81) * 190 + (trail - 0x40) - (1 if trail >= 0x80 else 0)


def gbk_order_text(charset, pinyin):
    ranks = gbk_order(charset.map, pinyin)
    values = [0] * len(ranks)
    for code in gbk_codes():
        values[gbk_index(code)] = ranks[code]
    return array("uint16_t", "qn_gbk_order", values, "extern")


REGULAR = ("big5", "gb2312", "gbk", "euckr", "sjis", "cp932", "ujis", "eucjpms")

# The weights of the Chinese _ci collations where they differ from the upper-case byte: "[",
# backslash and "]" weigh as backslash, "]" and "[", big5's grave accent as "E", gb2312's and
# gbk's tilde as "Y". (The other East-Asian _ci collations weigh by the upper-case byte.)
ROTATED_BRACKETS = {0x5B: 0x5C, 0x5C: 0x5D, 0x5D: 0x5B}
CHINESE_CI_WEIGHTS = {
    "big5_chinese_ci": {**ROTATED_BRACKETS, 0x60: 0x45},
    "gb2312_chinese_ci": {**ROTATED_BRACKETS, 0x7E: 0x59},
    "gbk_chinese_ci": {**ROTATED_BRACKETS, 0x7E: 0x59},
}


def collation_map_text(name):
    weights = [b - 0x20 if 0x61 <= b <= 0x7A else b for b in range(256)]
    for byte, weight in CHINESE_CI_WEIGHTS[name].items():
        weights[byte] = weight
    return array("uint8_t", f"qn_collation_map_{name}", weights, "extern")


def generate(mappings, reference_dir):
    characters = read_unicode_data(reference_dir / UNICODE_DATA)
    pinyin = read_pinyin_order(reference_dir / CLDR_ZH)
    cache = {}
    files = {}
    for name in REGULAR:
        charset = Charset(name, mappings, cache)
        extra = [collation_map_text(c) for c in CHINESE_CI_WEIGHTS if c.startswith(name + "_")]
        if name == "gbk":
            extra.append(gbk_order_text(charset, pinyin))
        files[name] = source_file(name, regular_tables(charset, characters, extra))
    gb18030 = Charset("gb18030", mappings, cache)
    files["gb18030"] = source_file("gb18030", gb18030_tables(gb18030, characters, pinyin))
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mappings", required=True, type=pathlib.Path)
    parser.add_argument("--reference-dir", required=True, type=pathlib.Path)
    parser.add_argument("--output-dir", required=True, type=pathlib.Path)
    args = parser.parse_args()
    try:
        files = generate(args.mappings, args.reference_dir)
    except (TableError, FormatError, OrderError, OSError) as error:
        print(f"gen_cjk_tables: {error}", file=sys.stderr)
        return 2
    status = 0
    for name, text in files.items():
        status |= write_or_check(args.output_dir / f"cjk_tables_{name}.cc", text, False,
                                 "gen_cjk_tables", "its inputs")
    return status


if __name__ == "__main__":
    sys.exit(main())
