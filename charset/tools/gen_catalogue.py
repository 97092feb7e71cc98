#!/usr/bin/env python3
"""Writes the built-in charset catalogue from charset/data/catalogue.txt.

Usage:
  gen_catalogue.py --data charset/data/catalogue.txt \
      --ops-header charset/catalogue/charset_ops_tables.h \
      --exports-header charset/include/qn_charsets.h \
      --output-dir BUILD/charset/generated [--check]

Outputs (into the output directory, never into the source tree):
  catalogue_records.cc           the records, the two registry arrays, the exported records,
                                 default_charset_info and all_charsets;
  catalogue_operation_tables.cc  the placeholders of unbuilt operation tables and the list of
                                 every operation table.

A file is rewritten only when its content changes. With --check nothing is written; the exit
status is 1 when a file is missing or differs. The output depends on the inputs alone.
"""

import argparse
import pathlib
import re
import shlex
import sys

IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
LOWER_NAME = re.compile(r"^[a-z0-9_]+$")

STATE_BITS = {
    "primary": "CS_STATE_PRIMARY",
    "binary": "CS_STATE_BINARY",
    "complex": "CS_STATE_COMPLEX_SORT",
    "unicode": "CS_STATE_UNICODE",
    "case_sensitive": "CS_STATE_CASE_SENSITIVE",
    "internal": "CS_STATE_INTERNAL",
    "ascii_only": "CS_STATE_ASCII_ONLY",
    "not_ascii": "CS_STATE_NOT_ASCII",
    "supplementary": "CS_STATE_SUPPLEMENTARY",
    "lower_weights": "CS_STATE_LOWER_WEIGHTS",
}

# Data objects a record points at: field -> (C++ type of the object, whether it is an array).
DATA_FIELDS = {
    "collation_params": ("QN_COLLATION_PARAMS", False),
    "ctype_map": ("uint8_t", True),
    "lower_map": ("uint8_t", True),
    "upper_map": ("uint8_t", True),
    "collation_map": ("uint8_t", True),
    "uca_data": ("QN_UCA_DATA", False),
    "unicode_map": ("uint16_t", True),
    "unicode_reverse_index": ("QN_UNICODE_RANGE", True),
    "unicode_case_info": ("QN_CASE_PAGES", False),
}

# Numeric fields with their largest value.
NUMBER_FIELDS = {
    "sort_key_multiplier": 0xFFFFFFFF,
    "upcase_growth": 0xFF,
    "downcase_growth": 0xFF,
    "min_char_bytes": 0xFFFFFFFF,
    "max_char_bytes": 0xFFFFFFFF,
    "max_char_length_bytes": 0xFFFFFFFF,
    "min_sort_code": 0xFFFFFFFFFFFFFFFF,
    "max_sort_code": 0xFFFFFFFFFFFFFFFF,
    "pad_char_code": 0xFF,
    "backslash_escape_unsafe": 0xFF,
    "compare_levels": 0xFF,
}

TEXT_FIELDS = ("description", "rules_text")
TABLE_FIELDS = ("charset_ops", "collation_ops")
OTHER_FIELDS = ("pad_mode", "state")
RECORD_ONLY_FIELDS = ("export",)
FIELDS = set(DATA_FIELDS) | set(NUMBER_FIELDS) | set(TEXT_FIELDS) | set(TABLE_FIELDS) | set(
    OTHER_FIELDS)

DEFAULTS = {
    "sort_key_multiplier": 1,
    "upcase_growth": 1,
    "downcase_growth": 1,
    "max_char_length_bytes": 1,
    "min_sort_code": 0,
    "pad_char_code": 32,
    "backslash_escape_unsafe": 0,
    "compare_levels": 1,
    "pad_mode": "space",
}
REQUIRED = ("charset_ops", "collation_ops", "min_char_bytes", "max_char_bytes", "max_sort_code")

CHARSET_SLOTS = ("init",)
COLLATION_SLOTS = ("init", "uninit", "compare_nocase_cstr")

PLACEMENTS = ("list", "table", "none")

