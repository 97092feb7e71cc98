// Records from the registry, and the three answers of a record's compare slots for a pair of
// texts, for tests that compare a fast path with the general one.
#ifndef CHARSET_TESTS_COMPARE_ANSWERS_H_
#define CHARSET_TESTS_COMPARE_ANSWERS_H_

#include <cstdint>
#include <stdexcept>
#include <string>

#include "qn_charset_info.h"
#include "qn_collation.h"
#include "tests/test_charset_loader.h"

namespace charset_test {

// The registry keeps its loader: one for the whole program, set up once.
inline const CHARSET_INFO& registry_record(const char* name) {
  static Test_charset_loader loader;
  static const bool initialised = (quarn::collation::initialize(nullptr, &loader), true);
  (void)initialised;
  const CHARSET_INFO* cs = quarn::collation::find_by_name(quarn::collation::Name(name));
  if (cs == nullptr) throw std::invalid_argument(name);
  return *cs;
}

struct Compare_answers {
  int compare;
  int compare_prefix;
  int compare_pad_sign;
  bool operator==(const Compare_answers&) const = default;
};

inline Compare_answers compare_answers(const CHARSET_INFO& cs, const std::string& a,
                                       const std::string& b) {
  const QN_COLLATION_OPS& ops = *cs.collation_ops;
  const auto* x = reinterpret_cast<const uint8_t*>(a.data());
  const auto* y = reinterpret_cast<const uint8_t*>(b.data());
  const int pad = ops.compare_pad(&cs, x, a.size(), y, b.size());
  return {ops.compare(&cs, x, a.size(), y, b.size(), false),
          ops.compare(&cs, x, a.size(), y, b.size(), true), (pad > 0) - (pad < 0)};
}

}  // namespace charset_test

#endif  // CHARSET_TESTS_COMPARE_ANSWERS_H_
