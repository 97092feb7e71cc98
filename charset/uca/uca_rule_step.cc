// The rule step of tailoring: the cells a rule writes, the weights of its reset and the shift,
// for the primary-only data of 4.0.0 and 5.2.0 and the three-level data of 9.0.0.
#include "uca/uca_rule_step.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "uca/uca900_computed_elements.h"
#include "uca/uca_implicit_weights.h"
#include "uca/uca_tailored_copy.h"
#include "uca/uca_tailoring.h"

namespace quarn::charset::uca {
namespace {

// Cells of a contraction's weights before their end mark.
constexpr size_t kContractionCapacity = 24;

// Cells written every stride cells: the weights of a 4.0.0/5.2.0 slot, or the elements of a
// 9.0.0 slot or contraction as (primary, secondary, tertiary) triples.
struct Target {
  uint16_t* first;
  size_t stride;
  size_t capacity;      // cells that fit (4.0.0/5.2.0: before the end mark)
  uint16_t* count;      // 9.0.0: the element count; else NULL
  uint16_t& operator[](size_t i) const { return first[i * stride]; }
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
  const bool elements = copy->version == QN_UCA_900;
  if (is_contraction_rule(rule)) {
    QN_UCA_CONTRACTION* node = contraction_node(copy, rule);
    std::fill(std::begin(node->weights), std::end(node->weights), 0);
    return {node->weights, 1, kContractionCapacity,
            elements ? &node->weights[kContractionCapacity] : nullptr};
  }
  const uint64_t c = rule.chars[0];
  const size_t length = copy->page_lengths[c >> 8];
  uint16_t* page = writable_pages(copy)[c >> 8];
  if (elements) return {page + QN_UCA900_ROW + (c & 0xFF), QN_UCA900_ROW, length - 1, page + (c & 0xFF)};
  return {page + (c & 0xFF) * length, 1, length - 1, nullptr};
}

// Weights are collected first: the reset may read the very slot that the rule rewrites. Room
// for six code points' weights (or elements) and the 9.0.0 extra element.
using Weight_buffer = std::array<uint16_t, QN_TAILORING_LENGTH * kContractionCapacity + 3>;

void append_weights(Weight_buffer& buffer, size_t& n, const uint16_t* weights) {
  for (; *weights != 0 && n < buffer.size(); ++weights) buffer[n++] = *weights;
}

void append_cells(Weight_buffer& buffer, size_t& n, const uint16_t* cells, size_t count) {
  for (size_t i = 0; i < count && n < buffer.size(); ++i) buffer[n++] = cells[i];
}

// The 9.0.0 elements of c as the scanner finds them.
void append_elements(const QN_UCA_DATA* copy, uint64_t c, Weight_buffer& buffer, size_t& n) {
  const uint16_t* page = qn_uca_page(copy, c);
  if (page == nullptr || is_hangul_syllable_block(c)) {
    uint16_t cells[3 * kComputedElements];
    append_cells(buffer, n, cells, 3 * computed_elements(copy, c, cells));
    return;
  }
  for (unsigned k = 0; k < qn_uca900_element_count(page, c); ++k) {
    const uint16_t element[] = {qn_uca900_weight(page, c, k, 0), qn_uca900_weight(page, c, k, 1),
                                qn_uca900_weight(page, c, k, 2)};
    append_cells(buffer, n, element, 3);
  }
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
        if (copy->version == QN_UCA_900) {
          append_cells(buffer, n, node->weights, 3 * size_t{node->weights[kContractionCapacity]});
        } else {
          append_weights(buffer, n, node->weights);
        }
        return count;
      }
    }
  }
  const uint64_t c = base[from];
  if (c > copy->max_char) return 1;  // only base[0] is range-checked; the others add nothing
  if (copy->version == QN_UCA_900) {
    append_elements(copy, c, buffer, n);
  } else if (const uint16_t* weights = qn_uca_table_weights(copy, c); weights != nullptr) {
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
    target[0] = static_cast<uint16_t>(rule.diff[0]);
    return 0;
  }
  int64_t last = int64_t{target[n - 1]} + rule.diff[0];
  if (rule.before_level == 1) {
    const int64_t lowered = int64_t{target[n - 2]} - 1;
    if (!in_weight_range(lowered)) return kShiftOutOfRange;
    target[n - 2] = static_cast<uint16_t>(lowered);
    if (shift_method == QN_SHIFT_EXPAND) last += 0x1000;
  }
  if (!in_weight_range(last)) return kShiftOutOfRange;
  target[n - 1] = static_cast<uint16_t>(last);
  return 0;
}

