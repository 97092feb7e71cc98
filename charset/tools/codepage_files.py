"""Reading and writing the byte-to-Unicode maps of single-byte code pages.

Two formats:
  - the maps that charset/tools/gen_codepages.py writes (charset/data/codepages_8bit.txt): a
    line "charset NAME SOURCE [BYTE=CODE...]" (the deviations from the source, in hex), then 16
    lines of 16 code points in hex, byte 0x00 first; 0000 marks a byte with no character;
  - the tables of the reference data folder (codepages/*.txt): one line per byte,
    "0xBB<TAB>U+XXXX", or "0xBB<TAB>-" for a byte with no character.
"""

import pathlib


class FormatError(Exception):
    pass


def read_codepages(path):
    """NAME -> (source, [256 code points]) from a codepages_8bit.txt file."""
    maps = {}
    name = None
    rows = []
    lines = pathlib.Path(path).read_text(encoding="utf-8").splitlines()
    for number, line in enumerate(lines, 1):
        text = line.split("#", 1)[0].strip()
        if not text:
            continue
        fields = text.split()
        if fields[0] == "charset":
            if name is not None:
                raise FormatError(f"{path}:{number}: map of {name} is incomplete")
            if len(fields) < 3 or fields[1] in maps:
                raise FormatError(f"{path}:{number}: 'charset NAME SOURCE' with a new name")
            name, source, rows = fields[1], fields[2], []
            continue
        if name is None or len(fields) != 16:
            raise FormatError(f"{path}:{number}: expected 16 code points of a charset")
        try:
            rows.extend(int(field, 16) for field in fields)
        except ValueError as error:
            raise FormatError(f"{path}:{number}: {error}") from None
        if len(rows) == 256:
            maps[name] = (source, rows)
            name = None
    if name is not None:
        raise FormatError(f"{path}: map of {name} is incomplete")
    return maps


def format_codepage(name, source, codes, deviations):
    """The text of one map; deviations: {byte: code point}."""
    head = ["charset", name, source] + [f"{b:02X}={c:04X}" for b, c in sorted(deviations.items())]
    lines = [" ".join(head)]
    for row in range(16):
        lines.append(" ".join(f"{codes[row * 16 + i]:04X}" for i in range(16)))
    return "\n".join(lines) + "\n"


def read_reference_codepage(path):
    """[256 code points] from a table of the reference data folder (0 where none)."""
    codes = [None] * 256
    lines = pathlib.Path(path).read_text(encoding="utf-8").splitlines()
    for number, line in enumerate(lines, 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split()
        try:
            byte = int(fields[0], 16)
            code = 0 if fields[1] == "-" else int(fields[1].removeprefix("U+"), 16)
        except (IndexError, ValueError):
            raise FormatError(f"{path}:{number}: expected '0xBB<TAB>U+XXXX' or '0xBB<TAB>-'")
        if not 0 <= byte <= 255 or codes[byte] is not None or not 0 <= code <= 0xFFFF:
            raise FormatError(f"{path}:{number}: byte or code point out of range, or repeated")
        codes[byte] = code
    missing = [f"0x{b:02X}" for b in range(256) if codes[b] is None]
    if missing:
        raise FormatError(f"{path}: no line for byte(s) {', '.join(missing)}")
    return codes
