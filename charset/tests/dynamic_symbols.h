// The defined dynamic symbols of a shared library, as other programs link it.
#ifndef CHARSET_TESTS_DYNAMIC_SYMBOLS_H_
#define CHARSET_TESTS_DYNAMIC_SYMBOLS_H_

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace charset_test {

// Name -> nm type letter; empty when nm cannot run.
inline std::map<std::string, char> dynamic_symbols(const std::string& library) {
  const std::string command = "nm -D --defined-only '" + library + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::map<std::string, char> symbols;
  if (!pipe) return symbols;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) symbols[name] = type[0];
  }
  return symbols;
}

}  // namespace charset_test

#endif  // CHARSET_TESTS_DYNAMIC_SYMBOLS_H_
