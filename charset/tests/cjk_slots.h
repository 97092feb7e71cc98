// Short calls of the East-Asian charsets' conversion slots, as the tests of each charset make
// them: through the record's own operation tables.
#ifndef CHARSET_TESTS_CJK_SLOTS_H_
#define CHARSET_TESTS_CJK_SLOTS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "qn_charset_conv.h"
#include "qn_charset_info.h"
#include "qn_collation.h"
#include "records/charset_state.h"
#include "tests/collation_pair_check.h"
#include "tests/test_records.h"

namespace charset_test {

struct Decoded {
  int result;
  uint64_t code_point;
};

inline Decoded decode_slot(const CHARSET_INFO& cs, std::string_view bytes) {
  uint64_t code = 0xDEAD;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const int result = cs.charset_ops->decode_char(&cs, &code, p, p + bytes.size());
  return {result, result > 0 ? code : 0};
}

struct Encoded {
  int result;
  std::string bytes;
};

inline Encoded encode_slot(const CHARSET_INFO& cs, uint64_t code_point, size_t room = 8) {
  std::string out(room, '\0');
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  const int result = cs.charset_ops->encode_char(&cs, code_point, p, p + room);
  out.resize(result > 0 ? static_cast<size_t>(result) : 0);
  return {result, out};
}

struct Converted {
  std::string text;
  unsigned errors;
};

inline Converted convert(const CHARSET_INFO& to, const CHARSET_INFO& from, std::string_view text) {
  std::string out(text.size() * 4 + 4, '\0');
  unsigned errors = 0;
  out.resize(qn_convert(out.data(), out.size(), &to, text.data(), text.size(), &from, &errors));
  return {out, errors};
}

struct Well_formed {
  size_t length;
  int error;
};

inline Well_formed well_formed(const CHARSET_INFO& cs, std::string_view text, size_t n = 1000) {
  int error = -1;
  const size_t length =
      cs.charset_ops->well_formed_length(&cs, text.data(), text.data() + text.size(), n, &error);
  return {length, error};
}

// A code's bytes, high first, without leading zero bytes (one byte for a code below 0x100).
inline std::string bytes_of_code(uint32_t code) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if ((code >> shift) != 0 || shift == 0) bytes += static_cast<char>(code >> shift & 0xFF);
  }
  return bytes;
}

// Tables of cases, each row naming the collation whose record's slots it calls.

struct Decode_row {
  const char* collation;
  std::string bytes;
  int result;
  uint64_t code_point;  // 0 unless the result is positive
};

inline void expect_decodes(std::span<const Decode_row> rows) {
  for (const Decode_row& row : rows) {
    const Decoded got = decode_slot(builtin_record(row.collation), row.bytes);
    EXPECT_EQ(got.result, row.result) << row.collation << " " << testing::PrintToString(row.bytes);
    EXPECT_EQ(got.code_point, row.code_point)
        << row.collation << " " << testing::PrintToString(row.bytes);
  }
}

struct Encode_row {
  const char* collation;
  uint64_t code_point;
  size_t room;
  int result;
  std::string bytes;
};

inline void expect_encodes(std::span<const Encode_row> rows) {
  for (const Encode_row& row : rows) {
    const Encoded got = encode_slot(builtin_record(row.collation), row.code_point, row.room);
    EXPECT_EQ(got.result, row.result) << row.collation << std::hex << " U+" << row.code_point;
    EXPECT_EQ(got.bytes, row.bytes) << row.collation << std::hex << " U+" << row.code_point;
  }
}

struct Well_formed_row {
  const char* collation;
  std::string text;
  size_t length;
  int error;
  size_t n = 1000;  // characters asked for
};

inline void expect_well_formed(std::span<const Well_formed_row> rows) {
  for (const Well_formed_row& row : rows) {
    const Well_formed got = well_formed(builtin_record(row.collation), row.text, row.n);
    EXPECT_EQ(got.length, row.length) << row.collation << testing::PrintToString(row.text);
    EXPECT_EQ(got.error, row.error) << row.collation << testing::PrintToString(row.text);
  }
}

struct Conversion_row {
  const char* collation;
  std::string text;
  std::string converted;  // in utf8mb4
  unsigned errors;
};

// Converts each row's text from its record's charset to utf8mb4.
inline void expect_conversions(std::span<const Conversion_row> rows) {
  const CHARSET_INFO& utf8mb4 = builtin_record("utf8mb4_bin");
  for (const Conversion_row& row : rows) {
    const Converted got = convert(utf8mb4, builtin_record(row.collation), row.text);
    EXPECT_EQ(got.text, row.converted) << row.collation << testing::PrintToString(row.text);
    EXPECT_EQ(got.errors, row.errors) << row.collation << testing::PrintToString(row.text);
  }
}

// Each record is handed out ready by the registry (callers' lookups run the init slots), and
// compares without case unless it is a binary collation. Call it with a registry started.
inline void expect_ready_records(std::span<const unsigned> ids) {
  for (const unsigned id : ids) {
    const CHARSET_INFO* cs = quarn::collation::find_by_id(id);
    ASSERT_NE(cs, nullptr) << id;
    EXPECT_NE(quarn::charset::state_bits(*cs) & CS_STATE_READY, 0u) << cs->name;
    const int order = cs->collation_ops->compare(cs, reinterpret_cast<const uint8_t*>("a"), 1,
                                                 reinterpret_cast<const uint8_t*>("A"), 1, false);
    EXPECT_EQ(order > 0, (cs->state & CS_STATE_BINARY) != 0) << cs->name;
    EXPECT_EQ(order == 0, (cs->state & CS_STATE_BINARY) == 0) << cs->name;
  }
}

// The pair contracts of the collation, the LIKE bounds among them, over the given pairs and
// 3000 random pairs of texts of up to six symbols of the alphabet; some pairs must be equal,
// and no key may be cut.
inline void expect_pair_contracts(const CHARSET_INFO& cs, std::vector<Text_pair> pairs,
                                  std::span<const std::string> alphabet,
                                  Sort_keys keys = Sort_keys::unpadded) {
  SCOPED_TRACE(cs.name);
  const std::vector<Text_pair> random = random_pairs(alphabet, 3000, 6, cs.id);
  pairs.insert(pairs.end(), random.begin(), random.end());
  const Pair_counts counts = check_collation_pairs(cs, pairs, keys, Like_bounds::checked);
  EXPECT_GT(counts.equal, 0u);
  EXPECT_EQ(counts.keys_compared, pairs.size());
}

}  // namespace charset_test

#endif  // CHARSET_TESTS_CJK_SLOTS_H_
