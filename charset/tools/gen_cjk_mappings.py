#!/usr/bin/env python3
"""Writes charset/data/cjk/*.txt: the code-to-Unicode maps of the East-Asian multibyte charsets
(big5, gb2312, gbk, gb18030, euckr, sjis, cp932, ujis, eucjpms), read from Python 3's codecs
and glibc's iconv, with the library's deviations from those sources.

Usage:
  gen_cjk_mappings.py --output-dir charset/data/cjk [--check]

The output is committed, because codec tables change between package versions (glibc 2.36
already has the 2022 edition of GB 18030): with --check nothing is written, and the exit status
is 1 when a file differs from what the installed packages give now. The build turns the files
into the charsets' tables (charset/tools/gen_cjk_tables.py).

Besides writing the maps, a run checks what the files leave to rules: that no source maps a
code outside the code spaces of its charset, that the single-byte (Shift-JIS) and 8E-prefixed
(EUC) half-width katakana are U+FF61 onwards, that the four-byte gb18030 codes beyond the Basic
Multilingual Plane are the linear run from U+10000, and that no multibyte code decodes to an
ASCII character unless the charset's definition says so. Encoding picks the source's choice
among several codes of one code point; an "encode" line records it where it is not the lowest.
"""

import argparse
import codecs
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from cjk_mapping_files import CodeSpace, Mapping, format_mapping, parse_ranges  # noqa: E402
from generated_output import write_or_check  # noqa: E402
from glibc_iconv import IconvCodec  # noqa: E402

U_FFFD = 0xFFFD
GB18030_SUPPLEMENTARY_FIRST = 189000  # linear index of U+10000
GB18030_SUPPLEMENTARY_LAST = 1237575  # of U+10FFFF


class SourceError(Exception):
    pass


class Charset:
    """How one charset's map is made.

    spaces: the byte ranges of each code space; deviations: (first code, value, count) where
    value is a code point (the following count codes take the following code points), None
    for no character, or a source whose code points the codes take; encode: code points that
    encode to a given code; encode_source: the source whose encoder chooses among several
    codes of one code point (the decoding source when None); ascii: the codes that may decode
    to an ASCII character."""

    def __init__(self, name, source, spaces, base=None, deviations=(), encode=None, ascii=(),
                 notes=(), katakana=None, encode_source=None):
        self.name, self.source, self.base = name, source, base
        self.encode_source = encode_source or source
        self.spaces = [CodeSpace([parse_ranges(r) for r in space.split()]) for space in spaces]
        self.deviations, self.encode = list(deviations), dict(encode or {})
        self.ascii, self.notes, self.katakana = set(ascii), list(notes), katakana


SHIFT_JIS_PAIRS = "81-9F,E0-FC 40-7E,80-FC"
EUC_JP_SPACES = ("A1-FE A1-FE", "8F A1-FE A1-FE")
# Rows F5-FE of both EUC-JP planes are for users; the library gives them the Private Use Area.
EUC_JP_USER_ROWS = ((0xF5A1, 0xE000, 939), (0x8FF5A1, 0xE3AC, 939))

CHARSETS = (
    Charset("big5", "python:big5", ("A1-F9 40-7E,A1-FE",),
            deviations=[(code, U_FFFD, 0) for code in
                        (0xA15A, 0xA1C3, 0xA1C5, 0xA1FE, 0xA240, 0xA2CC, 0xA2CE)]
            + [(0xF9D6, "python:cp950", 6)],
            encode={U_FFFD: 0xA2CE},
            notes=("Seven codes decode to U+FFFD (four of them duplicate other codes), and",
                   "U+FFFD encodes to A2CE; F9D6-F9DC are the seven characters that code page",
                   "950 adds there.")),
    Charset("gb2312", "python:gb2312", ("A1-F7 A1-FE",)),
    Charset("gbk", "python:gbk", ("81-FE 40-7E,80-FE",), base="gb2312"),
    Charset("gb18030", "python:gb18030", ("81-FE 40-7E,80-FE", "81-84 30-39 81-FE 30-39"),
            base="gbk", deviations=[(0xA8BC, 0x1E3F, 0), (0x8135F437, 0xE7C7, 0)],
            notes=("The 2005 edition: A8BC and 8135F437 trade the code points that the 2000",
                   "edition (Python's codec) gives them. The four-byte codes from 90308130",
                   "are U+10000 onwards in linear order and are not listed.")),
    Charset("euckr", "python:cp949", ("81-FE 41-5A,61-7A,81-FE",)),
    Charset("sjis", "python:shift_jis", (SHIFT_JIS_PAIRS,), deviations=[(0x815F, 0x005C, 0)],
            ascii=(0x815F,), katakana="single",
            notes=("815F is the backslash (the byte 5C is one as well), so that U+FF3C has no",
                   "code.")),
    Charset("cp932", "python:cp932", (SHIFT_JIS_PAIRS,), base="sjis", katakana="single",
            encode_source="glibc:WINDOWS-31J",
            notes=("Single bytes 80, A0 and FD-FF, which the source maps, are no characters",
                   "here. Where codes share a code point, it encodes to the code page's own",
                   "choice, as glibc's WINDOWS-31J writes it (Python's codec takes the lowest",
                   "code).")),
    Charset("ujis", "python:euc_jp", EUC_JP_SPACES,
            deviations=[(0xA1C0, 0x005C, 0), (0x8FA2B7, "glibc:EUC-JP", 0)]
            + list(EUC_JP_USER_ROWS),
            ascii=(0xA1C0,), katakana="8E",
            notes=("A1C0 is the backslash, so that U+FF3C has no code; 8FA2B7 is glibc's",
                   "U+FF5E rather than Python's U+007E, which would make a three-byte code",
                   "an ASCII tilde; the user rows F5-FE of both planes are the Private Use",
                   "Area from U+E000 and U+E3AC.")),
    Charset("eucjpms", "glibc:EUC-JP-MS", EUC_JP_SPACES, base="ujis", katakana="8E"),
)


