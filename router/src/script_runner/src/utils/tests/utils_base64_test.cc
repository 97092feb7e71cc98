/*
 * Checks standard and URL-safe Base64 coding against literal tables, heap blocks cut to the
 * input's size, and seeded random data. The tables fix exact results and what a failed decode
 * leaves in its output; the round trips then feed each encoder's text to the matching decoder. The
 * two decoders fail differently: decode_base64 returns false, while decode_base64url returns false
 * for a bad character but throws when one character is left over after groups of four.
 */
#include "utils/utils_base64.h"

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace shcore {
namespace {

TEST(shcore_base64, EncodeTable) {
  struct Case {
    std::string data;
    const char *standard, *url;
  };
  // The bytes FB FF split into the six-bit values 62, 63 and 60, which gives +/8 in the standard
  // alphabet and -_8 in the other. The zero bytes need an explicit length, as a plain literal
  // would end at the first one.
  const Case cases[] = {
      {"", "", ""},
      {"a", "YQ==", "YQ"},
      {"ab", "YWI=", "YWI"},
      {"abc", "YWJj", "YWJj"},
      {"abcd", "YWJjZA==", "YWJjZA"},
      {"\xFB\xFF", "+/8=", "-_8"},
      {"\xFB\xEF\xBE", "++++", "----"},
      {"\xFF\xFF\xFF", "////", "____"},
      {std::string("\0\0\0\0", 4), "AAAAAA==", "AAAAAA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standard);
    std::string out = "stale";
    ASSERT_TRUE(encode_base64(c.data, &out));
    EXPECT_EQ(out, c.standard);
    // Refilled so that the second overload cannot pass on the first one's result.
    out = "stale";
    ASSERT_TRUE(
        encode_base64(reinterpret_cast<const unsigned char*>(c.data.data()), c.data.size(), &out));
    EXPECT_EQ(out, c.standard);
    ASSERT_TRUE(encode_base64url(c.data, &out));
    EXPECT_EQ(out, c.url);
  }
}

TEST(shcore_base64, DecodeTable) {
  struct Case {
    const char* text;
    bool ok;
    std::string data;
  };
  // In failing rows only the size of data counts. YWJjZA expects 4 bytes, three quarters of its 6
  // characters rounded down, and YWJj==== expects 6 - 2 = 4.
  const Case cases[] = {
      {"YWJj", true, "abc"},
      {"YWI=", true, "ab"},
      {"YQ==", true, "a"},
      {"+/8=", true, "\xFB\xFF"},
      {"", true, ""},
      {"Y", false, ""},
      {"==", false, ""},
      {"a==", false, ""},
      {"@@@@", false, std::string(3, '\0')},
      {"YW J", false, std::string(3, '\0')},
      {"-_8=", false, std::string(2, '\0')},
      {"YWJjZ", false, std::string(3, '\0')},
      {"YWJjZA", false, std::string(4, '\0')},
      {"YWJj====", false, std::string(4, '\0')},
      {"YW=j", false, std::string(1, '\0')},
      {"Y===", false, std::string(1, '\0')},
      {"YQ==YQ==", false, std::string(4, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out = "stale";
    EXPECT_EQ(decode_base64(c.text, &out), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.data);
    } else {
      // A failed decode keeps the expected size, so callers must test the result.
      EXPECT_EQ(out.size(), c.data.size());
    }
  }
}

TEST(shcore_base64, DecodeUrlTable) {
  struct Case {
    const char* text;
    bool ok;
    std::string data;
  };
  const Case cases[] = {
      {"YWI", true, "ab"}, {"-_8", true, "\xFB\xFF"}, {"YWI=", true, "ab"},
      {"YQ", true, "a"},   {"YWJj", true, "abc"},     {"", true, ""},
      {"@@@@", false, ""}, {"Y@I", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out = "unchanged";
    EXPECT_EQ(decode_base64url(c.text, &out), c.ok);
    // Unlike decode_base64, a failed call must leave the output as it was.
    EXPECT_EQ(out, c.ok ? c.data : "unchanged");
  }
  // Lengths 5, 1 and 5 leave a single character, whose six bits cannot fill a byte.
  for (const char* bad : {"YWJjZ", "Y", "-____"}) {
    SCOPED_TRACE(bad);
    std::string out = "unchanged";
    try {
      (void)decode_base64url(bad, &out);
      ADD_FAILURE() << "expected std::runtime_error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Invalid BASE64 string");
    }
    EXPECT_EQ(out, "unchanged");
  }
}

// Input in heap blocks of exactly its size, so that the sanitizer sees any read outside it.
TEST(shcore_base64, ReadsNothingOutsideTheInput) {
  for (const std::string text : {"", "Q", "QQ", "QQ=", "QQ==", "=", "YWJj"}) {
    SCOPED_TRACE(text);
    const auto exact = std::make_unique<char[]>(text.size() + (text.empty() ? 1 : 0));
    std::copy(text.begin(), text.end(), exact.get());
    std::string out;
    const bool ok = decode_base64(std::string_view(exact.get(), text.size()), &out);
    EXPECT_EQ(ok, text.empty() || text == "QQ==" || text == "YWJj");
    // DecodeUrlTable expects an exception for lengths 1 and 5, so texts with that remainder are
    // skipped here to keep it from ending the test.
    if (text.size() % 4 != 1)
      (void)decode_base64url(std::string_view(exact.get(), text.size()), &out);
  }
  std::string out;
  EXPECT_TRUE(encode_base64(nullptr, 0, &out));
  EXPECT_EQ(out, "");
  // A null pointer is accepted only with length zero.
  EXPECT_FALSE(encode_base64(nullptr, 3, &out));
}

TEST(shcore_base64, RoundTrips) {
  // One generator with a fixed seed feeds all lengths in turn, so adding a length changes the data
  // of those after it.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 64; ++n) lengths.push_back(n);
  // Around the size at which encoding is cut into chunks.
  for (std::size_t n : {std::size_t{1024}, std::size_t{3 * 1024 * 1024 - 1},
                        std::size_t{3 * 1024 * 1024}, std::size_t{3 * 1024 * 1024 + 2}}) {
    lengths.push_back(n);
  }
  for (const std::size_t length : lengths) {
    SCOPED_TRACE(length);
    std::string data(length, '\0');
    for (char& c : data) c = static_cast<char>(byte(random));
    std::string encoded, decoded, url, url_decoded;
    ASSERT_TRUE(encode_base64(data, &encoded));
    // Each started group of three bytes gives four characters: 1024 bytes make 4 * 342 = 1368.
    ASSERT_EQ(encoded.size(), 4 * ((length + 2) / 3));
    ASSERT_EQ(encoded.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    ASSERT_TRUE(decode_base64(encoded, &decoded));
    ASSERT_EQ(decoded, data);
    ASSERT_TRUE(encode_base64url(data, &url));
    ASSERT_EQ(url.find_first_of("+/="), std::string::npos);
    ASSERT_TRUE(decode_base64url(url, &url_decoded));
    ASSERT_EQ(url_decoded, data);
  }
}

}  // namespace
}  // namespace shcore
