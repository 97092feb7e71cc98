// LIKE over decoded characters, shared by every Unicode charset.
#include "records/wildcard_depth.h"
#include "unicode/case_lookup.h"
#include "unicode/unicode_engines.h"

namespace {

class Matcher {
 public:
  using Decode = decltype(QN_CHARSET_OPS::decode_char);
  Matcher(const CHARSET_INFO* cs, Decode decode, const QN_CASE_PAGES* pages)
      : cs_(cs), decode_(decode), pages_(pages), lower_(quarn::charset::weighs_lower(*cs)) {}

  // Decodes the character at p and steps past it; false when none decodes there.
  bool next(const char*& p, const char* end, uint64_t* code) const {
    const auto* bytes = reinterpret_cast<const uint8_t*>(p);
    const int length = decode_(cs_, code, bytes, reinterpret_cast<const uint8_t*>(end));
    if (length <= 0) return false;
    p += length;
    return true;
  }

  bool match(uint64_t text, uint64_t pattern) const {
    if (pages_ == nullptr) return text == pattern;
    return quarn::charset::general_weight(*pages_, text, lower_) ==
           quarn::charset::general_weight(*pages_, pattern, lower_);
  }

  // The pattern character at p, an escaped one taken as a literal.
  bool literal(const char*& p, const char* end, uint64_t* code, uint64_t escape,
               bool* escaped) const {
    if (!next(p, end, code)) return false;
    *escaped = false;
    if (*code == escape && p != end) {
      if (!next(p, end, code)) return false;
      *escaped = true;
    }
    return true;
  }

 private:
  const CHARSET_INFO* cs_;
  Decode decode_;
  const QN_CASE_PAGES* pages_;
  bool lower_;
};

// Failed after reaching this level's many wildcard where the unbounded search answered 1. The
// fixed part after the caller's many matches one character per item, so a later start only
// hands this many a later position, from which it fails too: the caller tries no more starts.
constexpr int kNoMatchAfterMany = 2;

// 0, 1 or -1 as qn_wildcmp_unicode_level, or kNoMatchAfterMany.
int match_level(const Matcher& m, const char* text, const char* text_end, const char* pattern,
                const char* pattern_end, uint64_t escape, uint64_t one, uint64_t many, int level) {
  if (quarn::charset::wildcard_depth_refused(level)) return -1;
  while (pattern != pattern_end) {
    const char* at = pattern;
    uint64_t p = 0;
    if (!m.next(at, pattern_end, &p)) return 1;
    if (p == many) break;
    bool escaped = false;
    if (!m.literal(pattern, pattern_end, &p, escape, &escaped)) return 1;
    uint64_t s = 0;
    if (!m.next(text, text_end, &s)) return 1;
    if ((escaped || p != one) && !m.match(s, p)) return 1;
  }
  if (pattern == pattern_end) return text == text_end ? 0 : 1;

  // After a many wildcard.
  for (;;) {
    if (pattern == pattern_end) return 0;
    const char* at = pattern;
    uint64_t p = 0;
    if (!m.next(at, pattern_end, &p)) return kNoMatchAfterMany;
    if (p == many) {
      pattern = at;
      continue;
    }
    if (p == one) {
      pattern = at;
      uint64_t s = 0;
      if (!m.next(text, text_end, &s)) return kNoMatchAfterMany;
      continue;
    }
    bool escaped = false;
    if (!m.literal(pattern, pattern_end, &p, escape, &escaped)) return kNoMatchAfterMany;
    bool stop_trying = false;
    for (;;) {
      if (text == text_end) return -1;
      uint64_t s = 0;
      if (!m.next(text, text_end, &s)) return kNoMatchAfterMany;
      // After a final failure only the reading goes on: an undecodable character still answers 1.
      if (stop_trying || !m.match(s, p)) continue;
      const int rest =
          match_level(m, text, text_end, pattern, pattern_end, escape, one, many, level + 1);
      if (rest <= 0) return rest;
      stop_trying = rest == kNoMatchAfterMany;
    }
  }
}

}  // namespace

int qn_wildcmp_unicode_level(const CHARSET_INFO* cs, const char* text, const char* text_end,
                             const char* pattern, const char* pattern_end, int escape, int one,
                             int many, const QN_CASE_PAGES* pages, int level) {
  return quarn::charset::wildcmp_unicode_decoded(cs->charset_ops->decode_char, cs, text, text_end,
                                                 pattern, pattern_end, escape, one, many, pages,
                                                 level);
}

namespace quarn::charset {

int wildcmp_unicode_decoded(decltype(QN_CHARSET_OPS::decode_char) decode, const CHARSET_INFO* cs,
                            const char* text, const char* text_end, const char* pattern,
                            const char* pattern_end, int escape, int one, int many,
                            const QN_CASE_PAGES* pages, int level) {
  const int result = match_level(Matcher(cs, decode, pages), text, text_end, pattern, pattern_end,
                                 static_cast<uint64_t>(escape), static_cast<uint64_t>(one),
                                 static_cast<uint64_t>(many), level);
  return result == kNoMatchAfterMany ? 1 : result;
}

}  // namespace quarn::charset

int qn_wildcmp_unicode(const CHARSET_INFO* cs, const char* text, const char* text_end,
                       const char* pattern, const char* pattern_end, int escape, int one, int many,
                       const QN_CASE_PAGES* pages) {
  return qn_wildcmp_unicode_level(cs, text, text_end, pattern, pattern_end, escape, one, many,
                                  pages, 1);
}
