#!/usr/bin/env python3
"""Writes the tailoring rule texts of the built-in language collations.

Usage:
  gen_tailoring_texts.py --texts charset/data/tailoring_texts.txt --reference-dir DATA
                         --output BUILD/charset/generated/tailoring_texts.cc

Runs at build time over DATA (the folder that the CMake option QUARN_REFERENCE_DATA_DIR names).
Each text of the texts file is either written there by hand or converted from a collation of
cldr/coll/LOCALE.txt into the rule syntax of charset/uca/coll_rules_parser.cc:
  - "[import LOCALE-u-co-KIND]" is replaced by that collation's rules;
  - a reset at "[last regular]" starts a Han list, which is left out with its relations (the
    Han tables order those characters);
  - other options before a reset must be listed by a "drop" line of the text and are left out
    (their effect, where a record has it, comes from the record's parameters);
  - star lists, with their ranges, become one relation per code point; quotes and escapes
    are resolved; the characters of each item are put in canonical composition (CLDR writes
    "n" and U+0303 for "ñ");
  - a reset group that an "omit" line of the text names is left out;
  - for 4.0.0 texts, a relation with a code point above U+FFFF is left out, and so is a reset
    group whose reset has one (the 4.0.0 weights end at U+FFFF);
  - the text is written with \\u escapes, each followed by a blank, for the code points above
    U+FFFF, the blanks, the controls and DEL and the characters & < = / | [ ] \\ ', and in
    UTF-8 otherwise.
The output defines one char array per text, and lists in comments what was left out.
"""

import argparse
import pathlib
import shlex
import sys
import unicodedata

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from cldr_rules import Group, RuleError, collation_rules, parse_rules  # noqa: E402
from generated_output import write_or_check  # noqa: E402

CLDR_FOLDER = "cldr/coll"
VERSIONS = ("4.0.0", "9.0.0")
RESET_OPTIONS = {f"[before {n}]" for n in (1, 2, 3)} | {
    f"[{end} {kind}]" for end in ("first", "last")
    for kind in ("non-ignorable", "primary ignorable", "secondary ignorable",
                 "tertiary ignorable", "trailing", "variable")}
HAN_LIST = "[last regular]"
ESCAPED = set("&<=/|[]\\'")


class Text:
    def __init__(self, name, version, source, where):
        self.name, self.version, self.source, self.where = name, version, source, where
        self.drop, self.hand, self.omit = set(), [], set()


def read_texts(path):
    texts = []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        where = f"{path}:{number}"
        words = shlex.split(line, comments=True)
        if not words:
            continue
        if words[0] == "text" and len(words) == 4:
            if words[2] not in VERSIONS:
                raise RuleError(f"{where}: unknown version '{words[2]}'")
            texts.append(Text(words[1], words[2], words[3], where))
        elif words[0] in ("drop", "hand") and len(words) == 2 and texts:
            if words[0] == "drop":
                texts[-1].drop.add(words[1])
            else:
                texts[-1].hand.append(words[1])
        elif words[0] == "omit" and len(words) == 2 and texts:
            try:
                texts[-1].omit.add(tuple(int(code[2:], 16) for code in words[1].split(",")
                                         if code.startswith("U+")))
            except ValueError:
                raise RuleError(f"{where}: malformed code points '{words[1]}'") from None
        else:
            raise RuleError(f"{where}: malformed line")
    names = [t.name for t in texts]
    if len(set(names)) != len(names):
        raise RuleError(f"{path}: a text name is used twice")
    return texts


def source_groups(folder, source, where):
    """The groups of a source "LOCALE" or "LOCALE:KIND", imports resolved."""
    locale, _, kind = source.partition(":")
    groups = []
    for group in parse_rules(collation_rules(folder, locale, kind or None), f"{locale}.txt"):
        if not group.reset and group.options[0].startswith("[import "):
            name = group.options[0][len("[import "):-1]
            imported, _, imported_kind = name.partition("-u-co-")
            groups.extend(source_groups(folder, imported.replace("-", "_") +
                                        (":" + imported_kind if imported_kind else ""), where))
        else:
            groups.append(group)
    return groups


def written(code):
    if code > 0xFFFF or code < 0x21 or code == 0x7F or chr(code) in ESCAPED:
        return f"\\u{code:04X} "
    return chr(code)


