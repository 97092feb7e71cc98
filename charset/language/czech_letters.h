// The letter order that the two Czech collations (latin2_czech_cs and cp1250_czech_cs) are
// built from, with each letter's bytes in both charsets.
//
// The alphabet's base letters are those of Czech (c, č, ch, ř, š and ž are letters of their
// own) and ł; every other accented letter is its base letter with an accent. kLetters lists
// the letters in their accent order, each in both cases; the row without bytes stands for the
// contraction ch (in its spellings ch, Ch and CH). The bytes c and C begin a contraction in both
// collations: they are weighed through each collation's contraction rows.
#ifndef CHARSET_LANGUAGE_CZECH_LETTERS_H_
#define CHARSET_LANGUAGE_CZECH_LETTERS_H_

#include <cstdint>

namespace quarn::charset::czech {

// clang-format off
enum class Base : uint8_t {
  a, b, c, c_caron, d, e, f, g, h, ch, i, j, k, l, l_stroke, m,
  n, o, p, q, r, r_caron, s, s_caron, t, u, v, w, x, y, z, z_caron,
};
// clang-format on
inline constexpr int kBaseCount = static_cast<int>(Base::z_caron) + 1;

struct Letter {
  Base base;
  uint8_t latin2_lower;
  uint8_t latin2_upper;
  uint8_t cp1250_lower;
  uint8_t cp1250_upper;

  constexpr bool is_contraction() const { return latin2_lower == 0; }
};

// clang-format off
inline constexpr Letter kLetters[] = {
    {Base::a, 'a', 'A', 'a', 'A'},
    {Base::a, 0xE1, 0xC1, 0xE1, 0xC1},  // á Á
    {Base::a, 0xE2, 0xC2, 0xE2, 0xC2},  // â Â
    {Base::a, 0xE4, 0xC4, 0xE4, 0xC4},  // ä Ä
    {Base::a, 0xE3, 0xC3, 0xE3, 0xC3},  // ă Ă
    {Base::a, 0xB1, 0xA1, 0xB9, 0xA5},  // ą Ą
    {Base::b, 'b', 'B', 'b', 'B'},
    {Base::c, 'c', 'C', 'c', 'C'},
    {Base::c_caron, 0xE8, 0xC8, 0xE8, 0xC8},  // č Č
    {Base::c, 0xE6, 0xC6, 0xE6, 0xC6},  // ć Ć
    {Base::c, 0xE7, 0xC7, 0xE7, 0xC7},  // ç Ç
    {Base::d, 'd', 'D', 'd', 'D'},
    {Base::d, 0xEF, 0xCF, 0xEF, 0xCF},  // ď Ď
    {Base::d, 0xF0, 0xD0, 0xF0, 0xD0},  // đ Đ
    {Base::e, 'e', 'E', 'e', 'E'},
    {Base::e, 0xE9, 0xC9, 0xE9, 0xC9},  // é É
    {Base::e, 0xEC, 0xCC, 0xEC, 0xCC},  // ě Ě
    {Base::e, 0xEB, 0xCB, 0xEB, 0xCB},  // ë Ë
    {Base::e, 0xEA, 0xCA, 0xEA, 0xCA},  // ę Ę
    {Base::f, 'f', 'F', 'f', 'F'},
    {Base::g, 'g', 'G', 'g', 'G'},
    {Base::h, 'h', 'H', 'h', 'H'},
    {Base::ch, 0, 0, 0, 0},             // ch Ch CH
    {Base::i, 'i', 'I', 'i', 'I'},
    {Base::i, 0xED, 0xCD, 0xED, 0xCD},  // í Í
    {Base::i, 0xEE, 0xCE, 0xEE, 0xCE},  // î Î
    {Base::j, 'j', 'J', 'j', 'J'},
    {Base::k, 'k', 'K', 'k', 'K'},
    {Base::l, 'l', 'L', 'l', 'L'},
    {Base::l, 0xE5, 0xC5, 0xE5, 0xC5},  // ĺ Ĺ
    {Base::l, 0xB5, 0xA5, 0xBE, 0xBC},  // ľ Ľ
    {Base::l_stroke, 0xB3, 0xA3, 0xB3, 0xA3},  // ł Ł
    {Base::m, 'm', 'M', 'm', 'M'},
    {Base::n, 'n', 'N', 'n', 'N'},
    {Base::n, 0xF2, 0xD2, 0xF2, 0xD2},  // ň Ň
    {Base::n, 0xF1, 0xD1, 0xF1, 0xD1},  // ń Ń
    {Base::o, 'o', 'O', 'o', 'O'},
    {Base::o, 0xF3, 0xD3, 0xF3, 0xD3},  // ó Ó
    {Base::o, 0xF4, 0xD4, 0xF4, 0xD4},  // ô Ô
    {Base::o, 0xF6, 0xD6, 0xF6, 0xD6},  // ö Ö
    {Base::o, 0xF5, 0xD5, 0xF5, 0xD5},  // ő Ő
    {Base::p, 'p', 'P', 'p', 'P'},
    {Base::q, 'q', 'Q', 'q', 'Q'},
    {Base::r, 'r', 'R', 'r', 'R'},
    {Base::r_caron, 0xF8, 0xD8, 0xF8, 0xD8},  // ř Ř
    {Base::r, 0xE0, 0xC0, 0xE0, 0xC0},  // ŕ Ŕ
    {Base::s, 's', 'S', 's', 'S'},
    {Base::s_caron, 0xB9, 0xA9, 0x9A, 0x8A},  // š Š
    {Base::s, 0xB6, 0xA6, 0x9C, 0x8C},  // ś Ś
    {Base::s, 0xBA, 0xAA, 0xBA, 0xAA},  // ş Ş
    {Base::t, 't', 'T', 't', 'T'},
    {Base::t, 0xBB, 0xAB, 0x9D, 0x8D},  // ť Ť
    {Base::t, 0xFE, 0xDE, 0xFE, 0xDE},  // ţ Ţ
    {Base::u, 'u', 'U', 'u', 'U'},
    {Base::u, 0xFA, 0xDA, 0xFA, 0xDA},  // ú Ú
    {Base::u, 0xF9, 0xD9, 0xF9, 0xD9},  // ů Ů
    {Base::u, 0xFC, 0xDC, 0xFC, 0xDC},  // ü Ü
    {Base::u, 0xFB, 0xDB, 0xFB, 0xDB},  // ű Ű
    {Base::v, 'v', 'V', 'v', 'V'},
    {Base::w, 'w', 'W', 'w', 'W'},
    {Base::x, 'x', 'X', 'x', 'X'},
    {Base::y, 'y', 'Y', 'y', 'Y'},
    {Base::y, 0xFD, 0xDD, 0xFD, 0xDD},  // ý Ý
    {Base::z, 'z', 'Z', 'z', 'Z'},
    {Base::z_caron, 0xBE, 0xAE, 0x9E, 0x8E},  // ž Ž
    {Base::z, 0xBC, 0xAC, 0x9F, 0x8F},  // ź Ź
    {Base::z, 0xBF, 0xAF, 0xBF, 0xAF},  // ż Ż
};
// clang-format on

inline constexpr int base_index(Base base) { return static_cast<int>(base); }

}  // namespace quarn::charset::czech

#endif  // CHARSET_LANGUAGE_CZECH_LETTERS_H_