# CHARSET_INFO in declaration order, with the value of a field that a record leaves unset.
RECORD_LAYOUT = (
    ("id", "0"), ("primary_id", "0"), ("binary_id", "0"), ("state", "0"),
    ("charset_name", "nullptr"), ("name", "nullptr"), ("description", "nullptr"),
    ("rules_text", "nullptr"), ("collation_params", "nullptr"), ("ctype_map", "nullptr"),
    ("lower_map", "nullptr"), ("upper_map", "nullptr"), ("collation_map", "nullptr"),
    ("uca_data", "nullptr"), ("unicode_map", "nullptr"), ("unicode_reverse_index", "nullptr"),
    ("unicode_case_info", "nullptr"), ("lexer_state_map", "nullptr"),
    ("lexer_ident_map", "nullptr"), ("sort_key_multiplier", "0"), ("upcase_growth", "0"),
    ("downcase_growth", "0"), ("min_char_bytes", "0"), ("max_char_bytes", "0"),
    ("max_char_length_bytes", "0"), ("min_sort_code", "0"), ("max_sort_code", "0"),
    ("pad_char_code", "0"), ("backslash_escape_unsafe", "0"), ("compare_levels", "0"),
    ("charset_ops", "nullptr"), ("collation_ops", "nullptr"), ("pad_mode", "0"),
)


class DataError(Exception):
    pass


class Source:
    """Where a line came from, for error messages."""

    def __init__(self, path, line):
        self.path, self.line = path, line

    def fail(self, message):
        raise DataError(f"{self.path}:{self.line}: {message}")


class OpsTable:
    def __init__(self, kind, name, slots, is_mb_char, mbcharlen, placeholder):
        self.kind, self.name, self.slots = kind, name, slots
        self.is_mb_char, self.mbcharlen, self.placeholder = is_mb_char, mbcharlen, placeholder
        self.used = False


class Catalogue:
    def __init__(self):
        self.tables = {}      # name -> OpsTable, in file order
        self.profiles = {}    # name -> [(key, value, Source)]
        self.charsets = {}    # name -> (profiles, [(key, value, Source)])
        self.records = []     # dicts, in file order


def parse_fields(tokens, where, allow_record_only=False):
    fields = []
    for token in tokens:
        key, sep, value = token.partition("=")
        if not sep:
            where.fail(f"expected FIELD=VALUE, got '{token}'")
        if key not in FIELDS and not (allow_record_only and key in RECORD_ONLY_FIELDS):
            where.fail(f"unknown field '{key}'")
        if key in (k for k, _, _ in fields):
            where.fail(f"field '{key}' given twice")
        fields.append((key, value, where))
    return fields


def parse_slots(text, allowed, where):
    if text == "-":
        return set()
    slots = set(text.split(","))
    unknown = slots - set(allowed)
    if unknown:
        where.fail(f"unknown optional slot(s) {sorted(unknown)}")
    return slots


def parse_status(text, where):
    if text not in ("placeholder", "built"):
        where.fail(f"status must be 'placeholder' or 'built', got '{text}'")
    return text == "placeholder"


def parse_profiles(text, catalogue, where):
    if text == "-":
        return []
    names = text.split("+")
    for name in names:
        if name not in catalogue.profiles:
            where.fail(f"unknown profile '{name}'")
    return names


def parse(path):
    catalogue = Catalogue()
    order = ["charset-ops", "collation-ops", "profile", "charset", "record"]
    stage = 0
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        where = Source(path, number)
        try:
            tokens = shlex.split(raw, comments=True)
        except ValueError as error:
            where.fail(str(error))
        if not tokens:
            continue
        kind = tokens[0] if not tokens[0].isdigit() else "record"
        if kind not in order:
            where.fail(f"unknown line kind '{tokens[0]}'")
        if order.index(kind) < stage:
            where.fail(f"'{kind}' lines must come before '{order[stage]}' lines")
        stage = order.index(kind)

        if kind == "charset-ops":
            if len(tokens) != 6:
                where.fail("charset-ops NAME OPTIONAL IS_MB_CHAR MBCHARLEN STATUS")
            _, name, slots, is_mb_char, mbcharlen, status = tokens
            add_table(catalogue, where, OpsTable(
                "charset", name, parse_slots(slots, CHARSET_SLOTS, where),
                None if is_mb_char == "-" else is_mb_char, mbcharlen,
                parse_status(status, where)))
        elif kind == "collation-ops":
            if len(tokens) != 4:
                where.fail("collation-ops NAME OPTIONAL STATUS")
            _, name, slots, status = tokens
            add_table(catalogue, where, OpsTable(
                "collation", name, parse_slots(slots, COLLATION_SLOTS, where), None, None,
                parse_status(status, where)))
        elif kind == "profile":
            if len(tokens) < 2 or tokens[1] in catalogue.profiles:
                where.fail("profile needs a new name")
            catalogue.profiles[tokens[1]] = parse_fields(tokens[2:], where)
        elif kind == "charset":
            if len(tokens) < 3 or not LOWER_NAME.match(tokens[1]) or tokens[1] in catalogue.charsets:
                where.fail("charset needs a new lower-case name and its profiles")
            catalogue.charsets[tokens[1]] = (parse_profiles(tokens[2], catalogue, where),
                                             parse_fields(tokens[3:], where))
        else:
            if len(tokens) < 6:
                where.fail("ID NAME CHARSET STATE PROFILES PLACEMENT FIELD=VALUE...")
            ident, name, charset, state, profiles, placement = tokens[:6]
            if charset not in catalogue.charsets:
                where.fail(f"unknown charset '{charset}'")
            if placement not in PLACEMENTS:
                where.fail(f"placement must be one of {PLACEMENTS}")
            catalogue.records.append({
                "id": int(ident), "name": name, "charset": charset, "state": state,
                "profiles": parse_profiles(profiles, catalogue, where), "placement": placement,
                "fields": parse_fields(tokens[6:], where, allow_record_only=True),
                "where": where,
            })
    return catalogue


