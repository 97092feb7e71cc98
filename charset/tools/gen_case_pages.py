#!/usr/bin/env python3
"""Writes the Unicode case pages of the Unicode charsets.

Usage:
  gen_case_pages.py --reference-dir DATA --output-dir BUILD/charset/generated

Runs at build time over unicode/UnicodeData-3.0.0.txt, -5.2.0.txt and -9.0.0.txt of DATA (the
folder that the CMake option QUARN_REFERENCE_DATA_DIR names) and writes unicode_case_pages.cc
into the build tree (rewritten only when its content changes): the five QN_CASE_PAGES instances
of charset/tables/unicode_case_pages.h.

A page is present when a code point of it has a simple case mapping in the instance's version
(the generator stops when the pages found differ from the lists below). Each entry holds the
simple upper- and lower-case mappings (the code point itself where there is none) and the sort
weight of the general collations:
  - default, quarn500, turkish (3.0.0) and 520 (5.2.0): the upper field of the first character
    of the full canonical decomposition; characters whose decomposition is one character, and
    the listed exceptions, keep their own upper field. default sorts U+00DF as U+0053.
  - 900 (9.0.0): the simple title-case mapping (which is the upper-case mapping where the file
    gives none).
quarn500 sorts U+00DF as itself; turkish also, and lower-cases U+0049 to U+0131 and upper-cases
U+0069 to U+0130. Pages with equal entries are written once and shared.
"""

import argparse
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from generated_output import write_or_check  # noqa: E402
from unicode_data import read_unicode_data  # noqa: E402

BASE_PAGES = [0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x1E, 0x1F, 0x21, 0x24, 0xFF]
PAGES_520 = [0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0x1D, 0x1E, 0x1F, 0x21, 0x24, 0x2C, 0x2D,
             0xA6, 0xA7, 0xFF, 0x104]
PAGES_900 = [0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0x13, 0x1C, 0x1D, 0x1E, 0x1F, 0x21, 0x24,
             0x2C, 0x2D, 0xA6, 0xA7, 0xAB, 0xFF, 0x104, 0x10C, 0x118, 0x1E9]

# Characters that keep their own upper field as sort weight although they decompose.
OWN_SORT = frozenset([0x0344, 0x0385, 0x0419, 0x0439, 0x1FC1, 0x1FCD, 0x1FCE, 0x1FCF, 0x1FDD,
                      0x1FDE, 0x1FDF, 0x1FED, 0x219A, 0x219B, 0x21AE, 0x21CD, 0x21CE, 0x21CF])
OWN_SORT_520 = OWN_SORT | {0x1026}
SHARP_S = 0x00DF


class DataError(Exception):
    pass


def canonical(entry):
    """The canonical decomposition of a character, or None."""
    if entry is None or not entry.decomposition or entry.decomposition.startswith("<"):
        return None
    return [int(code, 16) for code in entry.decomposition.split()]


def case_pages(characters, pages, sort_of):
    def mapped(code, field):
        entry = characters.get(code)
        value = getattr(entry, field) if entry is not None else None
        return code if value is None else value

    found = sorted({code >> 8 for code, entry in characters.items()
                    if mapped(code, "upper") != code or mapped(code, "lower") != code})
    if found != pages:
        raise DataError(f"pages with case mappings {[hex(p) for p in found]} are not "
                        f"{[hex(p) for p in pages]}")
    result = {}
    for page in pages:
        result[page] = [[mapped(c, "upper"), mapped(c, "lower"), sort_of(c, mapped)]
                        for c in range(page << 8, (page + 1) << 8)]
    return result


def folded_sort(characters, own_sort):
    def first(code):
        decomposition = canonical(characters.get(code))
        return code if decomposition is None else first(decomposition[0])

    def sort_of(code, mapped):
        decomposition = canonical(characters.get(code))
        if decomposition is None or len(decomposition) == 1 or code in own_sort:
            return mapped(code, "upper")
        return mapped(first(code), "upper")
    return sort_of


def title_sort(characters):
    def sort_of(code, mapped):
        entry = characters.get(code)
        return entry.title if entry is not None and entry.title is not None else mapped(code,
                                                                                        "upper")
    return sort_of


def instances(reference_dir):
    data_300 = read_unicode_data(reference_dir / "unicode/UnicodeData-3.0.0.txt")
    data_520 = read_unicode_data(reference_dir / "unicode/UnicodeData-5.2.0.txt")
    data_900 = read_unicode_data(reference_dir / "unicode/UnicodeData-9.0.0.txt")
    default = case_pages(data_300, BASE_PAGES, folded_sort(data_300, OWN_SORT))
    default[0x00][SHARP_S][2] = 0x0053
    quarn500 = {page: [list(e) for e in entries] for page, entries in default.items()}
    quarn500[0x00][SHARP_S][2] = SHARP_S
    turkish = {page: [list(e) for e in entries] for page, entries in quarn500.items()}
    turkish[0x00][0x49][1] = 0x0131
    turkish[0x00][0x69][0] = 0x0130
    return [
        ("qn_case_pages_default", 0xFFFF, default),
        ("qn_case_pages_quarn500", 0xFFFF, quarn500),
        ("qn_case_pages_turkish", 0xFFFF, turkish),
        ("qn_case_pages_520", 0x10FFFF,
         case_pages(data_520, PAGES_520, folded_sort(data_520, OWN_SORT_520))),
        ("qn_case_pages_900", 0x10FFFF, case_pages(data_900, PAGES_900, title_sort(data_900))),
    ]


def render(all_instances):
    lines = [
        "// Generated by charset/tools/gen_case_pages.py from UnicodeData 3.0.0, 5.2.0 and 9.0.0."
        " Do not edit.",
        "// clang-format off",
        '#include "tables/unicode_case_pages.h"',
        "",
        "namespace {",
        "",
    ]
    names = {}
    for _, _, pages in all_instances:
        for page, entries in pages.items():
            key = tuple(tuple(e) for e in entries)
            if key in names:
                continue
            names[key] = f"page_{len(names)}"
            lines.append(f"constinit const QN_CASE_ENTRY {names[key]}[256] = {{")
            for entry in entries:
                lines.append("    {0x%04X, 0x%04X, 0x%04X}," % tuple(entry))
            lines.append("};")
    for symbol, largest, pages in all_instances:
        count = (largest >> 8) + 1
        lines.append(f"constinit const QN_CASE_ENTRY* const {symbol}_pointers[{count}] = {{")
        pointers = [names[tuple(tuple(e) for e in pages[page])] if page in pages else "nullptr"
                    for page in range(count)]
        for row in range(0, count, 8):
            lines.append("    " + ", ".join(pointers[row:row + 8]) + ",")
        lines.append("};")
    lines += ["", "}  // namespace", ""]
    for symbol, largest, _ in all_instances:
        lines.append(f"constinit const QN_CASE_PAGES {symbol} = {{0x{largest:X}, "
                     f"{symbol}_pointers}};")
    lines.append("")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--reference-dir", required=True, type=pathlib.Path)
    parser.add_argument("--output-dir", required=True, type=pathlib.Path)
    args = parser.parse_args()
    try:
        text = render(instances(args.reference_dir))
    except (OSError, ValueError, DataError) as error:
        print(f"gen_case_pages: {error}", file=sys.stderr)
        return 1
    return write_or_check(args.output_dir / "unicode_case_pages.cc", text, False,
                          "gen_case_pages", "UnicodeData")


if __name__ == "__main__":
    sys.exit(main())