class Source:
    """Decoding and encoding through one source."""

    def __init__(self, text):
        self.text = text
        kind, _, name = text.partition(":")
        self._iconv = None
        if kind == "python":
            codecs.lookup(name)
            self._codec = name
        elif kind == "glibc":
            self._iconv = IconvCodec(name)
        else:
            raise SourceError(f"unknown source {text}")

    def close(self):
        if self._iconv is not None:
            self._iconv.__exit__(None, None, None)

    def decode(self, data):
        """The one code point that data decodes to, or None."""
        if self._iconv is not None:
            points = self._iconv.decode(data)
        else:
            # Undecodable bytes become lone surrogates, which is faster than catching errors.
            points = [ord(c) for c in data.decode(self._codec, "surrogateescape")]
            if any(0xDC80 <= point <= 0xDCFF for point in points):
                points = None
        return points[0] if points and len(points) == 1 else None

    def decode_all(self, data):
        """The code points of data, which must decode without error."""
        if self._iconv is not None:
            raise SourceError(f"{self.text} decodes one character at a time")
        return [ord(c) for c in data.decode(self._codec)]

    def encode(self, point):
        """The code of point as an int, or None."""
        if self._iconv is not None:
            data = self._iconv.encode(point)
        else:
            try:
                data = chr(point).encode(self._codec)
            except UnicodeEncodeError:
                data = None
        return int.from_bytes(data, "big") if data else None


class Sources:
    def __init__(self):
        self._open = {}

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        for source in self._open.values():
            source.close()

    def get(self, text):
        if text not in self._open:
            self._open[text] = Source(text)
        return self._open[text]


def code_bytes(code, length):
    return code.to_bytes(length, "big")


def read_space(source, space):
    """{code: code point} of every code of space that source decodes to one character."""
    result = {}
    for index in range(space.size):
        code = space.code(index)
        point = source.decode(code_bytes(code, space.length))
        if point is not None:
            result[code] = point
    return result


def check_nothing_outside(charset, source):
    """No two-byte (or, in EUC, 8F-prefixed three-byte) code outside the charset's spaces may
    decode to one character, half-width katakana aside."""
    two = next(space for space in charset.spaces if space.length == 2)
    for lead in range(0x80, 0x100):
        for trail in range(0x100):
            code = (lead << 8) | trail
            if code in two or (charset.katakana == "8E" and lead == 0x8E):
                continue
            if source.decode(bytes([lead, trail])) is not None:
                raise SourceError(f"{charset.name}: {source.text} maps {code:04X}, outside the "
                                  "charset's codes")
    three = next((space for space in charset.spaces if space.length == 3), None)
    if three is not None:
        for second in range(0x100):
            for third in range(0x100):
                code = 0x8F0000 | (second << 8) | third
                if code not in three and source.decode(code_bytes(code, 3)) is not None:
                    raise SourceError(f"{charset.name}: {source.text} maps {code:06X}, outside "
                                      "the charset's codes")


def check_katakana(charset, source):
    for byte in range(0xA1, 0xE0):
        data = bytes([byte]) if charset.katakana == "single" else bytes([0x8E, byte])
        if source.decode(data) != 0xFF61 + byte - 0xA1:
            raise SourceError(f"{charset.name}: {source.text} does not decode {data.hex()} to "
                              f"U+{0xFF61 + byte - 0xA1:04X}")


def gb18030_four_byte(index):
    return bytes([index // 12600 + 0x81, index // 1260 % 10 + 0x30, index // 10 % 126 + 0x81,
                  index % 10 + 0x30])


def check_gb18030_supplementary(source):
    indexes = range(GB18030_SUPPLEMENTARY_FIRST, GB18030_SUPPLEMENTARY_LAST + 1)
    try:
        points = source.decode_all(b"".join(gb18030_four_byte(index) for index in indexes))
    except UnicodeDecodeError as error:
        raise SourceError(f"gb18030: {source.text} does not decode every four-byte code from "
                          f"U+10000: {error}") from None
    if points != list(range(0x10000, 0x110000)):
        raise SourceError(f"gb18030: {source.text} does not map the four-byte codes from "
                          "90308130 to U+10000 onwards")