def add_table(catalogue, where, table):
    if not IDENT.match(table.name) or table.name in catalogue.tables:
        where.fail(f"operation table '{table.name}' must be a new identifier")
    for function in (table.is_mb_char, table.mbcharlen):
        if function is not None and not IDENT.match(function):
            where.fail(f"'{function}' is not a function name")
    catalogue.tables[table.name] = table


def apply_state(bits, text, where):
    if text in ("", "-"):
        return
    for token in text.split(","):
        remove = token.startswith("-")
        name = token[1:] if remove else token
        if name not in STATE_BITS:
            where.fail(f"unknown state bit '{name}'")
        if remove:
            bits.discard(name)
        else:
            bits.add(name)


def resolve(catalogue, record):
    """The record's fields after defaults, charset, profiles and its own line."""
    profiles, charset_fields = catalogue.charsets[record["charset"]]
    layers = [catalogue.profiles[p] for p in profiles] + [charset_fields]
    layers += [catalogue.profiles[p] for p in record["profiles"]] + [record["fields"]]
    values = dict(DEFAULTS)
    bits = set()
    for layer in layers:
        for key, value, where in layer:
            if key == "state":
                apply_state(bits, value, where)
            else:
                values[key] = (value, where)
    apply_state(bits, record["state"], record["where"])
    values["state"] = bits
    return values


def value_of(values, key):
    entry = values.get(key)
    return entry[0] if isinstance(entry, tuple) else entry


def where_of(values, key, record):
    entry = values.get(key)
    return entry[1] if isinstance(entry, tuple) else record["where"]


def c_string(text):
    out = []
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if char in '"\\':
            out.append("\\" + char)
        elif 0x20 <= byte < 0x7F:
            out.append(char)
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '"'


