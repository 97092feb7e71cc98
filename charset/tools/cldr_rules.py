"""Reading CLDR's collation files (ICU resource bundles) and their tailoring rules.

A file holds nested tables ("name{...}") of strings ("..." with \\u, \\U and \\\\ escapes);
collations{TYPE{Sequence{"..." "..."}}} holds a tailoring's rule strings, which join into one
rule text. The rules are parsed into reset groups of ICU's rule syntax (quotes, backslash
escapes, star lists with '-' ranges, '|' context and '/' extension).
"""

import pathlib
import unicodedata


class RuleError(Exception):
    pass


def _bundle_tokens(text, where):
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c in " \t\r\n\ufeff":
            i += 1
        elif text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif c in "{}":
            yield c
            i += 1
        elif c == '"':
            out = []
            i += 1
            while i < n and text[i] != '"':
                if text[i] == "\\":
                    kind = text[i + 1]
                    if kind == "u":
                        out.append(chr(int(text[i + 2:i + 6], 16)))
                        i += 6
                    elif kind == "U":
                        out.append(chr(int(text[i + 2:i + 10], 16)))
                        i += 10
                    else:
                        out.append(kind)
                        i += 2
                else:
                    out.append(text[i])
                    i += 1
            if i >= n:
                raise RuleError(f"{where}: unterminated string")
            yield ("string", "".join(out))
            i += 1
        else:
            j = i
            while j < n and text[j] not in " \t\r\n{}\"":
                j += 1
            yield ("name", text[i:j])
            i = j


def read_bundle(path):
    """The file's tables as nested dicts; a table of strings is a list of them."""
    tokens = list(_bundle_tokens(path.read_text(encoding="utf-8"), path))
    pos = 0

    def table():
        nonlocal pos
        items = {}
        strings = []
        while tokens[pos] != "}":
            token = tokens[pos]
            if token[0] == "string":
                strings.append(token[1])
                pos += 1
                continue
            if token[0] != "name" or tokens[pos + 1] != "{":
                raise RuleError(f"{path}: malformed table near {token}")
            pos += 2
            items[token[1]] = table()
        pos += 1
        return strings if strings and not items else items

    name = tokens[0]
    if name[0] != "name" or tokens[1] != "{":
        raise RuleError(f"{path}: no top table")
    pos = 2
    return table()


def collation_rules(folder, locale, kind):
    """The joined rule strings of a locale's collation kind ("standard" when the file names no
    default and kind is None)."""
    path = pathlib.Path(folder) / f"{locale}.txt"
    collations = read_bundle(path).get("collations", {})
    if kind is None:
        default = collations.get("default")
        kind = default[0] if default else "standard"
    entry = collations.get(kind)
    if not isinstance(entry, dict) or "Sequence" not in entry:
        raise RuleError(f"{path}: no collation '{kind}'")
    return "".join(entry["Sequence"])


def composed(text):
    """The text in canonical composition: CLDR writes some letters as a base and combining
    marks, and a tailoring of that sequence would leave the precomposed letter untailored.
    Texts holding a character that composition would replace on its own are kept as they
    are."""
    if any(unicodedata.normalize("NFC", ch) != ch for ch in text):
        return text
    return unicodedata.normalize("NFC", text)


RELATIONS = ("<<<<", "<<<", "<<", "<", "=")
SYNTAX = set("&<=|/[]'\\*")


class Relation:
    """One tailored item of a reset group: strength "<"..."<<<<" or "=", the code points of
    the context (before '|'), of the item and of its extension (after '/')."""

    def __init__(self, strength, chars, context=(), extension=()):
        self.strength, self.chars = strength, tuple(chars)
        self.context, self.extension = tuple(context), tuple(extension)

    def code_points(self):
        return self.context + self.chars + self.extension


class Group:
    """A reset: its options ("[before 1]", a logical position), its code points, and its
    relations. Top-level options of the text (before any reset) form groups without reset."""

    def __init__(self, options, reset):
        self.options, self.reset, self.relations = list(options), tuple(reset), []


class _RuleReader:
    def __init__(self, text, where):
        self.text, self.pos, self.where = text, 0, where

    def fail(self, message):
        raise RuleError(f"{self.where}: {message} at '{self.text[self.pos:self.pos + 20]}'")

    def skip_blanks(self):
        while self.pos < len(self.text) and self.text[self.pos].isspace():
            self.pos += 1

    def at_end(self):
        self.skip_blanks()
        return self.pos >= len(self.text)

    def peek(self, prefix):
        self.skip_blanks()
        return self.text.startswith(prefix, self.pos)

    def option(self):
        end = self.text.index("]", self.pos)
        option = self.text[self.pos:end + 1]
        self.pos = end + 1
        return option

    def relation_operator(self):
        self.skip_blanks()
        for op in RELATIONS:
            if self.text.startswith(op, self.pos):
                self.pos += len(op)
                star = self.text.startswith("*", self.pos)
                self.pos += star
                return op, star
        return None, False

    def characters(self, star=False):
        """A run of literal characters; in a star list a '-' between two stands for the range."""
        out = []
        ranged = []
        while True:
            self.skip_blanks()
            if self.pos >= len(self.text):
                break
            c = self.text[self.pos]
            if c == "'":
                end = self.pos + 1
                while True:
                    close = self.text.find("'", end)
                    if close < 0:
                        self.fail("unterminated quote")
                    if self.text.startswith("''", close) and close > self.pos + 1:
                        out.append(self.text[end:close] + "'")
                        end = close + 2
                        continue
                    break
                if close == self.pos + 1:
                    out.append("'")
                else:
                    out.append(self.text[end:close])
                self.pos = close + 1
            elif c == "\\":
                out.append(self.text[self.pos + 1])
                self.pos += 2
            elif star and c == "-" and out:
                ranged.append(len("".join(out)))
                self.pos += 1
            elif c in SYNTAX:
                break
            else:
                out.append(c)
                self.pos += 1
        joined = "".join(out)
        codes = [ord(ch) for ch in (joined if ranged else composed(joined))]
        for at in reversed(ranged):
            low, high = codes[at - 1], codes[at]
            if high < low:
                self.fail("descending range")
            codes[at - 1:at + 1] = list(range(low, high + 1))
        return codes


def parse_rules(text, where):
    """The rule text as a list of Group."""
    reader = _RuleReader(text, where)
    groups = []
    while not reader.at_end():
        if reader.peek("["):
            groups.append(Group([reader.option()], ()))
            continue
        if not reader.peek("&"):
            reader.fail("reset expected")
        reader.pos += 1
        options = []
        while reader.peek("["):
            options.append(reader.option())
        group = Group(options, reader.characters())
        if not group.reset and not options:
            reader.fail("empty reset")
        while True:
            op, star = reader.relation_operator()
            if op is None:
                break
            chars = reader.characters(star)
            if not chars:
                reader.fail("relation without characters")
            if star:
                group.relations.extend(Relation(op, [c]) for c in chars)
                continue
            context, extension = (), ()
            if reader.peek("|"):
                reader.pos += 1
                context, chars = chars, reader.characters()
            if reader.peek("/"):
                reader.pos += 1
                extension = reader.characters()
            group.relations.append(Relation(op, chars, context, extension))
        groups.append(group)
    return groups
