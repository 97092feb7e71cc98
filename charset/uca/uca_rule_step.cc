// The rule step of tailoring for the primary-only data of versions 4.0.0 and 5.2.0.
#include "uca/uca_rule_step.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "uca/uca_implicit_weights.h"
#include "uca/uca_tailored_copy.h"
#include "uca/uca_tailoring.h"

namespace quarn::charset::uca {
namespace {

// Cells of a contraction's weights before their end mark.
constexpr size_t kContractionCapacity = 24;

struct Target {
  uint16_t* cells;
  size_t capacity;  // weights that fit before the end mark
};

QN_UCA_CONTRACTION* find_or_insert(std::vector<QN_UCA_CONTRACTION>& nodes, uint64_t code) {
  auto node = std::lower_bound(
      nodes.begin(), nodes.end(), code,
      [](const QN_UCA_CONTRACTION& n, uint64_t wanted) { return n.code < wanted; });
  if (node == nodes.end() || node->code != code) {
    node = nodes.insert(node, QN_UCA_CONTRACTION{code, {}, {}, {}, false, 0});
  }
  return &*node;
}

// Marks the rule's code points in the flag table and finds (or makes) the trie node that ends
// its contraction.
QN_UCA_CONTRACTION* contraction_node(QN_UCA_DATA* copy, const QN_TAILORING_RULE& rule) {
  uint8_t* flags = writable_contraction_flags(copy);
  std::vector<QN_UCA_CONTRACTION>& top = *writable_contractions(copy);
  const auto mark = [flags](uint64_t code, uint8_t bit) {
    flags[code % QN_CONTRACTION_FLAGS_SIZE] |= bit;
  };
  QN_UCA_CONTRACTION* node = nullptr;
  if (rule.with_context) {
    // Further code points of the context play no part.
    mark(rule.chars[0], QN_CONTEXT_PREVIOUS);
    mark(rule.chars[1], QN_CONTEXT_CURRENT);
    node = find_or_insert(find_or_insert(top, rule.chars[1])->context_children, rule.chars[0]);
    node->length = 2;
  } else {
    static constexpr uint8_t kMiddle[] = {QN_CNT_SECOND, QN_CNT_THIRD, QN_CNT_FOURTH, QN_CNT_FIFTH};
    const size_t length = sequence_length(rule.chars);
    mark(rule.chars[0], QN_CNT_FIRST);
    for (size_t i = 1; i + 1 < length; ++i) mark(rule.chars[i], kMiddle[i - 1]);
    mark(rule.chars[length - 1], QN_CNT_LAST);
    node = find_or_insert(top, rule.chars[0]);
    for (size_t i = 1; i < length; ++i) node = find_or_insert(node->children, rule.chars[i]);
    node->length = length;
  }
  node->is_tail = true;
  return node;
}

Target rule_target(QN_UCA_DATA* copy, const QN_TAILORING_RULE& rule) {
  if (is_contraction_rule(rule)) {
    QN_UCA_CONTRACTION* node = contraction_node(copy, rule);
    return {node->weights, kContractionCapacity};
  }
  const uint64_t c = rule.chars[0];
  const size_t length = copy->page_lengths[c >> 8];
  return {writable_pages(copy)[c >> 8] + (c & 0xFF) * length, length - 1};
}

// Weights are collected first: the reset may read the very slot that the rule rewrites.
using Weight_buffer = std::array<uint16_t, QN_TAILORING_LENGTH * kContractionCapacity>;

void append_weights(Weight_buffer& buffer, size_t& n, const uint16_t* weights) {
  for (; *weights != 0 && n < buffer.size(); ++weights) buffer[n++] = *weights;
}

// The weights of base[from..] that the scanner would give its first code point or the longest
// contraction there; returns how many code points they cover.
size_t next_reset_weights(const QN_UCA_DATA* copy, const uint64_t* base, size_t from, size_t length,
                          Weight_buffer& buffer, size_t& n) {
  if (copy->has_contractions) {
    for (size_t count = length - from; count >= 2; --count) {
      const QN_UCA_CONTRACTION* node =
          qn_uca_contraction_lookup(copy->contractions, base + from, count);
      if (node != nullptr) {
        append_weights(buffer, n, node->weights);
        return count;
      }
    }
  }
  const uint64_t c = base[from];
  if (c > copy->max_char) return 1;  // only base[0] is range-checked; the others add nothing
  if (const uint16_t* weights = qn_uca_table_weights(copy, c); weights != nullptr) {
    append_weights(buffer, n, weights);
  } else {
    const QN_UCA_IMPLICIT implicit = qn_uca_implicit_weights(c);
    const uint16_t pair[] = {implicit.first, implicit.second, 0};
    append_weights(buffer, n, pair);
  }
  return 1;
}

bool in_weight_range(int64_t weight) { return weight >= 0x0001 && weight <= 0xFFFF; }

// The 4.0.0 and 5.2.0 shift of the n weights in target.
uint32_t shift_primaries(const Target& target, size_t n, const QN_TAILORING_RULE& rule,
                         QN_SHIFT_METHOD shift_method) {
  if (rule.before_level == 1 && n < 2) return kResetBeforePrimaryIgnorable;
  if (n == 0) {
    if (rule.diff[0] == 0 || target.capacity == 0) return 0;
    if (!in_weight_range(rule.diff[0])) return kShiftOutOfRange;
    target.cells[0] = static_cast<uint16_t>(rule.diff[0]);
    return 0;
  }
  int64_t last = int64_t{target.cells[n - 1]} + rule.diff[0];
  if (rule.before_level == 1) {
    const int64_t lowered = int64_t{target.cells[n - 2]} - 1;
    if (!in_weight_range(lowered)) return kShiftOutOfRange;
    target.cells[n - 2] = static_cast<uint16_t>(lowered);
    if (shift_method == QN_SHIFT_EXPAND) last += 0x1000;
  }
  if (!in_weight_range(last)) return kShiftOutOfRange;
  target.cells[n - 1] = static_cast<uint16_t>(last);
  return 0;
}

}  // namespace

uint32_t apply_rule(QN_UCA_DATA* copy, const QN_TAILORING_RULE& rule,
                    QN_SHIFT_METHOD shift_method) {
  const Target target = rule_target(copy, rule);
  const size_t n = qn_uca_sequence_weights(copy, target.cells, 1, target.capacity, nullptr, rule,
                                           sequence_length(rule.base), copy->version);
  return shift_primaries(target, n, rule, shift_method);
}

}  // namespace quarn::charset::uca

size_t qn_uca_sequence_weights(const QN_UCA_DATA* copy, uint16_t* target, size_t stride,
                               size_t capacity, uint16_t*, const QN_TAILORING_RULE& rule,
                               size_t reset_length, QN_UCA_VERSION) {
  using namespace quarn::charset::uca;
  Weight_buffer buffer{};
  size_t n = 0;
  for (size_t from = 0; from < reset_length;) {
    from += next_reset_weights(copy, rule.base, from, reset_length, buffer, n);
  }
  n = std::min(n, capacity);
  // The end mark, and nothing left over from the slot's earlier weights.
  for (size_t i = 0; i <= capacity; ++i) target[i * stride] = i < n ? buffer[i] : 0;
  return n;
}