class Record:
    """One record, checked and converted to C++ initialisers."""

    def __init__(self, catalogue, raw, externs):
        self.raw = raw
        self.id, self.name, self.placement = raw["id"], raw["name"], raw["placement"]
        where = raw["where"]
        if not 1 <= self.id < 2048:
            where.fail(f"id {self.id} is outside 1..2047")
        if not LOWER_NAME.match(self.name):
            where.fail(f"collation name '{self.name}' must be lower case")
        values = resolve(catalogue, raw)
        for key in REQUIRED:
            if key not in values:
                where.fail(f"no value for '{key}'")
        self.export = value_of(values, "export")
        if self.export is not None and not IDENT.match(self.export):
            where.fail(f"export name '{self.export}' is not an identifier")
        self.init = []

        def put(field, expr):
            self.init.append((field, expr))

        put("id", str(self.id))
        put("state", " | ".join(["CS_STATE_BUILT_IN"] +
                                [STATE_BITS[b] for b in STATE_BITS if b in values["state"]]))
        self.state = set(values["state"])
        put("charset_name", c_string(raw["charset"]))
        put("name", c_string(self.name))
        for field in ("description", "rules_text"):
            text = value_of(values, field)
            if text is None or text == "-":
                continue
            if field == "rules_text" and text.startswith("@"):
                symbol = text[1:]
                if not IDENT.match(symbol):
                    where_of(values, field, raw).fail(f"'{symbol}' is not a symbol name")
                externs.add(("char", symbol, True))
                put(field, symbol)
            else:
                put(field, c_string(text))
        for field in ("collation_params", "ctype_map", "lower_map", "upper_map", "collation_map",
                      "uca_data", "unicode_map", "unicode_reverse_index", "unicode_case_info"):
            symbol = value_of(values, field)
            if symbol is None or symbol == "-":
                continue
            if not IDENT.match(symbol):
                where_of(values, field, raw).fail(f"'{symbol}' is not a symbol name")
            ctype, is_array = DATA_FIELDS[field]
            externs.add((ctype, symbol, is_array))
            put(field, symbol if is_array else "&" + symbol)
        self.numbers = {}
        for field, limit in NUMBER_FIELDS.items():
            text = value_of(values, field)
            try:
                number = int(str(text), 0)
            except ValueError:
                where_of(values, field, raw).fail(f"'{field}' needs a number, got '{text}'")
            if not 0 <= number <= limit:
                where_of(values, field, raw).fail(f"'{field}' = {text} is out of range")
            self.numbers[field] = number
        if self.numbers["min_char_bytes"] > self.numbers["max_char_bytes"]:
            where.fail("min_char_bytes exceeds max_char_bytes")
        for field in ("sort_key_multiplier", "upcase_growth", "downcase_growth", "min_char_bytes",
                      "max_char_bytes", "max_char_length_bytes"):
            put(field, str(self.numbers[field]))
        for field in ("min_sort_code", "max_sort_code"):
            put(field, "0x%X" % self.numbers[field])
        for field in ("pad_char_code", "backslash_escape_unsafe", "compare_levels"):
            put(field, str(self.numbers[field]))
        for field, kind in (("charset_ops", "charset"), ("collation_ops", "collation")):
            name = value_of(values, field)
            table = catalogue.tables.get(name)
            if table is None or table.kind != kind:
                where_of(values, field, raw).fail(f"'{name}' is no {kind} operation table")
            table.used = True
            put(field, "&" + name)
        pad = value_of(values, "pad_mode")
        if pad not in ("space", "nopad"):
            where_of(values, "pad_mode", raw).fail("pad_mode is 'space' or 'nopad'")
        put("pad_mode", "QN_PAD_SPACE" if pad == "space" else "QN_NO_PAD")

    def initialiser(self, indent):
        given = dict(self.init)
        unknown = set(given) - {field for field, _ in RECORD_LAYOUT}
        assert not unknown, unknown
        inner = ",\n".join(f"{indent}    .{field} = {given.get(field, unset)}"
                            for field, unset in RECORD_LAYOUT)
        return "{\n" + inner + ",\n" + indent + "}"


def declared_names(path, pattern):
    return re.findall(pattern, path.read_text(encoding="utf-8"))


def check_consistency(catalogue, records, ops_header, exports_header):
    seen_ids, seen_names, seen_exports = {}, {}, {}
    for record in records:
        where = record.raw["where"]
        for key, seen in ((record.id, seen_ids), (record.name, seen_names)):
            if key in seen:
                where.fail(f"'{key}' is used by line {seen[key].line} too")
            seen[key] = where
        if record.export is not None:
            if record.export in seen_exports:
                where.fail(f"export name '{record.export}' is used twice")
            seen_exports[record.export] = where
    declared = set(declared_names(ops_header, r"extern const QN_(?:CHARSET|COLLATION)_OPS (\w+);"))
    listed = set(catalogue.tables)
    if declared != listed:
        raise DataError(f"{ops_header} and the data disagree on the operation tables: "
                        f"only declared {sorted(declared - listed)}, "
                        f"only listed {sorted(listed - declared)}")
    unused = [t.name for t in catalogue.tables.values() if not t.used]
    if unused:
        raise DataError(f"operation tables no record uses: {unused}")
    exported = set(declared_names(exports_header, r"QN_EXPORT extern CHARSET_INFO (\w+);"))
    if exported != set(seen_exports):
        raise DataError(f"{exports_header} and the data disagree on the exported records: "
                        f"only declared {sorted(exported - set(seen_exports))}, "
                        f"only in the data {sorted(set(seen_exports) - exported)}")


BANNER = """// Generated by charset/tools/gen_catalogue.py from charset/data/catalogue.txt.
// Do not edit: change the data file (or the generator) and rebuild.
// clang-format off
"""


def extern_declarations(externs):
    lines = []
    for ctype, symbol, is_array in sorted(externs, key=lambda e: (e[0], e[1])):
        lines.append(f"extern const {ctype} {symbol}{'[]' if is_array else ''};")
    return "\n".join(lines)