// The 9.0.0 shift of the n elements in target: the last one moves by the differences, and a
// "[before N]" reset lowers the level-N weight of the nearest element before it that has one.
uint32_t shift_elements(const Target& target, size_t n, const QN_TAILORING_RULE& rule,
                        QN_SHIFT_METHOD shift_method) {
  struct Before {
    uint32_t error;
    uint16_t expand;
  };
  static constexpr Before kBefore[] = {{kResetBeforePrimaryIgnorable, 0x1000},
                                       {kResetBeforeSecondaryIgnorable, 0x100},
                                       {kResetBeforeTertiaryIgnorable, 0x10}};
  const bool before = rule.before_level >= 1 && rule.before_level <= 3;
  if (n == 0) return before ? kBefore[rule.before_level - 1].error : 0;
  const size_t last = 3 * (n - 1);
  for (unsigned level = 0; level < 3; ++level) {
    target[last + level] = static_cast<uint16_t>(target[last + level] + rule.diff[level]);
  }
  if (!before) return 0;
  const size_t level = rule.before_level - 1;
  for (size_t k = n - 1; k-- > 0;) {
    if (target[3 * k + level] == 0) continue;
    target[3 * k + level] = static_cast<uint16_t>(target[3 * k + level] - 1);
    if (shift_method == QN_SHIFT_EXPAND) {
      target[last + level] = static_cast<uint16_t>(target[last + level] + kBefore[level].expand);
    }
    return 0;
  }
  return kBefore[level].error;
}

// The 9.0.0 root elements with a non-zero primary of the rule's own code points, each as
// (tertiary, position in chars).
struct Root_element {
  uint16_t tertiary;
  size_t code_point;
};

bool is_upper_tertiary(uint16_t t) {
  return t == 0x08 || t == 0x09 || t == 0x0A || t == 0x0B || t == 0x0C || t == 0x0E ||
         t == 0x11 || t == 0x12 || t == 0x1D;
}

// Carries the case mark of a marked tertiary (0x100 and above) on to the tertiaries after it.
void propagate_case(const Target& target, size_t n, uint16_t mark) {
  for (size_t k = 0; k < n; ++k) {
    uint16_t& t = target[3 * k + 2];
    if (t >= 0x101) {
      mark = t & 0xFF00;
    } else if (t != 0) {
      t |= mark;
    }
  }
}

