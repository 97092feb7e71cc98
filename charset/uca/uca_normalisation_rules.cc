/*
 * Extends a list of tailoring rules with rules for precomposed characters, so that these follow
 * the characters the text rules tailor. One pass takes each text rule's character and looks for
 * canonical decompositions that contain its own; the other looks for decompositions with a
 * tailored character after the first position. Both append rules that equate the precomposed
 * character with a reset sequence, and both pass over characters that already have a rule of their
 * own. A failed append ends the pass with false, and rules appended before it stay in the list.
 */
#include "uca/uca_normalisation_rules.h"

#include <vector>

#include "uca/uca_rule_step.h"
#include "uca/unicode_decompositions.h"

namespace quarn::charset::uca {
namespace {

size_t decomposition_length(const QN_UNICODE_DECOMPOSITION& entry) {
  size_t n = 0;
  while (n < QN_DECOMPOSITION_LENGTH && entry.decomposition[n] != 0) ++n;
  return n;
}

// Reads the current count, so rules appended during a pass are seen too.
bool tailors_exactly(const QN_TAILORING_RULES& rules, uint64_t code) {
  for (int64_t i = 0; i < rules.count; ++i) {
    const QN_TAILORING_RULE& rule = rules.rules[i];
    if (rule.chars[0] == code && rule.chars[1] == 0) return true;
  }
  return false;
}

bool append_equal(QN_TAILORING_RULES* rules, const uint64_t* reset, size_t length, uint64_t code) {
  // Value-initialised, so the cells not set below stay 0, including the one after the single
  // character.
  QN_TAILORING_RULE rule{};
  for (size_t i = 0; i < length && i < QN_TAILORING_LENGTH; ++i) rule.base[i] = reset[i];
  rule.chars[0] = code;
  return qn_tailoring_rules_append(rules, rule);
}

// The reset that the precomposed entry gets after x, whose key sequence is key; false when the
// entry does not extend the key.
bool extended_reset(const QN_UNICODE_DECOMPOSITION& entry, uint64_t x, const uint64_t* key,
                    size_t key_length, uint64_t* reset, size_t* reset_length) {
  const size_t length = decomposition_length(entry);
  if (length == 0 || entry.decomposition[0] != key[0]) return false;
  size_t n = 0;
  reset[n++] = x;
  size_t i = 1;
  // Walks the entry and the key together. For x = U+00EA with key 0065 0302 and an entry 0065 0323
  // 0302, the mark 0323 has another combining class than 0302 and goes to the reset, then 0302
  // matches, giving 00EA 0323. A different mark of the same class would block the match.
  for (size_t j = 1; j < key_length;) {
    if (i == length) return false;
    const uint64_t e = entry.decomposition[i];
    if (e == key[j]) {
      ++i;
      ++j;
    } else if (qn_unicode_combining_class(e) != qn_unicode_combining_class(key[j])) {
      if (n == QN_TAILORING_LENGTH) return false;
      reset[n++] = e;
      ++i;
    } else {
      return false;
    }
  }
  for (; i < length; ++i) {
    if (n == QN_TAILORING_LENGTH) return false;
    reset[n++] = entry.decomposition[i];
  }
  *reset_length = n;
  return true;
}

}  // namespace

bool add_normalisation_rules(QN_TAILORING_RULES* rules, bool every_rule) {
  // Fixed before anything is appended, so added rules do not become sources of further ones.
  const int64_t text_rules = rules->count;
  std::vector<bool> used(qn_unicode_decompositions_count);
  for (int64_t r = 0; r < text_rules; ++r) {
    const QN_TAILORING_RULE& rule = rules->rules[r];
    if (!every_rule && is_contraction_rule(rule)) continue;
    // Copied out before the inner loop appends, so nothing reads through the rule reference once
    // the list grows.
    const uint64_t x = rule.chars[0];
    const QN_UNICODE_DECOMPOSITION* own = qn_unicode_decomposition_find(x);
    if (own != nullptr && own->type != QN_DECOMPOSITION_CANONICAL) continue;
    const uint64_t single[1] = {x};
    const uint64_t* key = own != nullptr ? own->decomposition : single;
    const size_t key_length = own != nullptr ? decomposition_length(*own) : 1;
    for (size_t e = 0; e < qn_unicode_decompositions_count; ++e) {
      const QN_UNICODE_DECOMPOSITION& entry = qn_unicode_decompositions[e];
      if (used[e] || entry.type != QN_DECOMPOSITION_CANONICAL) continue;
      uint64_t reset[QN_TAILORING_LENGTH];
      size_t reset_length = 0;
      if (!extended_reset(entry, x, key, key_length, reset, &reset_length)) continue;
      // The entry of x itself also matches, with x alone as its reset; this test drops it when x
      // has its own rule.
      if (tailors_exactly(*rules, entry.code)) continue;
      if (!append_equal(rules, reset, reset_length, entry.code)) return false;
      // The first text rule that reaches an entry decides its reset.
      used[e] = true;
    }
  }
  return true;
}

bool add_decomposition_rules(QN_TAILORING_RULES* rules) {
  const int64_t text_rules = rules->count;
  if (text_rules == 0) return true;
  for (size_t e = 0; e < qn_unicode_decompositions_count; ++e) {
    const QN_UNICODE_DECOMPOSITION& entry = qn_unicode_decompositions[e];
    const size_t length = decomposition_length(entry);
    if (entry.type != QN_DECOMPOSITION_CANONICAL || length < 2) continue;
    if (tailors_exactly(*rules, entry.code)) continue;
    bool holds_tailored = false;
    // Starts at 1, so a tailored first character does not count here. A rule for U+0301 gives the
    // entry 0041 0301 its whole decomposition as reset.
    for (size_t i = 1; i < length && !holds_tailored; ++i) {
      for (int64_t r = 0; r < text_rules && !holds_tailored; ++r) {
        holds_tailored = rules->rules[r].chars[0] == entry.decomposition[i];
      }
    }
    if (holds_tailored && !append_equal(rules, entry.decomposition, length, entry.code)) {
      return false;
    }
  }
  return true;
}

}  // namespace quarn::charset::uca
