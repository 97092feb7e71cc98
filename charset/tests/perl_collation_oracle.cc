#include "tests/perl_collation_oracle.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

namespace charset_test {

namespace {

std::string hex_codes(const std::vector<uint32_t>& codes) {
  std::string out;
  for (uint32_t c : codes) {
    char item[16];
    std::snprintf(item, sizeof item, "%s%04X", out.empty() ? "" : " ", c);
    out += item;
  }
  return out;
}

}  // namespace

std::string utf8(const std::vector<uint32_t>& codes) {
  std::string out;
  for (uint32_t c : codes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::vector<int> perl_compare_signs(const std::string& allkeys_file, int uca_version, int level,
                                    std::span<const Code_point_pair> pairs) {
  char input[] = "/tmp/perl_collate_pairs_XXXXXX";
  const int fd = mkstemp(input);
  if (fd < 0) {
    ADD_FAILURE() << "no temporary file";
    return {};
  }
  close(fd);
  {
    std::ofstream out(input);
    for (const Code_point_pair& pair : pairs) out << hex_codes(pair.a) << ',' << hex_codes(pair.b) << '\n';
  }
  const std::string command = "perl '" CHARSET_TESTS_DIR "/perl_collate_signs.pl' '" + allkeys_file +
                              "' " + std::to_string(uca_version) + ' ' + std::to_string(level) +
                              " < '" + input + "'";
  std::vector<int> signs;
  {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (pipe == nullptr) {
      ADD_FAILURE() << "cannot run: " << command;
    } else {
      int sign = 0;
      while (std::fscanf(pipe.get(), "%d", &sign) == 1) signs.push_back(sign);
    }
  }
  std::remove(input);
  if (signs.size() != pairs.size()) {
    ADD_FAILURE() << "Perl gave " << signs.size() << " answers for " << pairs.size() << " pairs";
    signs.clear();
  }
  return signs;
}

}  // namespace charset_test