// Upper case first: the tailored elements take the case of the root elements of the tailored
// code points, 0x100 for upper case and 0x300 for lower case in the tertiary's high byte.
void mark_case(const Target& target, size_t n, const QN_TAILORING_RULE& rule,
               uint16_t extra_primary) {
  for (size_t k = 0; k < n; ++k) {
    if (target[3 * k + 2] >= 0x101) return propagate_case(target, n, 0);
  }
  const bool shifted_primary = rule.before_level == 1 || rule.diff[0] != 0;
  size_t with_primary = 0;
  for (size_t k = 0; k < n; ++k) with_primary += target[3 * k] != 0;
  const size_t p = with_primary - (shifted_primary && with_primary > 0 ? 1 : 0);

  std::vector<Root_element> root;
  const size_t length = sequence_length(rule.chars);
  for (size_t i = 0; i < length; ++i) {
    Weight_buffer cells{};
    size_t count = 0;
    append_elements(&qn_uca_900_data, rule.chars[i], cells, count);
    for (size_t c = 0; c + 2 < count; c += 3) {
      if (cells[c] != 0) root.push_back({cells[c + 2], i});
    }
  }
  const size_t q = root.size();
  size_t k = q <= p ? q : (p > 0 ? p - 1 : 0);
  uint16_t mark = 0;
  size_t last_marked = 0;
  bool marked_any = false;
  size_t uppers_left = 0;
  size_t lowers_left = 0;
  size_t search = 0;
  size_t current_code_point = 0;
  for (const Root_element& element : root) {
    const bool upper = is_upper_tertiary(element.tertiary);
    if (k == 0) {
      (upper ? uppers_left : lowers_left) += 1;
      continue;
    }
    if (element.code_point != current_code_point) {
      current_code_point = element.code_point;
      search = 0;
    }
    while (search < n && target[3 * search] == 0) ++search;
    if (search == n) continue;
    mark = upper ? 0x100 : 0x300;
    target[3 * search + 2] |= mark;
    last_marked = search++;
    marked_any = true;
    --k;
  }
  if (q > p) {
    // The remaining root elements' case goes to the last element with a primary (the one
    // before it when the shift adds the extra element).
    mark = uppers_left == 0 ? 0x300 : lowers_left == 0 ? 0x100 : 0x200;
    size_t skip = shifted_primary ? 1 : 0;
    for (size_t e = n; e-- > 0;) {
      if (target[3 * e] == 0 || skip-- > 0) continue;
      if (target[3 * e] < extra_primary) target[3 * e + 2] |= mark;
      break;
    }
  } else if (q < p) {
    const size_t e = marked_any ? last_marked + 1 : 0;
    if (e < n && target[3 * e] != 0 && target[3 * e] < extra_primary) target[3 * e + 2] = 0;
  }
  propagate_case(target, n, mark);
}

}  // namespace

uint32_t apply_rule(QN_UCA_DATA* copy, const QN_TAILORING_RULE& rule,
                    QN_SHIFT_METHOD shift_method, bool upper_first) {
  const Target target = rule_target(copy, rule);
  const size_t n = qn_uca_sequence_weights(copy, target.first, target.stride, target.capacity,
                                           target.count, rule, sequence_length(rule.base),
                                           copy->version);
  if (upper_first) mark_case(target, n, rule, copy->extra_primary);
  return copy->version == QN_UCA_900 ? shift_elements(target, n, rule, shift_method)
                                     : shift_primaries(target, n, rule, shift_method);
}

}  // namespace quarn::charset::uca

size_t qn_uca_sequence_weights(const QN_UCA_DATA* copy, uint16_t* target, size_t stride,
                               size_t capacity, uint16_t* count_cell,
                               const QN_TAILORING_RULE& rule, size_t reset_length,
                               QN_UCA_VERSION version) {
  using namespace quarn::charset::uca;
  Weight_buffer buffer{};
  size_t n = 0;
  for (size_t from = 0; from < reset_length;) {
    from += next_reset_weights(copy, rule.base, from, reset_length, buffer, n);
  }
  if (version != QN_UCA_900) {
    n = std::min(n, capacity);
    // The end mark, and nothing left over from the slot's earlier weights.
    for (size_t i = 0; i <= capacity; ++i) target[i * stride] = i < n ? buffer[i] : 0;
    return n;
  }
  // A shift appends the extra element, which sorts after everything the data weighs.
  const bool primary = rule.diff[0] != 0;
  const bool secondary = rule.diff[1] != 0;
  const bool tertiary = rule.diff[2] != 0;
  if (primary || secondary || tertiary) {
    const uint16_t extra[] = {primary ? copy->extra_primary : uint16_t{0},
                              secondary ? copy->extra_secondary : uint16_t{0},
                              tertiary ? copy->extra_tertiary : uint16_t{0}};
    append_cells(buffer, n, extra, 3);
  }
  // Only whole elements that fit are kept, at most eight.
  const size_t elements = std::min({n / 3, size_t{8}, capacity / 3});
  for (size_t i = 0; i < capacity; ++i) target[i * stride] = i < 3 * elements ? buffer[i] : 0;
  if (count_cell != nullptr) *count_cell = static_cast<uint16_t>(elements);
  return elements;
}
