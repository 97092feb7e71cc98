#!/usr/bin/env python3
"""Writes charset/data/codepages_8bit.txt: the byte-to-Unicode maps of the single-byte code
pages whose source is a Debian package (Python 3's codecs, glibc's iconv), with the library's
deviations from those sources.

Usage:
  gen_codepages.py --output charset/data/codepages_8bit.txt [--check]

The output is committed, because codec tables change between package versions: with --check
nothing is written, and the exit status is 1 when the file differs from what the installed
packages give now. The KEYBCS2 and GEOSTD8 maps are not here: they come from the reference
data folder at build time.
"""

import argparse
import codecs
import ctypes
import ctypes.util
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from codepage_files import format_codepage  # noqa: E402
from generated_output import write_or_check  # noqa: E402

U_FFFD = 0xFFFD

# (charset, source, deviations {byte: code point, 0 for none}).
CODEPAGES = (
    ("armscii8", "glibc:ARMSCII-8", {}),
    ("ascii", "python:ascii", {}),
    ("cp1250", "python:cp1250", {}),
    ("cp1251", "python:cp1251", {}),
    ("cp1256", "python:cp1256", {}),
    ("cp1257", "python:cp1257", {}),
    ("cp850", "python:cp850", {}),
    ("cp852", "python:cp852", {}),
    ("cp866", "python:cp866", {0xFC: 0x207F, 0xFD: 0x00B2}),
    ("dec8", "glibc:DEC-MCS", {}),
    # ISO 8859-7 of 1987: the 2003 additions are undefined, and A1/A2 are the modifier letters.
    ("greek", "python:iso8859_7", {0xA1: 0x02BD, 0xA2: 0x02BC, 0xA4: 0, 0xA5: 0, 0xAA: 0}),
    ("hebrew", "python:iso8859_8", {}),
    ("hp8", "python:hp_roman8", {}),
    ("koi8r", "python:koi8_r", {}),
    ("koi8u", "python:koi8_u", {0x95: 0x2022}),
    # Windows-1252; its five undefined bytes stand for the C1 controls of the same number.
    ("latin1", "python:cp1252", {b: b for b in (0x81, 0x8D, 0x8F, 0x90, 0x9D)}),
    ("latin2", "python:iso8859_2", {}),
    ("latin5", "python:iso8859_9", {}),
    ("latin7", "python:iso8859_13", {}),
    ("macce", "python:mac_latin2", {}),
    ("macroman", "python:mac_roman", {}),
    # The Swedish ISO 646 variant whose 0x40 and 0x60 are '@' and '`'.
    ("swe7", "glibc:SEN_850200_B", {}),
    # TIS-620; the bytes it leaves undefined above 0x9F decode to U+FFFD.
    ("tis620", "python:tis_620",
     {b: U_FFFD for b in (0xA0, 0xDB, 0xDC, 0xDD, 0xDE, 0xFC, 0xFD, 0xFE, 0xFF)}),
)


class SourceError(Exception):
    pass


def from_python(codec):
    codes = []
    for byte in range(256):
        try:
            text = bytes([byte]).decode(codec)
        except UnicodeDecodeError:
            text = ""
        if len(text) > 1:
            raise SourceError(f"python:{codec} decodes byte {byte:02X} to {len(text)} characters")
        codes.append(ord(text) if text else 0)
    return codes


def from_glibc(charset):
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    libc.iconv_open.restype = ctypes.c_void_p
    libc.iconv_open.argtypes = (ctypes.c_char_p, ctypes.c_char_p)
    size_p = ctypes.POINTER(ctypes.c_size_t)
    char_pp = ctypes.POINTER(ctypes.c_char_p)
    libc.iconv.argtypes = (ctypes.c_void_p, char_pp, size_p, char_pp, size_p)
    libc.iconv.restype = ctypes.c_size_t
    libc.iconv_close.argtypes = (ctypes.c_void_p,)
    handle = libc.iconv_open(b"UTF-32LE", charset.encode())
    if handle is None or handle == ctypes.c_void_p(-1).value:
        raise SourceError(f"glibc iconv does not know {charset}")
    failed = ctypes.c_size_t(-1).value
    codes = []
    try:
        for byte in range(256):
            source = ctypes.create_string_buffer(bytes([byte]), 1)
            target = ctypes.create_string_buffer(16)
            in_p = ctypes.c_char_p(ctypes.addressof(source))
            in_left = ctypes.c_size_t(1)
            out_p = ctypes.c_char_p(ctypes.addressof(target))
            out_left = ctypes.c_size_t(len(target))
            libc.iconv(handle, None, None, None, None)
            result = libc.iconv(handle, ctypes.byref(in_p), ctypes.byref(in_left),
                                ctypes.byref(out_p), ctypes.byref(out_left))
            written = len(target) - out_left.value
            if result == failed or written == 0:
                codes.append(0)
            elif written == 4:
                codes.append(int.from_bytes(target.raw[:4], "little"))
            else:
                raise SourceError(f"glibc:{charset} decodes byte {byte:02X} to several characters")
    finally:
        libc.iconv_close(handle)
    return codes


def source_map(source):
    kind, _, name = source.partition(":")
    if kind == "python":
        codecs.lookup(name)
        return from_python(name)
    if kind == "glibc":
        return from_glibc(name)
    raise SourceError(f"unknown source {source}")


def generate():
    parts = [
        "# Byte-to-Unicode maps of the single-byte code pages that come from Debian packages\n"
        "# (Python 3's codecs, glibc's iconv), with the library's deviations from them.\n"
        "# Generated by charset/tools/gen_codepages.py; do not edit. The build checks that the\n"
        "# installed packages still give these maps (ctest -R charset_gen_check).\n"
        "#\n"
        "# Each map: \"charset NAME SOURCE\" and the deviations from the source (BYTE=CODE, 0000\n"
        "# for none), then 16 lines of 16 code points, byte 0x00 first; 0000 marks a byte that\n"
        "# has no character (byte 0x00 maps to 0000 as well).\n"]
    for name, source, deviations in CODEPAGES:
        codes = source_map(source)
        for byte, code in deviations.items():
            if codes[byte] == code:
                raise SourceError(f"{name}: {source} already maps {byte:02X} to {code:04X}")
            codes[byte] = code
        if codes[0] != 0:
            raise SourceError(f"{name}: byte 00 must map to U+0000")
        parts.append("\n" + format_codepage(name, source, codes, deviations))
    return "".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", required=True, type=pathlib.Path)
    parser.add_argument("--check", action="store_true",
                        help="compare with the file instead of writing it")
    args = parser.parse_args()
    try:
        text = generate()
    except (SourceError, LookupError) as error:
        print(f"gen_codepages: {error}", file=sys.stderr)
        return 2
    return write_or_check(args.output, text, args.check, "gen_codepages",
                          "the installed Python codecs and glibc iconv")


if __name__ == "__main__":
    sys.exit(main())