def group_text(group):
    out = ["&", "".join(group.options), "".join(written(c) for c in group.reset)]
    for rel in group.relations:
        out.append(rel.strength)
        if rel.context:
            out.append("".join(written(c) for c in rel.context) + "|")
        out.append("".join(written(c) for c in rel.chars))
        if rel.extension:
            out.append("/" + "".join(written(c) for c in rel.extension))
    return "".join(out).rstrip()


def plain(codes):
    return "".join(f"U+{c:04X}" if c < 0x21 or c == 0x7F or unicodedata.combining(chr(c))
                   else chr(c) for c in codes)


def convert(text, folder):
    """The lines of the text and the notes on what was left out."""
    if text.source == "-":
        return text.hand, []
    lines, notes = [], []
    used_drops, used_omits = set(), set()
    for group in source_groups(folder, text.source, text.where):
        if not group.reset and not group.relations and len(group.options) == 1 and \
                group.options[0] not in RESET_OPTIONS and group.options[0] != HAN_LIST:
            option = group.options[0]
            if option not in text.drop:
                raise RuleError(f"{text.where}: {text.source} has the option {option}, "
                                "which no drop line of the text lists")
            used_drops.add(option)
            continue
        if HAN_LIST in group.options:
            notes.append(f"Han list of {len(group.relations)} relations left out")
            continue
        if group.reset in text.omit:
            used_omits.add(group.reset)
            notes.append(f"reset {plain(group.reset)} left out with its relations (omit line)")
            continue
        unknown = [o for o in group.options if o not in RESET_OPTIONS]
        if unknown:
            raise RuleError(f"{text.where}: unknown reset option {unknown[0]}")
        if text.version == "4.0.0":
            if any(c > 0xFFFF for c in group.reset):
                notes.append(f"reset {plain(group.reset)} left out (above U+FFFF)")
                continue
            kept = Group(group.options, group.reset)
            for rel in group.relations:
                if any(c > 0xFFFF for c in rel.code_points()):
                    notes.append(f"relation {rel.strength}{plain(rel.chars)} of reset "
                                 f"{plain(group.reset)} left out (above U+FFFF)")
                else:
                    kept.relations.append(rel)
            group = kept
        lines.append(group_text(group))
    unused = text.drop - used_drops
    if unused:
        raise RuleError(f"{text.where}: the source has no option {sorted(unused)[0]}")
    if text.omit - used_omits:
        raise RuleError(f"{text.where}: the source has no reset {sorted(text.omit - used_omits)[0]}")
    notes.extend(f"option {o} left out" for o in sorted(used_drops))
    lines.extend(text.hand)
    return lines, notes


def c_literal(line):
    escapes = {"\\": "\\\\", '"': '\\"', "\n": "\\n"}
    return '"' + "".join(escapes.get(ch, ch) for ch in line) + '"'


def source_text(texts, folder):
    out = ["// Generated by charset/tools/gen_tailoring_texts.py from",
           "// charset/data/tailoring_texts.txt and the CLDR collation files. Do not edit.",
           "// clang-format off", ""]
    for text in texts:
        lines, notes = convert(text, folder)
        origin = "written by hand" if text.source == "-" else f"from CLDR {text.source}"
        out.append(f"// {text.name}: UCA {text.version}, {origin}.")
        out.extend(f"//   {note}" for note in notes)
        body = [c_literal(line + "\n") for line in lines] or ['""']
        out.append(f"extern const char {text.name}[] =")
        out.extend(f"    {b}" for b in body[:-1])
        out.append(f"    {body[-1]};")
        out.append("")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--texts", required=True, type=pathlib.Path)
    parser.add_argument("--reference-dir", required=True, type=pathlib.Path)
    parser.add_argument("--output", required=True, type=pathlib.Path)
    args = parser.parse_args()
    try:
        text = source_text(read_texts(args.texts), args.reference_dir / CLDR_FOLDER)
    except (RuleError, OSError) as error:
        print(f"gen_tailoring_texts: {error}", file=sys.stderr)
        return 1
    return write_or_check(args.output, text, False, "gen_tailoring_texts", args.texts)


if __name__ == "__main__":
    sys.exit(main())
