// The library's exported interface: exactly the poly_* functions that its header declares.
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Compares two sets of names: the functions marked POLY_EXPORT in the header's text, and the
// dynamic symbols that `nm` finds defined in the library. Comparing for equality catches an
// undeclared export as well as a declaration without a definition.
std::set<std::string> declared_functions() {
  std::ifstream header(SCRIPTRUNNER_HEADER);
  std::stringstream text;
  text << header.rdbuf();
  const std::string source = text.str();
  // Excluding ';' and '(' keeps a match inside one declaration, even across lines.
  static const std::regex declaration(R"(POLY_EXPORT[^;(]*\b(poly_\w+)\s*\()");
  std::set<std::string> names;
  for (std::sregex_iterator it(source.begin(), source.end(), declaration), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

std::set<std::string> exported_symbols() {
  const std::string command = std::string("nm -D --defined-only ") + SCRIPTRUNNER_LIBRARY;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::set<std::string> names;
  if (pipe == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof(line), pipe) != nullptr) {
    std::string entry(line);
    while (!entry.empty() && (entry.back() == '\n' || entry.back() == ' ')) entry.pop_back();
    const auto last_blank = entry.rfind(' ');
    // The name follows the last blank. Without a blank, `npos + 1` wraps to 0 and the whole line
    // is kept.
    names.insert(entry.substr(last_blank + 1));
  }
  ::pclose(pipe);
  return names;
}

TEST(poly_exports, LibraryExportsExactlyTheDeclaredFunctions) {
  const std::set<std::string> declared = declared_functions();
  // A fixed count, so that two empty sets can't pass as equal.
  ASSERT_EQ(declared.size(), 148u);
  EXPECT_EQ(exported_symbols(), declared);
}

}  // namespace
