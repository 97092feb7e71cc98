"""Reading and writing the code-to-Unicode maps of the East-Asian multibyte charsets
(charset/data/cjk/*.txt, written by charset/tools/gen_cjk_mappings.py).

A file holds one charset. Its lines ("#" starts a comment):

  charset NAME
  source SOURCE            where the map comes from ("python:CODEC", "glibc:CHARSET")
  base NAME                (optional) the map starts as the map of that charset's file
  codes RANGES RANGES...   a code space: for each byte of its codes the values it may take
                           ("A1-F9 40-7E,A1-FE" for two-byte codes, "8F A1-FE A1-FE" for
                           three-byte ones); the spaces of one file differ in length
  deviation CODE CP [+N]   a code that the map gives another code point than its source does
                           ("-" for none); with +N so do the next N codes of the space, with the
                           code points that follow. The map lines already hold these values.
  encode CP CODE           the code that CP encodes to where several codes decode to it and it
                           is not the lowest of them (codes of fewer bytes are lower)
  CODE TOKEN...            a map line: CODE (hex, all its bytes) is the first code it covers,
                           and each token covers the next codes of CODE's space in order:
                             HHHH  the code point (hex) of the next code;
                             +N    the next N codes map to the code points that follow the
                                   last one;
                             -N    the next N codes are skipped: no character, or in a file
                                   with a base, the base's character.
                           Map lines follow the order of the codes and do not overlap.

A charset's map is its base's map (the base's own base first), then its own map lines; its
deviation and encode lines are its own.
"""

import pathlib

FORMAT_HELP = """\
# "codes" lists the byte values of each byte of a code space. "deviation CODE CP [+N]": where
# the map differs from its source (the map lines hold the result). "encode CP CODE": a code
# point with several codes that encodes to another than the lowest. Map lines "CODE TOKEN...":
# CODE is the line's first code and each token covers the next codes of its space in order:
# "HHHH" a code point, "+N" N codes with the code points that follow the last one, "-N" N
# codes skipped (no character, or the base charset's character)."""

TOKENS_PER_LINE = 16


class FormatError(Exception):
    pass


class CodeSpace:
    """The codes whose i-th byte (the first is the highest) lies in byte_sets[i]; a code's
    position is its rank in increasing order."""

    def __init__(self, byte_sets):
        self.byte_sets = [sorted(set(values)) for values in byte_sets]
        self.length = len(self.byte_sets)
        self._position = [{value: i for i, value in enumerate(values)}
                          for values in self.byte_sets]
        self.size = 1
        for values in self.byte_sets:
            self.size *= len(values)

    def code(self, index):
        """The code at position index."""
        code = 0
        shift = 0
        for values in reversed(self.byte_sets):
            index, digit = divmod(index, len(values))
            code |= values[digit] << shift
            shift += 8
        return code

    def __contains__(self, code):
        if code >> (8 * self.length) != 0:
            return False
        return all(((code >> (8 * (self.length - 1 - i))) & 0xFF) in self._position[i]
                   for i in range(self.length))

    def index(self, code):
        """The position of code, or None when it is no code of the space."""
        if code >> (8 * self.length) != 0:
            return None
        index = 0
        for i, values in enumerate(self.byte_sets):
            position = self._position[i].get((code >> (8 * (self.length - 1 - i))) & 0xFF)
            if position is None:
                return None
            index = index * len(values) + position
        return index

    def text(self):
        return " ".join(format_ranges(values) for values in self.byte_sets)

    def row(self, code):
        """Where map lines break: at each change of all bytes but the last (of all but the last
        two in four-byte codes)."""
        return code >> (16 if self.length == 4 else 8)

    def format(self, code):
        return f"{code:0{2 * self.length}X}"


def parse_ranges(text):
    """The byte values of "A1-F9,FE" (hex)."""
    values = []
    for part in text.split(","):
        first, _, last = part.partition("-")
        low, high = int(first, 16), int(last or first, 16)
        if not 0 <= low <= high <= 0xFF:
            raise ValueError(f"byte range {part}")
        values.extend(range(low, high + 1))
    return values


