// The library's data interface as other programs link it: plain C names in the dynamic symbol
// table of libquarn_deps.
#include <gtest/gtest.h>

#include "tests/dynamic_symbols.h"

namespace {

using charset_test::dynamic_symbols;

TEST(charset_catalogue, ExportsTheDataInterfaceUnderUnmangledNames) {
  const auto symbols = dynamic_symbols(QUARN_DEPS_LIBRARY);
  ASSERT_FALSE(symbols.empty()) << "nm found no symbols in " << QUARN_DEPS_LIBRARY;
  for (const char* name :
       {"qn_charset_bin", "qn_charset_filename", "qn_charset_latin1", "qn_charset_latin1_bin",
        "qn_charset_utf32_unicode_ci", "qn_charset_utf8mb3_bin", "qn_charset_utf8mb3_general_ci",
        "qn_charset_utf8mb3_tolower_ci", "qn_charset_utf8mb3_unicode_ci",
        "qn_charset_utf8mb4_0900_ai_ci", "qn_charset_utf8mb4_0900_bin", "qn_charset_utf8mb4_bin",
        "qn_charset_utf8mb4_general_ci", "default_charset_info", "all_charsets",
        "qn_string_stack_guard"}) {
    const auto symbol = symbols.find(name);
    ASSERT_NE(symbol, symbols.end()) << name << " is not exported under its C name";
    // Writable data: initialised (D) or zero-filled (B).
    EXPECT_TRUE(symbol->second == 'D' || symbol->second == 'B') << name << " " << symbol->second;
  }
  // The registry's arrays and the operation tables stay inside the library.
  EXPECT_EQ(symbols.count("qn_builtin_collation_list"), 0u);
  EXPECT_EQ(symbols.count("qn_builtin_collation_table"), 0u);
  for (const auto& [name, type] : symbols) {
    EXPECT_EQ(name.find("_ops_"), std::string::npos) << name;
  }
}

}  // namespace
