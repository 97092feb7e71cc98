/*
 * Runs every pair through one collation record's slots, with the sign of compare_pad as the
 * reference that the hashes and the sort keys are held against. Both keys of a pair are built for
 * the same number of weights and then compared as raw bytes. A mismatch is added as a non-fatal
 * failure, so the loop goes on to the remaining pairs, and the returned counts tell the caller how
 * many pairs reached each check.
 */
#include "tests/collation_pair_check.h"

#include <algorithm>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "tests/hex_text.h"

namespace charset_test {

namespace {

int sign(long long value) { return (value > 0) - (value < 0); }

const uint8_t* bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

struct Key {
  std::vector<uint8_t> bytes;
  bool maybe_cut;
};

Key sort_key(const CHARSET_INFO& cs, const std::string& text, size_t weights, Sort_keys form) {
  const QN_COLLATION_OPS& ops = *cs.collation_ops;
  // sort_key_length takes the byte length of that many characters at their longest.
  const size_t max_bytes = cs.max_char_bytes != 0 ? cs.max_char_bytes : 1;
  // The extra byte separates a complete key from a possibly cut one: if sort_key_length gives 12,
  // the buffer has 13 bytes, so a key of 12 is complete and one of 13 counts as maybe cut.
  std::vector<uint8_t> key(ops.sort_key_length(&cs, weights * max_bytes) + 1);
  const auto make = [&](unsigned flags) {
    return ops.make_sort_key(&cs, key.data(), key.size(), static_cast<unsigned>(weights),
                             bytes(text), text.size(), flags);
  };
  size_t length = make(0);
  // Taken before the padded run replaces length, so maybe_cut describes the key made without
  // flags.
  const bool full = length >= key.size();
  if (form == Sort_keys::padded) length = make(qn_sort_key_pad_flag);
  key.resize(std::min(length, key.size()));
  return {std::move(key), full};
}

int compare_keys(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const size_t common = std::min(a.size(), b.size());
  const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (order != 0) return sign(order);
  // When one key is a prefix of the other, the shorter sorts first: 41 against 41 20 gives -1.
  return sign(static_cast<long long>(a.size()) - static_cast<long long>(b.size()));
}

}  // namespace

Pair_counts check_collation_pairs(const CHARSET_INFO& cs, std::span<const Text_pair> pairs,
                                  Sort_keys keys) {
  const QN_COLLATION_OPS& ops = *cs.collation_ops;
  Pair_counts counts;
  for (const Text_pair& pair : pairs) {
    const int order =
        sign(ops.compare_pad(&cs, bytes(pair.a), pair.a.size(), bytes(pair.b), pair.b.size()));
    if (order == 0) {
      ++counts.equal;
      // Both texts start from the same seeds, so different results can only come from hashing the
      // texts.
      uint64_t a1 = 1, a2 = 4, b1 = 1, b2 = 4;
      ops.hash(&cs, bytes(pair.a), pair.a.size(), &a1, &a2);
      ops.hash(&cs, bytes(pair.b), pair.b.size(), &b1, &b2);
      if (a1 != b1 || a2 != b2) {
        ADD_FAILURE() << cs.name << ": equal texts hash apart: " << hex(pair.a) << "/ "
                      << hex(pair.b);
      }
    }
    const size_t weights = std::max(pair.a.size(), pair.b.size());
    const Key a = sort_key(cs, pair.a, weights, keys);
    const Key b = sort_key(cs, pair.b, weights, keys);
    if (a.maybe_cut || b.maybe_cut) continue;
    ++counts.keys_compared;
    if (compare_keys(a.bytes, b.bytes) != order) {
      ADD_FAILURE() << cs.name << ": compare_pad gives " << order
                    << " but the sort keys order otherwise: " << hex(pair.a) << "/ " << hex(pair.b);
    }
  }
  return counts;
}

std::vector<Text_pair> random_pairs(std::span<const std::string> alphabet, size_t count,
                                    size_t max_symbols, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> length(0, max_symbols);
  // The alphabet needs at least one symbol, because size() - 1 wraps around for an empty one.
  std::uniform_int_distribution<size_t> symbol(0, alphabet.size() - 1);
  const auto text = [&] {
    std::string out;
    for (size_t n = length(random); n > 0; --n) out += alphabet[symbol(random)];
    return out;
  };
  std::vector<Text_pair> pairs;
  pairs.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::string a = text();
    pairs.push_back({std::move(a), text()});
  }
  return pairs;
}

}  // namespace charset_test
