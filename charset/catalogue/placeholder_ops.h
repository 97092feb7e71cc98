// Placeholders for operation tables whose operations are not in this build.
//
// The catalogue names every table that its records use, so a table must exist before the
// operations behind it do. A placeholder keeps the shape of the real table:
//   - init and uninit are NULL where the real table has none; a placeholder init answers true
//     (failure), so the registry never hands out a record that cannot work, and a placeholder
//     uninit does nothing (the registry's shutdown calls it);
//   - is_mb_char and mbcharlen are the charset's real recognisers, which the registry needs
//     for lexer maps;
//   - compare_nocase_cstr is NULL where the real table has none;
//   - every other slot reports "<table>.<slot>" on stderr and aborts, in every build type.
#ifndef CHARSET_CATALOGUE_PLACEHOLDER_OPS_H_
#define CHARSET_CATALOGUE_PLACEHOLDER_OPS_H_

#include <cstddef>

#include "qn_charset_info.h"

namespace quarn::charset::placeholder {

// Reports the missing operation and aborts.
[[noreturn]] void abort_unbuilt(const char* table, const char* slot);

bool init_fails(CHARSET_INFO* cs, QN_CHARSET_LOADER* loader, QN_CHARSET_ERRMSG* errmsg);
void uninit_nothing(CHARSET_INFO* cs, QN_CHARSET_LOADER* loader);

// Slot names in slot order.
inline constexpr const char* kCharsetSlots[] = {"init",
                                                "is_mb_char",
                                                "mbcharlen",
                                                "char_count",
                                                "char_offset",
                                                "well_formed_length",
                                                "length_without_trailing_spaces",
                                                "display_cells",
                                                "decode_char",
                                                "encode_char",
                                                "char_type",
                                                "upcase_cstr",
                                                "downcase_cstr",
                                                "upcase",
                                                "downcase",
                                                "format",
                                                "long_to_decimal",
                                                "longlong_to_decimal",
                                                "fill",
                                                "parse_long",
                                                "parse_ulong",
                                                "parse_longlong",
                                                "parse_ulonglong",
                                                "parse_double",
                                                "parse_longlong10",
                                                "parse_ulonglong10_rounded",
                                                "scan"};
inline constexpr const char* kCollationSlots[] = {
    "init",           "uninit",        "compare",
    "compare_pad",    "make_sort_key", "sort_key_length",
    "like_bounds",    "wildcmp",       "compare_nocase_cstr",
    "find_substring", "hash",          "can_propagate"};

static_assert(sizeof(kCharsetSlots) / sizeof(kCharsetSlots[0]) ==
              sizeof(QN_CHARSET_OPS) / sizeof(void (*)()));
static_assert(sizeof(kCollationSlots) / sizeof(kCollationSlots[0]) ==
              sizeof(QN_COLLATION_OPS) / sizeof(void (*)()));

// A slot function of type Fn that aborts naming Table and slot Names[Slot].
template <const char* Table, const char* const* Names, std::size_t Slot, typename Fn>
struct Stub;

template <const char* Table, const char* const* Names, std::size_t Slot, typename R, typename... A>
struct Stub<Table, Names, Slot, R (*)(A...)> {
  static R call(A...) { abort_unbuilt(Table, Names[Slot]); }
};

template <const char* Table, const char* const* Names, std::size_t Slot, typename R, typename... A>
struct Stub<Table, Names, Slot, R (*)(A..., ...)> {
  static R call(A..., ...) { abort_unbuilt(Table, Names[Slot]); }
};

template <const char* Table, std::size_t Slot, typename Fn>
constexpr Fn charset_stub() {
  return &Stub<Table, kCharsetSlots, Slot, Fn>::call;
}

template <const char* Table, std::size_t Slot, typename Fn>
constexpr Fn collation_stub() {
  return &Stub<Table, kCollationSlots, Slot, Fn>::call;
}

template <const char* Table>
constexpr QN_CHARSET_OPS charset_ops(bool has_init, decltype(QN_CHARSET_OPS::is_mb_char) is_mb_char,
                                     decltype(QN_CHARSET_OPS::mbcharlen) mbcharlen) {
  using O = QN_CHARSET_OPS;
  return O{
      has_init ? &init_fails : nullptr,
      is_mb_char,
      mbcharlen,
      charset_stub<Table, 3, decltype(O::char_count)>(),
      charset_stub<Table, 4, decltype(O::char_offset)>(),
      charset_stub<Table, 5, decltype(O::well_formed_length)>(),
      charset_stub<Table, 6, decltype(O::length_without_trailing_spaces)>(),
      charset_stub<Table, 7, decltype(O::display_cells)>(),
      charset_stub<Table, 8, decltype(O::decode_char)>(),
      charset_stub<Table, 9, decltype(O::encode_char)>(),
      charset_stub<Table, 10, decltype(O::char_type)>(),
      charset_stub<Table, 11, decltype(O::upcase_cstr)>(),
      charset_stub<Table, 12, decltype(O::downcase_cstr)>(),
      charset_stub<Table, 13, decltype(O::upcase)>(),
      charset_stub<Table, 14, decltype(O::downcase)>(),
      charset_stub<Table, 15, decltype(O::format)>(),
      charset_stub<Table, 16, decltype(O::long_to_decimal)>(),
      charset_stub<Table, 17, decltype(O::longlong_to_decimal)>(),
      charset_stub<Table, 18, decltype(O::fill)>(),
      charset_stub<Table, 19, decltype(O::parse_long)>(),
      charset_stub<Table, 20, decltype(O::parse_ulong)>(),
      charset_stub<Table, 21, decltype(O::parse_longlong)>(),
      charset_stub<Table, 22, decltype(O::parse_ulonglong)>(),
      charset_stub<Table, 23, decltype(O::parse_double)>(),
      charset_stub<Table, 24, decltype(O::parse_longlong10)>(),
      charset_stub<Table, 25, decltype(O::parse_ulonglong10_rounded)>(),
      charset_stub<Table, 26, decltype(O::scan)>(),
  };
}

template <const char* Table>
constexpr QN_COLLATION_OPS collation_ops(bool has_init, bool has_uninit,
                                         bool has_compare_nocase_cstr) {
  using O = QN_COLLATION_OPS;
  return O{
      has_init ? &init_fails : nullptr,
      has_uninit ? &uninit_nothing : nullptr,
      collation_stub<Table, 2, decltype(O::compare)>(),
      collation_stub<Table, 3, decltype(O::compare_pad)>(),
      collation_stub<Table, 4, decltype(O::make_sort_key)>(),
      collation_stub<Table, 5, decltype(O::sort_key_length)>(),
      collation_stub<Table, 6, decltype(O::like_bounds)>(),
      collation_stub<Table, 7, decltype(O::wildcmp)>(),
      has_compare_nocase_cstr ? collation_stub<Table, 8, decltype(O::compare_nocase_cstr)>()
                              : nullptr,
      collation_stub<Table, 9, decltype(O::find_substring)>(),
      collation_stub<Table, 10, decltype(O::hash)>(),
      collation_stub<Table, 11, decltype(O::can_propagate)>(),
  };
}

}  // namespace quarn::charset::placeholder

#endif  // CHARSET_CATALOGUE_PLACEHOLDER_OPS_H_
