// Reads of the contraction trie: every node vector is sorted by code and searched by bisection.
#include <algorithm>

#include "uca/uca_data.h"

const QN_UCA_CONTRACTION* qn_uca_contraction_find(const std::vector<QN_UCA_CONTRACTION>& nodes,
                                                  uint64_t code) {
  const auto node = std::lower_bound(
      nodes.begin(), nodes.end(), code,
      [](const QN_UCA_CONTRACTION& n, uint64_t wanted) { return n.code < wanted; });
  // The bisection yields the first node whose code is not below the wanted one, which may be a
  // larger code or the end, so both are checked, the end first.
  return node != nodes.end() && node->code == code ? &*node : nullptr;
}

const QN_UCA_CONTRACTION* qn_uca_contraction_lookup(
    const std::vector<QN_UCA_CONTRACTION>* contractions, const uint64_t* codes, size_t count) {
  if (contractions == nullptr || count == 0) return nullptr;
  const QN_UCA_CONTRACTION* node = nullptr;
  const std::vector<QN_UCA_CONTRACTION>* level = contractions;
  for (size_t i = 0; i < count; ++i) {
    node = qn_uca_contraction_find(*level, codes[i]);
    if (node == nullptr) return nullptr;
    // A node without children leaves an empty level, so a longer sequence fails at the next
    // search. With only the path c, h stored, {c, h} is found, while {c} and {c, h, x} give NULL.
    level = &node->children;
  }
  return node->is_tail ? node : nullptr;
}

const uint16_t* qn_uca_pair_contraction(const std::vector<QN_UCA_CONTRACTION>* contractions,
                                        uint64_t first, uint64_t second) {
  const uint64_t pair[2] = {first, second};
  const QN_UCA_CONTRACTION* tail = qn_uca_contraction_lookup(contractions, pair, 2);
  // The pointer leads into the trie node itself and is valid only as long as the trie is.
  return tail != nullptr ? tail->weights : nullptr;
}
