#!/usr/bin/env python3
"""Writes the byte tables of the table-driven single-byte charsets and their simple collations.

Usage:
  gen_8bit_tables.py --codepages charset/data/codepages_8bit.txt \
      --orders charset/data/collation_orders_8bit.txt --reference-dir DATA \
      --output BUILD/charset/generated/tables_8bit.cc

Runs at build time and writes into the build tree only (DATA is the folder that the CMake
option QUARN_REFERENCE_DATA_DIR names). For every charset:
  qn_unicode_map_<cs>   code point of each byte (0 where none), from codepages_8bit.txt or,
                        for keybcs2 and geostd8, from DATA/codepages;
  qn_ctype_<cs>         the CT_ classes of each byte (257 bytes, byte b at b + 1), from the
                        general category in DATA/unicode/UnicodeData-9.0.0.txt;
  qn_to_lower_<cs>, qn_to_upper_<cs>
                        the simple case mappings of UnicodeData between two bytes of the
                        charset that map to each other (latin5 pairs i and I the Turkish way);
and for latin1 and tis620 the encode page tables of their own decoders (qn_encode_pages_*),
and for every simple collation its weights (qn_collation_map_<collation>) from the order in
collation_orders_8bit.txt.

Classes follow the class rule of unicode_data.py; a byte without a character has no class.

Weights follow the ranks of the order; bytes of one rank share a weight. Bytes without weight
at the order's level (controls, soft hyphen, format characters, at level 1 also marks) and
bytes without a character weigh 0, as NUL does. The space weighs 0x20, the pad character with
which sort keys are filled, so that keys compare as the padded texts do; the ranks below it
(tab, line ends) weigh 1 upwards. No byte but 0x20 has the space's weight (a PAD SPACE collation
hashes only trailing 0x20 bytes away): other space characters weigh just above it. Case-insensitive maps fold case (a letter weighs as its
lower-case partner), case-sensitive ones order A < a < B; the build stops when a map breaks
either rule.
"""

import argparse
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from codepage_files import (FormatError, read_codepages,  # noqa: E402
                            read_reference_codepage)
from collations_8bit import COLLATIONS, REFERENCE_CODEPAGES  # noqa: E402
from generated_output import write_or_check  # noqa: E402
from unicode_data import character_classes, read_unicode_data  # noqa: E402

UNICODE_DATA = "unicode/UnicodeData-9.0.0.txt"
U_FFFD = 0xFFFD
# The pad character of the simple collations; the space must weigh as much.
PAD_WEIGHT = 0x20

# The charsets whose decoders use encode page tables of their own, the pages each must have,
# and the code points that encode to another byte than the lowest of theirs.
ENCODE_PAGES = {
    "latin1": ((0x00, 0x01, 0x02, 0x20, 0x21), {}),
    "tis620": ((0x00, 0x0E, 0xFF), {U_FFFD: 0xFF}),
}
# Records of tis620 carry no unicode_map: their decoder has its own table.
NO_RECORD_MAP = ("tis620",)

# The ascii charset's classes are also those of the ASCII-based multibyte charsets, under this
# name (catalogue/ascii_byte_tables.h).
CTYPE_NAMES = {"ascii": "qn_ctype_ascii_classes"}

# Charsets that case i and I the Turkish way: i <-> dotted I, dotless i <-> I.
TURKISH_CASE = ("latin5",)


class TableError(Exception):
    pass


