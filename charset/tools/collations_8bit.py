"""The simple collations of the table-driven single-byte charsets and the orders they follow.

An order is a ranking of code points made by Perl's Unicode::Collate (with the tailoring of a
language from Unicode::Collate::Locale, or none for "root"): the case- and accent-insensitive
orders compare primary weights only, the case-sensitive ones all three levels with upper case
first (so that A < a < B). charset/tools/gen_collation_orders.py writes the orders; the build
turns them into each collation's byte weights (charset/tools/gen_8bit_tables.py).
"""

# name -> (Unicode::Collate::Locale locale or "root", level, upper case first)
ORDERS = {
    "root_ci": ("root", 1, False),
    "root_cs": ("root", 3, True),
    "da_ci": ("da", 1, False),
    "es_ci": ("es", 1, False),
    "et_cs": ("et", 3, True),
    "hr_ci": ("hr", 1, False),
    "hu_ci": ("hu", 1, False),
    "lt_ci": ("lt", 1, False),
    "pl_ci": ("pl", 1, False),
    "sv_ci": ("sv", 1, False),
    "tr_ci": ("tr", 1, False),
    "uk_ci": ("uk", 1, False),
}

# collation -> (charset, order). Perl has no Bulgarian tailoring, and Bulgarian needs none
# beyond the root order of Cyrillic; German (not phone book) is the root order too.
COLLATIONS = {
    "armscii8_general_ci": ("armscii8", "root_ci"),
    "ascii_general_ci": ("ascii", "root_ci"),
    "cp1250_general_ci": ("cp1250", "root_ci"),
    "cp1250_croatian_ci": ("cp1250", "hr_ci"),
    "cp1250_polish_ci": ("cp1250", "pl_ci"),
    "cp1251_general_ci": ("cp1251", "root_ci"),
    "cp1251_bulgarian_ci": ("cp1251", "root_ci"),
    "cp1251_ukrainian_ci": ("cp1251", "uk_ci"),
    "cp1251_general_cs": ("cp1251", "root_cs"),
    "cp1256_general_ci": ("cp1256", "root_ci"),
    "cp1257_general_ci": ("cp1257", "root_ci"),
    "cp1257_lithuanian_ci": ("cp1257", "lt_ci"),
    "cp850_general_ci": ("cp850", "root_ci"),
    "cp852_general_ci": ("cp852", "root_ci"),
    "cp866_general_ci": ("cp866", "root_ci"),
    "dec8_swedish_ci": ("dec8", "sv_ci"),
    "geostd8_general_ci": ("geostd8", "root_ci"),
    "greek_general_ci": ("greek", "root_ci"),
    "hebrew_general_ci": ("hebrew", "root_ci"),
    "hp8_english_ci": ("hp8", "root_ci"),
    "keybcs2_general_ci": ("keybcs2", "root_ci"),
    "koi8r_general_ci": ("koi8r", "root_ci"),
    "koi8u_general_ci": ("koi8u", "root_ci"),
    "latin1_swedish_ci": ("latin1", "sv_ci"),
    "latin1_german1_ci": ("latin1", "root_ci"),
    "latin1_danish_ci": ("latin1", "da_ci"),
    "latin1_general_ci": ("latin1", "root_ci"),
    "latin1_general_cs": ("latin1", "root_cs"),
    "latin1_spanish_ci": ("latin1", "es_ci"),
    "latin2_general_ci": ("latin2", "root_ci"),
    "latin2_hungarian_ci": ("latin2", "hu_ci"),
    "latin2_croatian_ci": ("latin2", "hr_ci"),
    "latin5_turkish_ci": ("latin5", "tr_ci"),
    "latin7_general_ci": ("latin7", "root_ci"),
    "latin7_estonian_cs": ("latin7", "et_cs"),
    "latin7_general_cs": ("latin7", "root_cs"),
    "macce_general_ci": ("macce", "root_ci"),
    "macroman_general_ci": ("macroman", "root_ci"),
    "swe7_swedish_ci": ("swe7", "sv_ci"),
}

# The charsets whose maps come from the reference data folder at build time, and the file of
# each. Their code points are not known when the orders are made, so the orders they use rank
# these blocks in full.
REFERENCE_CODEPAGES = {
    "keybcs2": "codepages/keybcs2-kamenicky.txt",
    "geostd8": "codepages/geostd8.txt",
}
REFERENCE_BLOCKS = (
    (0x0000, 0x024F),  # Latin
    (0x0370, 0x03FF),  # Greek
    (0x10A0, 0x10FF),  # Georgian
    (0x2000, 0x23FF),  # punctuation, super- and subscripts, currency, letterlike, arrows, maths
    (0x2500, 0x25FF),  # box drawing, blocks, shapes
)
