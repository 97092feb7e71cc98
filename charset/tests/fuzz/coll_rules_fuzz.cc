// Tailoring rule texts from untrusted input: the parser alone, then the init and uninit of a
// copy of utf8mb4_unicode_ci tailored with the text, whose blocks must all come back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/exact_copy.h"
#include "fuzz/fuzz_finding.h"
#include "tests/test_charset_loader.h"
#include "tests/test_records.h"
#include "uca/coll_rules.h"
#include "uca/uca_tailoring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The parser reads exactly the input's bytes.
  const auto text = quarn_fuzz::exact_copy(data, size);
  QN_CHARSET_ERRMSG errmsg{};
  QN_TAILORING_RULES rules{};
  rules.uca = &qn_uca_400_data;
  rules.errmsg = &errmsg;
  rules.collation_name = "fuzz_ci";
  const bool parsed = qn_coll_rules_parse(text.get(), size, &rules);
  quarn_fuzz::expect(parsed || errmsg.code == 85, "a failed parse without error 85");
  quarn_fuzz::expect(errmsg.argument[sizeof errmsg.argument - 1] == '\0',
                     "an unterminated error argument");
  qn_tailoring_rules_free(&rules);

  // The record's text is NUL-terminated.
  const std::string rules_text(reinterpret_cast<const char*>(data), size);
  charset_test::Record_copy copy(charset_test::builtin_record("utf8mb4_unicode_ci"));
  copy.cs.rules_text = rules_text.c_str();
  charset_test::Test_charset_loader loader;
  QN_CHARSET_ERRMSG init_errmsg{};
  if (!qn_uca_collation_init(&copy.cs, &loader, &init_errmsg)) {
    qn_uca_collation_uninit(&copy.cs, &loader);
  }
  quarn_fuzz::expect(loader.live_blocks.empty(), "blocks left after uninit");
  return 0;
}
