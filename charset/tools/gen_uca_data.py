#!/usr/bin/env python3
"""Writes the weight pages of the three collation algorithm versions and the Unicode 9.0.0
decomposition and combining-class tables.

Usage:
  gen_uca_data.py --reference-dir DATA --output-dir BUILD/charset/generated

Runs at build time over DATA (the folder that the CMake option QUARN_REFERENCE_DATA_DIR names)
and writes into the build tree only (each file rewritten only when its content changes):
  uca_pages_400.cc            qn_uca_400_page_lengths, qn_uca_400_pages (unicode/allkeys-4.0.0.txt)
  uca_pages_520.cc            qn_uca_520_page_lengths, qn_uca_520_pages (unicode/allkeys-5.2.0.txt)
  uca_pages_900.cc            qn_uca_900_pages (unicode/allkeys-9.0.0.txt)
  unicode_decompositions.cc   qn_unicode_decompositions, qn_unicode_combining_classes
                              (unicode/UnicodeData-9.0.0.txt)
The layouts are those of charset/uca/uca_data.h and charset/uca/unicode_decompositions.h.

Rules beyond copying the files:
  - Only lines of one code point are read; the static data has no contractions, so lines of
    two or more code points are left out.
  - A page is present when the file has a line for one of its code points (4.0.0: code points
    up to U+FFFF only).
  - A code point keeps at most 8 weights (4.0.0, 5.2.0: non-zero primaries) or 8 collation
    elements (9.0.0); the rest is cut (U+FDFA, which has 18, is the only one).
  - A code point without a line on a present page gets the implicit weights that the scanners
    compute for code points on absent pages: 4.0.0 and 5.2.0 the primaries (c >> 15) + B and
    (c & 0x7FFF) | 0x8000 with B = 0xFB80 for U+3400..U+4DB5, 0xFB40 for U+4E00..U+9FA5, else
    0xFBC0; 9.0.0 the elements [AAAA 0020 0002][BBBB 0000 0000] (Tangut, and the ideograph
    ranges of the 9.0.0 scanner).
  - A canonical decomposition is written fully decomposed (U+01DF gives 0061 0308 0304); a
    compatibility one as the file gives it, cut to 6 code points (only its tag is ever read).
"""

import argparse
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from generated_output import write_or_check  # noqa: E402
from unicode_data import read_unicode_data  # noqa: E402

MAX_WEIGHTS = 8
DECOMPOSITION_CELLS = 6
COMPATIBILITY_TAGS = ("circle", "compat", "final", "font", "fraction", "initial", "isolated",
                      "medial", "narrow", "noBreak", "small", "square", "sub", "super",
                      "vertical", "wide")
GENERAL_CATEGORIES = ("Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Pc",
                      "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So", "Zs", "Zl",
                      "Zp", "Cc", "Cf", "Cs", "Co", "Cn")

VERSIONS = {
    # name: (file, its @version, max_char)
    "400": ("unicode/allkeys-4.0.0.txt", "4.0.0", 0xFFFF),
    "520": ("unicode/allkeys-5.2.0.txt", "5.2.0", 0x10FFFF),
    "900": ("unicode/allkeys-9.0.0.txt", "9.0.0", 0x10FFFF),
}
UNICODE_DATA = "unicode/UnicodeData-9.0.0.txt"

ELEMENT = re.compile(r"\[[.*]([0-9A-F]{4})\.([0-9A-F]{4})\.([0-9A-F]{4})(?:\.[0-9A-F]{4,6})?\]")
ELEMENTS = re.compile(r"^(?:\[[.*][0-9A-F]{4}\.[0-9A-F]{4}\.[0-9A-F]{4}(?:\.[0-9A-F]{4,6})?\])+$")


class DataError(Exception):
    pass