def format_ranges(values):
    parts = []
    values = sorted(values)
    start = 0
    for i in range(1, len(values) + 1):
        if i < len(values) and values[i] == values[i - 1] + 1:
            continue
        low, high = values[start], values[i - 1]
        parts.append(f"{low:02X}" if low == high else f"{low:02X}-{high:02X}")
        start = i
    return ",".join(parts)


class Mapping:
    """One file: a charset's sources, base, code spaces, deviations, encode choices and own map
    {code: code point}."""

    def __init__(self, name):
        self.name = name
        self.sources = []
        self.base = None
        self.spaces = []
        self.notes = []  # comment lines written above the deviations
        self.deviations = []  # (code, code point or None, count of following codes)
        self.encode = {}  # code point -> code
        self.map = {}

    def space_of(self, code):
        """The code space that holds code, or None."""
        length = max(2, (code.bit_length() + 7) // 8)
        for space in self.spaces:
            if space.length == length:
                return space if code in space else None
        return None


def _map_lines(space, entries):
    """The map lines of one space; entries: [(code, code point)] in code order."""
    lines = []
    tokens = []
    row = cursor = None
    follows = False  # whether the code before the cursor has a code point on this line
    last_point = None
    for code, point in entries:
        index = space.index(code)
        if tokens and (space.row(code) != row or len(tokens) > TOKENS_PER_LINE):
            lines.append(" ".join(tokens))
            tokens = []
        if not tokens:
            tokens = [space.format(code)]
            row, cursor, follows = space.row(code), index, False
        if index > cursor:
            tokens.append(f"-{index - cursor}")
            follows = False
        if follows and point == last_point + 1:
            if tokens[-1].startswith("+"):
                tokens[-1] = f"+{int(tokens[-1][1:]) + 1}"
            else:
                tokens.append("+1")
        else:
            tokens.append(f"{point:04X}")
        cursor, follows, last_point = index + 1, True, point
    if tokens:
        lines.append(" ".join(tokens))
    return lines


def format_mapping(mapping, header):
    """The text of a file; header: its opening comment lines (without "# ")."""
    out = [f"# {line}".rstrip() for line in header]
    out.append(FORMAT_HELP)
    out.append("")
    out.append(f"charset {mapping.name}")
    out.extend(f"source {source}" for source in mapping.sources)
    if mapping.base:
        out.append(f"base {mapping.base}")
    out.extend(f"codes {space.text()}" for space in mapping.spaces)
    if mapping.notes or mapping.deviations or mapping.encode:
        out.append("")
    out.extend(f"# {note}".rstrip() for note in mapping.notes)
    for code, point, count in mapping.deviations:
        line = f"deviation {mapping.space_of(code).format(code)} "
        line += "-" if point is None else f"{point:04X}"
        out.append(line + (f" +{count}" if count else ""))
    for point, code in sorted(mapping.encode.items()):
        out.append(f"encode {point:04X} {mapping.space_of(code).format(code)}")
    for space in mapping.spaces:
        entries = sorted((code, point) for code, point in mapping.map.items()
                         if mapping.space_of(code) is space)
        if entries:
            out.append("")
            out.extend(_map_lines(space, entries))
    return "\n".join(out) + "\n"


def _parse_code(text, mapping, where):
    try:
        code = int(text, 16)
    except ValueError:
        raise FormatError(f"{where}: {text} is no hex code") from None
    space = mapping.space_of(code)
    if space is None or len(text) != 2 * space.length:
        raise FormatError(f"{where}: {text} is no code of the charset's code spaces")
    return code, space


def _parse_point(text, where):
    try:
        point = int(text, 16)
    except ValueError:
        raise FormatError(f"{where}: {text} is no hex code point") from None
    if not 0 < point <= 0x10FFFF:
        raise FormatError(f"{where}: code point {text} out of range")
    return point


def _parse_map_line(fields, mapping, ends, where):
    code, space = _parse_code(fields[0], mapping, where)
    cursor = space.index(code)
    if cursor < ends.get(space.length, 0):
        raise FormatError(f"{where}: the line overlaps the one before or is out of order")
    last = None
    for token in fields[1:]:
        if token[0] in "+-":
            try:
                count = int(token[1:])
            except ValueError:
                raise FormatError(f"{where}: bad token {token}") from None
            if count <= 0:
                raise FormatError(f"{where}: bad token {token}")
        else:
            count = 1
        if cursor + count > space.size:
            raise FormatError(f"{where}: the line runs past the end of its code space")
        if token[0] == "-":
            last = None
        elif token[0] == "+":
            if last is None:
                raise FormatError(f"{where}: {token} follows no code point")
            for i in range(count):
                last += 1
                mapping.map[space.code(cursor + i)] = last
        else:
            last = _parse_point(token, where)
            mapping.map[space.code(cursor)] = last
        cursor += count
    ends[space.length] = cursor


def read_mapping(path):
    """The Mapping of one file (its own map, without its base's)."""
    mapping = None
    ends = {}
    lines = pathlib.Path(path).read_text(encoding="utf-8").splitlines()
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        fields = line.split("#", 1)[0].split()
        if not fields:
            continue
        keyword = fields[0]
        if mapping is None:
            if keyword != "charset" or len(fields) != 2:
                raise FormatError(f"{where}: a file starts with 'charset NAME'")
            mapping = Mapping(fields[1])
        elif keyword == "source" and len(fields) == 2:
            mapping.sources.append(fields[1])
        elif keyword == "base" and len(fields) == 2 and mapping.base is None:
            mapping.base = fields[1]
        elif keyword == "codes" and len(fields) >= 2:
            try:
                space = CodeSpace([parse_ranges(f) for f in fields[1:]])
            except ValueError as error:
                raise FormatError(f"{where}: {error}") from None
            if any(other.length == space.length for other in mapping.spaces):
                raise FormatError(f"{where}: two code spaces of {space.length} bytes")
            mapping.spaces.append(space)
        elif keyword == "deviation" and len(fields) in (3, 4):
            code, _ = _parse_code(fields[1], mapping, where)
            point = None if fields[2] == "-" else _parse_point(fields[2], where)
            count = int(fields[3][1:]) if len(fields) == 4 and fields[3][0] == "+" else 0
            mapping.deviations.append((code, point, count))
        elif keyword == "encode" and len(fields) == 3:
            mapping.encode[_parse_point(fields[1], where)] = _parse_code(fields[2], mapping,
                                                                         where)[0]
        elif all(c in "0123456789ABCDEF" for c in keyword):
            _parse_map_line(fields, mapping, ends, where)
        else:
            raise FormatError(f"{where}: unexpected line")
    if mapping is None:
        raise FormatError(f"{path}: empty")
    return mapping


def full_map(name, directory, cache=None):
    """(whole map {code: code point} with the bases', Mapping of its own file) of a charset,
    from the files of directory; checks that every deviation holds."""
    cache = {} if cache is None else cache
    if name in cache:
        return cache[name]
    mapping = read_mapping(pathlib.Path(directory) / f"{name}.txt")
    if mapping.name != name:
        raise FormatError(f"{name}.txt holds charset {mapping.name}")
    result = dict(full_map(mapping.base, directory, cache)[0]) if mapping.base else {}
    for code in result:
        if mapping.space_of(code) is None:
            raise FormatError(f"{name}: code {code:X} of base {mapping.base} is outside its codes")
    result.update(mapping.map)
    for code, point, count in mapping.deviations:
        space = mapping.space_of(code)
        start = space.index(code)
        for i in range(count + 1):
            want = None if point is None else point + i
            if result.get(space.code(start + i)) != want:
                raise FormatError(f"{name}: the map does not hold deviation {space.format(code)}")
    cache[name] = (result, mapping)
    return cache[name]
