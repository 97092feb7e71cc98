// A private copy of a built-in Unicode collation record, optionally with a rule text of its
// own, initialised through its init slot with a test loader and uninitialised at the end.
#ifndef CHARSET_TESTS_UCA_TEST_RECORD_H_
#define CHARSET_TESTS_UCA_TEST_RECORD_H_

#include <optional>
#include <string>
#include <string_view>

#include "tests/test_charset_loader.h"
#include "tests/test_records.h"
#include "uca/uca_tailoring.h"

namespace charset_test {

class Uca_record {
 public:
  // rules: the copy's rule text; nullopt keeps the record's own.
  explicit Uca_record(std::string_view name, std::optional<std::string> rules = std::nullopt,
                      bool initialise = true)
      : rules_(std::move(rules)), copy_(builtin_record(name)) {
    if (rules_) copy_.cs.rules_text = rules_->c_str();
    if (initialise) init();
  }
  ~Uca_record() {
    if (initialised_) uninit();
  }
  Uca_record(const Uca_record&) = delete;
  Uca_record& operator=(const Uca_record&) = delete;

  // True on failure, as the slot answers.
  bool init() {
    initialised_ = !qn_uca_collation_init(&copy_.cs, &loader, &errmsg);
    return !initialised_;
  }
  void uninit() {
    qn_uca_collation_uninit(&copy_.cs, &loader);
    initialised_ = false;
  }
  [[nodiscard]] bool initialised() const { return initialised_; }
  CHARSET_INFO& cs() { return copy_.cs; }
  const CHARSET_INFO& cs() const { return copy_.cs; }

  Test_charset_loader loader;
  QN_CHARSET_ERRMSG errmsg{};

 private:
  std::optional<std::string> rules_;
  Record_copy copy_;
  bool initialised_ = false;
};

}  // namespace charset_test

#endif  // CHARSET_TESTS_UCA_TEST_RECORD_H_
