// Decoding untrusted bytes in the charset the first two bytes choose: every decode answer
// keeps the return conventions, a decoded code point encodes back, the length slots stay
// inside the text, and a conversion to utf8mb4 stays inside its buffer and is well formed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "fuzz/exact_copy.h"
#include "fuzz/fuzz_finding.h"
#include "qn_charset_conv.h"
#include "qn_charset_info.h"
#include "tests/fuzz/fuzz_records.h"

namespace {

using quarn_fuzz::expect;

constexpr size_t kAll = std::numeric_limits<size_t>::max();

// A decode answer with `left` bytes from p to end.
bool keeps_conventions(int answer, size_t left, unsigned max_bytes) {
  if (left == 0) return answer == QN_CS_NO_BYTES_LEFT;
  if (answer > 0)
    return static_cast<size_t>(answer) <= left && static_cast<unsigned>(answer) <= max_bytes;
  if (answer == QN_CS_ILLEGAL_SEQUENCE) return true;
  if (answer <= QN_CS_TOO_SMALL(2)) {
    const unsigned needed = static_cast<unsigned>(-answer - 100);
    return needed <= max_bytes && needed > left;
  }
  const unsigned length = static_cast<unsigned>(-answer);  // unmapped, well formed
  return answer != QN_CS_NO_BYTES_LEFT && length <= left && length <= max_bytes;
}

// The code point goes back into the charset, and those bytes read as the same code point;
// in a Unicode charset, whose encodings are unique, as the very bytes it came from.
void encodes_back(const CHARSET_INFO& cs, uint64_t code, const uint8_t* from, int length) {
  uint8_t bytes[8];
  const int written = cs.charset_ops->encode_char(&cs, code, bytes, bytes + sizeof bytes);
  expect(written > 0, "a decoded code point does not encode");
  uint64_t again = 0;
  expect(
      cs.charset_ops->decode_char(&cs, &again, bytes, bytes + written) == written && again == code,
      "an encoded code point does not decode to itself");
  if ((cs.state & CS_STATE_UNICODE) != 0) {
    expect(written == length && std::memcmp(bytes, from, static_cast<size_t>(length)) == 0,
           "a Unicode code point encodes to other bytes than it came from");
  }
  // One byte too few: a short-output answer, and nothing written past the end.
  const auto short_output = std::make_unique<uint8_t[]>(static_cast<size_t>(written - 1));
  const int cut =
      cs.charset_ops->encode_char(&cs, code, short_output.get(), short_output.get() + written - 1);
  expect(cut <= QN_CS_NO_BYTES_LEFT, "an encode into too short a buffer did not say so");
}

void decode_all(const CHARSET_INFO& cs, const uint8_t* begin, const uint8_t* end) {
  const uint8_t* p = begin;
  for (;;) {
    uint64_t code = 0;
    const int answer = cs.charset_ops->decode_char(&cs, &code, p, end);
    expect(keeps_conventions(answer, static_cast<size_t>(end - p), cs.max_char_bytes),
           "a decode answer outside the return conventions");
    if (p == end || answer <= QN_CS_TOO_SMALL(2)) return;
    if (answer > 0) encodes_back(cs, code, p, answer);
    p += answer > 0 ? answer : answer == QN_CS_ILLEGAL_SEQUENCE ? 1 : -answer;
  }
}

void lengths(const CHARSET_INFO& cs, const char* begin, const char* end) {
  const size_t size = static_cast<size_t>(end - begin);
  int error = -1;
  const size_t well_formed = cs.charset_ops->well_formed_length(&cs, begin, end, kAll, &error);
  expect(well_formed <= size, "well_formed_length beyond the text");
  expect(error == 0 || error == 1, "well_formed_length: an error flag other than 0 or 1");
  expect(error == 1 || well_formed == size, "well_formed_length stopped early without an error");
  expect(cs.charset_ops->char_count(&cs, begin, end) <= size, "char_count beyond the text");
}

// Into an exact heap buffer, so that a write past it is reported.
void converts(const CHARSET_INFO& utf8mb4, const CHARSET_INFO& cs, const char* text, size_t size,
              size_t room) {
  const auto out = std::make_unique<char[]>(room);
  unsigned errors = 0;
  const size_t written = qn_convert(out.get(), room, &utf8mb4, text, size, &cs, &errors);
  expect(written <= room, "qn_convert wrote beyond its buffer");
  int error = -1;
  expect(utf8mb4.charset_ops->well_formed_length(&utf8mb4, out.get(), out.get() + written, kAll,
                                                 &error) == written &&
             error == 0,
         "qn_convert gave text that is not well-formed utf8mb4");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [cs, rest, length] = charset_fuzz::choose_record(data, size);
  if (cs == nullptr) return 0;
  const auto text = quarn_fuzz::exact_copy(rest, length);
  const char* chars = text.get();
  const auto* bytes = reinterpret_cast<const uint8_t*>(chars);
  decode_all(*cs, bytes, bytes + length);
  lengths(*cs, chars, chars + length);
  if (const CHARSET_INFO* utf8mb4 = charset_fuzz::usable_record("utf8mb4_bin")) {
    converts(*utf8mb4, *cs, chars, length, length * 4);
    converts(*utf8mb4, *cs, chars, length, length / 3);
  }
  return 0;
}