def records_source(records, externs):
    exported = [r for r in records if r.export is not None]
    internal = [r for r in records if r.export is None and r.placement == "table"]
    listed = [r for r in records if r.placement == "list"]
    table = [r for r in records if r.placement == "table"]
    out = [BANNER, '#include <cstdint>\n\n#include "catalogue/builtin_collations.h"',
           '#include "catalogue/charset_ops_tables.h"\n#include "qn_charsets.h"\n']
    out.append("// Data of the records, defined with their character sets and collations.")
    out.append(extern_declarations(externs) + "\n")
    out.append('extern "C" {\n')
    for record in exported:
        out.append(f"CHARSET_INFO {record.export} = {record.initialiser('')};\n")
    out.append("CHARSET_INFO* default_charset_info = &qn_charset_latin1;\n")
    out.append("CHARSET_INFO* all_charsets[QN_ALL_CHARSETS_SIZE] = {};\n")
    out.append('}  // extern "C"\n')
    out.append("namespace {\n")
    for record in internal:
        out.append(f"CHARSET_INFO record_{record.name} = {record.initialiser('')};\n")
    out.append("}  // namespace\n")
    out.append(f"CHARSET_INFO qn_builtin_collation_list[{len(listed) + 1}] = {{")
    for record in listed:
        out.append(f"    {record.initialiser('    ')},")
    out.append("    {},  // the end: no name\n};\n")
    out.append(f"CHARSET_INFO* qn_builtin_collation_table[{len(table) + 1}] = {{")
    for record in table:
        out.append(f"    &{record.export or 'record_' + record.name},")
    out.append("    nullptr,\n};")
    return "\n".join(out) + "\n"


def operation_tables_source(catalogue):
    out = [BANNER, '#include "catalogue/charset_ops_tables.h"\n#include "catalogue/char_length.h"',
           '#include "catalogue/operation_tables.h"\n#include "catalogue/placeholder_ops.h"\n',
           "namespace {"]
    placeholders = [t for t in catalogue.tables.values() if t.placeholder]
    for table in placeholders:
        out.append(f'constexpr char k_{table.name}[] = "{table.name}";')
    out.append("}  // namespace\n")
    out.append("namespace placeholder = quarn::charset::placeholder;\n")
    for table in placeholders:
        if table.kind == "charset":
            args = ", ".join([
                "true" if "init" in table.slots else "false",
                table.is_mb_char or "nullptr", table.mbcharlen])
            out.append(f"constinit const QN_CHARSET_OPS {table.name} =\n"
                       f"    placeholder::charset_ops<k_{table.name}>({args});")
        else:
            args = ", ".join("true" if slot in table.slots else "false"
                             for slot in COLLATION_SLOTS)
            out.append(f"constinit const QN_COLLATION_OPS {table.name} =\n"
                       f"    placeholder::collation_ops<k_{table.name}>({args});")
    out.append("\nnamespace quarn::charset {\n")
    out.append("namespace {\nconstexpr Operation_table kOperationTables[] = {")
    for table in catalogue.tables.values():
        pointers = (f"&{table.name}, nullptr" if table.kind == "charset"
                    else f"nullptr, &{table.name}")
        out.append(f'    {{"{table.name}", {pointers}, '
                   f'{"true" if table.placeholder else "false"}}},')
    out.append("};\n}  // namespace\n")
    out.append("std::span<const Operation_table> operation_tables() { return kOperationTables; }\n")
    out.append("}  // namespace quarn::charset")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True, type=pathlib.Path)
    parser.add_argument("--ops-header", required=True, type=pathlib.Path)
    parser.add_argument("--exports-header", required=True, type=pathlib.Path)
    parser.add_argument("--output-dir", required=True, type=pathlib.Path)
    parser.add_argument("--check", action="store_true",
                        help="compare with the files on disk instead of writing them")
    args = parser.parse_args()
    try:
        catalogue = parse(args.data)
        externs = set()
        records = [Record(catalogue, raw, externs) for raw in catalogue.records]
        check_consistency(catalogue, records, args.ops_header, args.exports_header)
    except DataError as error:
        print(f"gen_catalogue: {error}", file=sys.stderr)
        return 2
    outputs = {
        "catalogue_records.cc": records_source(records, externs),
        "catalogue_operation_tables.cc": operation_tables_source(catalogue),
    }
    stale = []
    for name, text in outputs.items():
        path = args.output_dir / name
        current = path.read_text(encoding="utf-8") if path.exists() else None
        if current == text:
            continue
        stale.append(name)
        if not args.check:
            args.output_dir.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
    if args.check and stale:
        print(f"gen_catalogue: out of date: {', '.join(stale)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