class Charset:
    def __init__(self, name, codes):
        self.name, self.codes = name, codes
        # The lowest byte of each code point; bytes without a character are left out.
        self.byte_of = {}
        for byte in range(255, -1, -1):
            if self.has_character(byte):
                self.byte_of[codes[byte]] = byte

    def has_character(self, byte):
        code = self.codes[byte]
        return byte == 0 or (code != 0 and code != U_FFFD)

    def tables(self, characters):
        ctype = [0]
        lower = list(range(256))
        upper = list(range(256))
        for byte in range(256):
            if not self.has_character(byte):
                ctype.append(0)
                continue
            code = self.codes[byte]
            ctype.append(character_classes(code, characters))
            entry = characters.get(code)
            if entry is None:
                continue
            if entry.lower is not None and entry.lower in self.byte_of:
                lower[byte] = self.byte_of[entry.lower]
            if entry.upper is not None and entry.upper in self.byte_of:
                upper[byte] = self.byte_of[entry.upper]
        if self.name in TURKISH_CASE:
            dotted, dotless = self.byte_of[0x0130], self.byte_of[0x0131]
            upper[ord("i")], lower[dotted] = dotted, ord("i")
            lower[ord("I")], upper[dotless] = dotless, ord("I")
        # Only pairs that map both ways: dotless i, long s or final sigma keep their case when
        # their partner's own partner is another letter.
        paired_lower = [b if upper[lower[b]] != b else lower[b] for b in range(256)]
        paired_upper = [b if lower[upper[b]] != b else upper[b] for b in range(256)]
        return ctype, paired_lower, paired_upper

    def encode_pages(self, pages, overrides):
        tables = {}
        for byte in range(255, -1, -1):
            code = self.codes[byte]
            tables.setdefault(code >> 8, [0] * 256)[code & 0xFF] = byte
        for code, byte in overrides.items():
            tables[code >> 8][code & 0xFF] = byte
        if tuple(sorted(tables)) != pages:
            raise TableError(f"{self.name}: encode pages {sorted(tables)} are not {pages}")
        return tables


