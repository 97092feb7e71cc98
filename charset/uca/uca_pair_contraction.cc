/*
 * Finds the weights of a two-code-point contraction by binary search, first among the top nodes,
 * then among the children of the match.
 */
#include "uca/uca_data.h"

#include <algorithm>

namespace {

const QN_UCA_CONTRACTION* find_node(const std::vector<QN_UCA_CONTRACTION>& nodes, uint64_t code) {
  // Needs nodes in ascending code order. With codes 0x63 and 0x6C, a search for 0x64 stops at
  // 0x6C, which the equality test rejects.
  const auto node = std::lower_bound(
      nodes.begin(), nodes.end(), code,
      [](const QN_UCA_CONTRACTION& n, uint64_t wanted) { return n.code < wanted; });
  return node != nodes.end() && node->code == code ? &*node : nullptr;
}

}  // namespace

const uint16_t* qn_uca_pair_contraction(const std::vector<QN_UCA_CONTRACTION>* contractions,
                                        uint64_t first, uint64_t second) {
  if (contractions == nullptr) return nullptr;
  const QN_UCA_CONTRACTION* head = find_node(*contractions, first);
  if (head == nullptr) return nullptr;
  const QN_UCA_CONTRACTION* tail = find_node(head->children, second);
  // A pair that merely begins longer contractions is no tail and gives null.
  return tail != nullptr && tail->is_tail ? tail->weights : nullptr;
}