def apply_deviations(charset, result, sources):
    for code, value, count in charset.deviations:
        space = next(s for s in charset.spaces if code in s)
        start = space.index(code)
        for i in range(count + 1):
            at = space.code(start + i)
            if isinstance(value, str):
                point = sources.get(value).decode(code_bytes(at, space.length))
                if point is None:
                    raise SourceError(f"{charset.name}: {value} does not map {at:X}")
            else:
                point = None if value is None else value + i
            if result.get(at) == point:
                raise SourceError(f"{charset.name}: the source already maps {at:X} so")
            if point is None:
                result.pop(at, None)
            else:
                result[at] = point


def encode_choices(charset, result, source):
    """{code point: code} where a code point has several codes and encodes to another than the
    lowest."""
    codes_of = {}
    for code, point in sorted(result.items()):
        codes_of.setdefault(point, []).append(code)
    choices = {}
    for point, codes in codes_of.items():
        if len(codes) < 2:
            continue
        chosen = charset.encode.get(point)
        if chosen is None:
            chosen = source.encode(point)
            if chosen not in codes:
                chosen = codes[0]
        elif chosen not in codes:
            raise SourceError(f"{charset.name}: U+{point:04X} does not decode from {chosen:X}")
        if chosen != codes[0]:
            choices[point] = chosen
    for point in charset.encode:
        if point not in codes_of:
            raise SourceError(f"{charset.name}: no code decodes to U+{point:04X}")
    return choices


def build(charset, sources):
    """The charset's whole map {code: code point} and its encode choices."""
    source = sources.get(charset.source)
    result = {}
    for space in charset.spaces:
        result.update(read_space(source, space))
    check_nothing_outside(charset, source)
    if charset.katakana:
        check_katakana(charset, source)
    if charset.name == "gb18030":
        check_gb18030_supplementary(source)
    apply_deviations(charset, result, sources)
    for code, point in result.items():
        if point < 0x80 and code not in charset.ascii:
            raise SourceError(f"{charset.name}: {code:X} decodes to the ASCII character "
                              f"U+{point:04X}")
    return result, encode_choices(charset, result, sources.get(charset.encode_source))


def mapping_file(charset, result, choices, base_map):
    mapping = Mapping(charset.name)
    mapping.sources.append(charset.source)
    mapping.sources.extend(sorted({value for _, value, _ in charset.deviations
                                   if isinstance(value, str)}))
    mapping.base = charset.base
    mapping.spaces = charset.spaces
    mapping.notes = charset.notes
    mapping.encode = choices
    for code, value, count in charset.deviations:
        space = next(s for s in charset.spaces if code in s)
        if isinstance(value, str):
            # A deviation taken from another source is listed code by code.
            start = space.index(code)
            for i in range(count + 1):
                at = space.code(start + i)
                mapping.deviations.append((at, result[at], 0))
        else:
            mapping.deviations.append((code, value, count))
    for code, point in result.items():
        if mapping.space_of(code) is None:
            raise SourceError(f"{charset.name}: {code:X} is outside its code spaces")
        if base_map.get(code) != point:
            mapping.map[code] = point
    for code in base_map:
        if mapping.space_of(code) is None:
            raise SourceError(f"{charset.name}: base code {code:X} is outside its code spaces")
        if code not in result:
            raise SourceError(f"{charset.name}: its base maps {code:X}, which it does not")
    return mapping


HEADER = (
    "Code-to-Unicode map of an East-Asian multibyte charset, from Debian packages (Python 3's",
    "codecs, glibc's iconv), with the library's deviations from them. Generated by",
    "charset/tools/gen_cjk_mappings.py; do not edit. The build checks that the installed",
    "packages still give this map (ctest -R charset_gen_check).",
    "",
)


def generate():
    texts = {}
    maps = {}
    with Sources() as sources:
        for charset in CHARSETS:
            result, choices = build(charset, sources)
            base_map = maps[charset.base] if charset.base else {}
            texts[charset.name] = format_mapping(
                mapping_file(charset, result, choices, base_map), HEADER)
            maps[charset.name] = result
    return texts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output-dir", required=True, type=pathlib.Path)
    parser.add_argument("--check", action="store_true",
                        help="compare with the files instead of writing them")
    args = parser.parse_args()
    try:
        texts = generate()
    except (SourceError, LookupError) as error:
        print(f"gen_cjk_mappings: {error}", file=sys.stderr)
        return 2
    status = 0
    for name, text in texts.items():
        status |= write_or_check(args.output_dir / f"{name}.txt", text, args.check,
                                 "gen_cjk_mappings", "the installed Python codecs and glibc iconv")
    return status


if __name__ == "__main__":
    sys.exit(main())