def read_allkeys(path, version):
    """The collation elements of each single code point: {code: [(primary, secondary,
    tertiary), ...]}."""
    keys = {}
    seen_version = None
    with open(path, encoding="utf-8") as data:
        for number, line in enumerate(data, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            if line.startswith("@version"):
                seen_version = line.split()[1]
                continue
            if line.startswith("@"):
                continue
            codes, sep, elements = line.partition(";")
            elements = elements.strip()
            if not sep or not ELEMENTS.match(elements):
                raise DataError(f"{path}:{number}: expected CODES ; [.XXXX.XXXX.XXXX]...")
            codes = [int(code, 16) for code in codes.split()]
            if len(codes) != 1:
                continue  # a contraction
            if codes[0] in keys:
                raise DataError(f"{path}:{number}: a second line for U+{codes[0]:04X}")
            keys[codes[0]] = [tuple(int(w, 16) for w in m.groups())
                              for m in ELEMENT.finditer(elements)]
    if seen_version != version:
        raise DataError(f"{path}: @version {seen_version}, expected {version}")
    return keys


def implicit_primaries(code):
    """The two implicit primaries of the 4.0.0 and 5.2.0 scanners."""
    if 0x3400 <= code <= 0x4DB5:
        base = 0xFB80
    elif 0x4E00 <= code <= 0x9FA5:
        base = 0xFB40
    else:
        base = 0xFBC0
    return [base + (code >> 15), (code & 0x7FFF) | 0x8000]


IDEOGRAPHS_900 = (
    (0xFB80, ((0x3400, 0x4DB5), (0x20000, 0x2A6D6), (0x2A700, 0x2B734), (0x2B740, 0x2B81D),
              (0x2B820, 0x2CEA1))),
    (0xFB40, ((0x4E00, 0x9FD5), (0xFA0E, 0xFA29))),
)


def implicit_elements(code):
    """The two implicit collation elements of the 9.0.0 scanner (root data)."""
    if 0x17000 <= code <= 0x18AFF:
        first, second = 0xFB00, (code - 0x17000) | 0x8000
    else:
        base = 0xFBC0
        for candidate, ranges in IDEOGRAPHS_900:
            if any(low <= code <= high for low, high in ranges):
                base = candidate
        first, second = base + (code >> 15), (code & 0x7FFF) | 0x8000
    return [(first, 0x0020, 0x0002), (second, 0, 0)]


def present_pages(keys, max_char):
    return sorted({code >> 8 for code in keys if code <= max_char})


def primary_pages(keys, max_char):
    """{page: (cells per code point, [cells])} in the 4.0.0/5.2.0 layout."""
    pages = {}
    for page in present_pages(keys, max_char):
        slots = []
        for code in range(page * 256, page * 256 + 256):
            if code in keys:
                slots.append([p for p, _, _ in keys[code] if p][:MAX_WEIGHTS])
            else:
                slots.append(implicit_primaries(code))
        length = 1 + max(len(slot) for slot in slots)
        cells = []
        for slot in slots:
            cells += slot + [0] * (length - len(slot))
        pages[page] = (length, cells)
    return pages


def element_pages(keys, max_char):
    """{page: [cells]} in the 9.0.0 layout: row 0 the element counts, then for element k the
    rows 1 + 3k (primaries), 2 + 3k (secondaries) and 3 + 3k (tertiaries)."""
    pages = {}
    for page in present_pages(keys, max_char):
        slots = []
        for code in range(page * 256, page * 256 + 256):
            elements = keys[code][:MAX_WEIGHTS] if code in keys else implicit_elements(code)
            # The scanner stops at a zero first weight of a level; no later element may then
            # carry a weight at that level.
            for level in range(3):
                if elements[0][level] == 0 and any(e[level] for e in elements[1:]):
                    raise DataError(f"U+{code:04X}: a later element weighs at level {level} "
                                    "where the first does not")
            slots.append(elements)
        most = max(len(slot) for slot in slots)
        cells = [len(slot) for slot in slots]
        for k in range(most):
            for level in range(3):
                cells += [slot[k][level] if k < len(slot) else 0 for slot in slots]
        pages[page] = cells
    return pages


def decompositions(characters):
    """[(code, category index, type, [code points])] sorted by code point."""
    canonical = {}
    compatibility = {}
    category = {}
    for code, character in characters.items():
        if not character.decomposition:
            continue
        parts = character.decomposition.split()
        if parts[0].startswith("<"):
            tag = parts[0][1:-1]
            if tag not in COMPATIBILITY_TAGS:
                raise DataError(f"U+{code:04X}: unknown decomposition tag <{tag}>")
            compatibility[code] = (COMPATIBILITY_TAGS.index(tag) + 1,
                                   [int(p, 16) for p in parts[1:]])
        else:
            canonical[code] = [int(p, 16) for p in parts]
        category[code] = GENERAL_CATEGORIES.index(character.category)

    def full(code):
        if code not in canonical:
            return [code]
        return [c for part in canonical[code] for c in full(part)]

    entries = []
    for code in sorted(set(canonical) | set(compatibility)):
        if code in canonical:
            kind, mapping = 0, full(code)
            if len(mapping) > DECOMPOSITION_CELLS:
                raise DataError(f"U+{code:04X}: canonical decomposition longer than 6")
        else:
            kind, mapping = compatibility[code]
            mapping = mapping[:DECOMPOSITION_CELLS]
        entries.append((code, category[code], kind, mapping))
    return entries


BANNER = "// Generated by charset/tools/gen_uca_data.py from {source}. Do not edit.\n// clang-format off"


def cell_lines(cells, per_line=24):
    return ["    " + ",".join(str(v) for v in cells[row:row + per_line]) + ","
            for row in range(0, len(cells), per_line)]


def pointer_lines(name_of, count):
    lines = []
    for row in range(0, count, 8):
        lines.append("    " + ", ".join(name_of(p) for p in range(row, min(row + 8, count))) + ",")
    return lines


def render_pages(version, source, pages, lengths, page_count):
    """pages: {page: cells}; lengths: {page: cells per code point} or None (9.0.0)."""
    lines = [BANNER.format(source=source), '#include "uca/uca_pages.h"', "", "namespace {", ""]
    for page, cells in pages.items():
        lines.append(f"const uint16_t page_{page:03x}[{len(cells)}] = {{")
        lines += cell_lines(cells)
        lines.append("};")
    lines += ["", "}  // namespace", ""]
    if lengths is not None:
        lines.append(f"extern const uint8_t qn_uca_{version}_page_lengths[{page_count}] = {{")
        lines += cell_lines([lengths.get(p, 0) for p in range(page_count)], 32)
        lines += ["};", ""]
    lines.append(f"extern const uint16_t* const qn_uca_{version}_pages[{page_count}] = {{")
    lines += pointer_lines(lambda p: f"page_{p:03x}" if p in pages else "nullptr", page_count)
    lines += ["};", ""]
    return "\n".join(lines)


def render_decompositions(entries, classes):
    lines = [BANNER.format(source=pathlib.Path(UNICODE_DATA).name),
             '#include "uca/unicode_decompositions.h"', "",
             f"extern const QN_UNICODE_DECOMPOSITION qn_unicode_decompositions[{len(entries)}] = {{"]
    for code, category, kind, mapping in entries:
        cells = ", ".join(f"0x{c:X}" if c else "0"
                          for c in mapping + [0] * (DECOMPOSITION_CELLS - len(mapping)))
        lines.append(f"    {{0x{code:X}, {category}, {kind}, {{{cells}}}}},")
    lines += ["};", f"extern const size_t qn_unicode_decompositions_count = {len(entries)};", "",
              f"extern const QN_UNICODE_COMBINING_CLASS qn_unicode_combining_classes"
              f"[{len(classes)}] = {{"]
    for row in range(0, len(classes), 6):
        lines.append("    " + " ".join(f"{{0x{c:X}, {k}}}," for c, k in classes[row:row + 6]))
    lines += ["};", f"extern const size_t qn_unicode_combining_classes_count = {len(classes)};",
              ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--reference-dir", required=True, type=pathlib.Path)
    parser.add_argument("--output-dir", required=True, type=pathlib.Path)
    args = parser.parse_args()
    outputs = {}
    try:
        for version, (source, number, max_char) in VERSIONS.items():
            keys = read_allkeys(args.reference_dir / source, number)
            page_count = (max_char + 1) // 256
            name = pathlib.Path(source).name
            if version == "900":
                outputs[f"uca_pages_{version}.cc"] = render_pages(
                    version, name, element_pages(keys, max_char), None, page_count)
            else:
                pages = primary_pages(keys, max_char)
                outputs[f"uca_pages_{version}.cc"] = render_pages(
                    version, name, {p: cells for p, (_, cells) in pages.items()},
                    {p: length for p, (length, _) in pages.items()}, page_count)
        characters = read_unicode_data(args.reference_dir / UNICODE_DATA)
        classes = sorted((code, c.combining_class) for code, c in characters.items()
                         if c.combining_class)
        outputs["unicode_decompositions.cc"] = render_decompositions(decompositions(characters),
                                                                     classes)
    except (OSError, ValueError, DataError) as error:
        print(f"gen_uca_data: {error}", file=sys.stderr)
        return 1
    status = 0
    for file_name, text in outputs.items():
        status |= write_or_check(args.output_dir / file_name, text, False, "gen_uca_data",
                                 file_name)
    return status


if __name__ == "__main__":
    sys.exit(main())