def read_orders(path):
    """order -> (ignorable code points, {code point: rank})."""
    orders = {}
    current = None
    rank = 0
    for number, line in enumerate(pathlib.Path(path).read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split()
        if fields[0] == "order":
            current = (set(), {})
            orders[fields[1]] = current
            rank = 0
        elif current is None:
            raise TableError(f"{path}:{number}: code points before an order line")
        elif fields[0] == "ignorable":
            current[0].update(int(f, 16) for f in fields[1:])
        else:
            for field in fields:
                current[1][int(field, 16)] = rank
            rank += 1
    return orders


def collation_map(name, charset, order, case_maps):
    ignorable, ranks = order
    space_rank = ranks.get(0x20)
    if space_rank is None or charset.codes[0x20] != 0x20:
        raise TableError(f"{name}: the byte 0x20 must be the ranked space")
    # (rank, 0) for a character of the order, (rank, 1) for another space character, which
    # weighs just above the space; None for a byte that weighs as NUL.
    keys = []
    for byte in range(256):
        code = charset.codes[byte]
        if not charset.has_character(byte) or code in ignorable:
            keys.append(None)
        elif code in ranks:
            keys.append((ranks[code], int(code != 0x20 and ranks[code] == space_rank)))
        else:
            raise TableError(f"{name}: its order does not rank U+{code:04X} (byte {byte:02X})")
    _, lower, upper = case_maps
    if not name.endswith("_cs"):
        # A letter weighs as its lower-case partner, where the order tells them apart (as
        # the Turkish one does with the accented I).
        keys = [keys[lower[byte]] for byte in range(256)]
    ranked = sorted({key for key in keys if key is not None})
    below_space = [key for key in ranked if key[0] < space_rank]
    from_space = [key for key in ranked if key[0] >= space_rank]
    # The space weighs as the pad character that sort keys are filled with.
    weight_of = {key: 1 + i for i, key in enumerate(below_space)}
    weight_of.update({key: PAD_WEIGHT + i for i, key in enumerate(from_space)})
    if len(below_space) >= PAD_WEIGHT or PAD_WEIGHT + len(from_space) > 256:
        raise TableError(f"{name}: the order's ranks do not fit the byte weights")
    weights = [0 if key is None else weight_of[key] for key in keys]
    if weights.count(PAD_WEIGHT) != 1 or weights[0x20] != PAD_WEIGHT:
        raise TableError(f"{name}: another byte has the weight of the space")
    if name.endswith("_cs"):
        if not weights[ord("A")] < weights[ord("a")] < weights[ord("B")]:
            raise TableError(f"{name}: a case-sensitive map needs A < a < B")
    else:
        for byte in range(256):
            if weights[byte] != weights[lower[byte]] or weights[byte] != weights[upper[byte]]:
                raise TableError(f"{name}: byte {byte:02X} weighs unlike its case partners")
    return weights


def c_array(ctype, name, values, per_line):
    digits = 4 if ctype == "uint16_t" else 2
    lines = [f"extern const {ctype} {name}[{len(values)}] = {{"]
    for start in range(0, len(values), per_line):
        row = values[start:start + per_line]
        lines.append("    " + " ".join(f"0x{v:0{digits}X}," for v in row))
    lines.append("};")
    return "\n".join(lines)


def page_tables(name, tables):
    out = []
    for page in sorted(tables):
        out.append(c_array("uint8_t", f"{name}_page_{page:02X}", tables[page], 16)
                   .replace("extern const", "static const", 1))
    out.append(f"extern const uint8_t* const {name}[256] = {{")
    for row in range(0, 256, 8):
        entries = [f"{name}_page_{p:02X}" if p in tables else "nullptr"
                   for p in range(row, row + 8)]
        out.append("    " + ", ".join(entries) + ",")
    out.append("};")
    return "\n".join(out)


def generate(codepages_path, orders_path, reference_dir):
    characters = read_unicode_data(reference_dir / UNICODE_DATA)
    maps = {name: codes for name, (_, codes) in read_codepages(codepages_path).items()}
    for name, file in REFERENCE_CODEPAGES.items():
        maps[name] = read_reference_codepage(reference_dir / file)
    orders = read_orders(orders_path)
    out = [
        "// Byte tables of the table-driven single-byte charsets and their simple collations.",
        "// Generated by charset/tools/gen_8bit_tables.py from charset/data/codepages_8bit.txt,",
        "// charset/data/collation_orders_8bit.txt and the reference data folder; do not edit.",
        "// clang-format off",
        "#include <cstdint>",
        "",
        '#include "tables/code_tables_8bit.h"',
    ]
    charsets = {}
    case_maps = {}
    for name in sorted(maps):
        charset = Charset(name, maps[name])
        charsets[name] = charset
        case_maps[name] = ctype, lower, upper = charset.tables(characters)
        out.append(f"\n// {name}")
        out.append(c_array("uint16_t", f"qn_unicode_map_{name}", charset.codes, 16))
        out.append(c_array("uint8_t", CTYPE_NAMES.get(name, f"qn_ctype_{name}"), ctype, 16))
        out.append(c_array("uint8_t", f"qn_to_lower_{name}", lower, 16))
        out.append(c_array("uint8_t", f"qn_to_upper_{name}", upper, 16))
        if name in ENCODE_PAGES:
            pages, overrides = ENCODE_PAGES[name]
            out.append(page_tables(f"qn_encode_pages_{name}",
                                   charset.encode_pages(pages, overrides)))
    out.append("\n// Weights of the simple collations.")
    for name in sorted(COLLATIONS):
        charset_name, order_name = COLLATIONS[name]
        if order_name not in orders:
            raise TableError(f"{name}: no order {order_name} in {orders_path}")
        weights = collation_map(name, charsets[charset_name], orders[order_name],
                                case_maps[charset_name])
        out.append(c_array("uint8_t", f"qn_collation_map_{name}", weights, 16))
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--codepages", required=True, type=pathlib.Path)
    parser.add_argument("--orders", required=True, type=pathlib.Path)
    parser.add_argument("--reference-dir", required=True, type=pathlib.Path)
    parser.add_argument("--output", required=True, type=pathlib.Path)
    args = parser.parse_args()
    try:
        text = generate(args.codepages, args.orders, args.reference_dir)
    except (TableError, FormatError, OSError) as error:
        print(f"gen_8bit_tables: {error}", file=sys.stderr)
        return 2
    return write_or_check(args.output, text, False, "gen_8bit_tables", "its inputs")


if __name__ == "__main__":
    sys.exit(main())
