"""The Unicode Character Database as the charset generators read it, and the class rule of the
CT_ bits.

Class rule (it reproduces latin1's table): controls CT_CONTROL, and 0x09-0x0D also CT_SPACE;
the space CT_SPACE | CT_BLANK, every other space character punctuation; ASCII digits
CT_DIGIT | CT_HEX, A-F and a-f add CT_HEX; upper-case letters CT_UPPER, lower-case ones
CT_LOWER; letters without case, marks and digits of other scripts CT_UPPER | CT_LOWER (so that
they may stand in identifiers), unless they are superscript or subscript forms; everything else
(modifier letters, symbols, format characters, private use) CT_PUNCT.
"""

import pathlib

CT_UPPER, CT_LOWER, CT_DIGIT, CT_SPACE = 0x01, 0x02, 0x04, 0x08
CT_PUNCT, CT_CONTROL, CT_BLANK, CT_HEX = 0x10, 0x20, 0x40, 0x80


class Character:
    __slots__ = ("category", "decomposition", "upper", "lower", "combining_class", "title")

    def __init__(self, category, decomposition, upper, lower, combining_class=0, title=None):
        self.category, self.decomposition = category, decomposition
        self.upper, self.lower = upper, lower
        self.combining_class = combining_class
        self.title = title


def read_unicode_data(path):
    characters = {}
    first = None
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        fields = line.split(";")
        if len(fields) < 15:
            continue
        code = int(fields[0], 16)
        entry = Character(fields[2], fields[5], int(fields[12], 16) if fields[12] else None,
                          int(fields[13], 16) if fields[13] else None, int(fields[3]),
                          int(fields[14], 16) if fields[14].strip() else None)
        if fields[1].endswith(", First>"):
            first = code
            continue
        if fields[1].endswith(", Last>") and first is not None:
            for c in range(first, code + 1):
                characters[c] = entry
            first = None
            continue
        characters[code] = entry
    return characters


def character_classes(code, characters):
    if code == 0x20:
        return CT_SPACE | CT_BLANK
    if 0x09 <= code <= 0x0D:
        return CT_CONTROL | CT_SPACE
    if 0x30 <= code <= 0x39:
        return CT_DIGIT | CT_HEX
    entry = characters.get(code)
    category = entry.category if entry else "Cn"
    hex_letter = CT_HEX if 0x41 <= code <= 0x46 or 0x61 <= code <= 0x66 else 0
    if category == "Cc":
        return CT_CONTROL
    if category in ("Lu", "Lt"):
        return CT_UPPER | hex_letter
    if category == "Ll":
        return CT_LOWER | hex_letter
    if category in ("Lo", "Mn", "Mc", "Me", "Nd"):
        if entry.decomposition.startswith(("<super>", "<sub>")):
            return CT_PUNCT
        return CT_UPPER | CT_LOWER
    return CT_PUNCT
