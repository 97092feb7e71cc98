// Charset definition files from untrusted text, each read into a fresh registry that is shut
// down afterwards, so that whatever one input leaves behind shows as a leak.
#include <cstddef>
#include <cstdint>

#include "qn_collation.h"
#include "registry/charset_file.h"
#include "tests/test_charset_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  charset_test::Test_charset_loader loader;
  quarn::collation::initialize(nullptr, &loader);
  QN_CHARSET_ERRMSG error{};
  (void)qn_charset_file_parse(&loader, reinterpret_cast<const char*>(data), size, &error);
  quarn::collation::shutdown();
  return 0;
}
