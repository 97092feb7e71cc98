// The init and uninit slots of the Unicode collations: defaults, the rule text and the private
// weight record built from it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "catalogue/ascii_byte_tables.h"
#include "qn_charset_loader.h"
#include "records/charset_state.h"
#include "tables/unicode_case_pages.h"
#include "uca/uca_chinese_step.h"
#include "uca/uca_collation_params.h"
#include "uca/uca_han_pages.h"
#include "uca/uca900_computed_elements.h"
#include "uca/uca_implicit_weights.h"
#include "uca/uca_normalisation_rules.h"
#include "uca/uca_rule_step.h"
#include "uca/uca_tailored_copy.h"
#include "uca/uca_tailoring.h"

namespace quarn::charset::uca {
namespace {

constexpr uint32_t kRuleSyntaxError = 85;
// The widest slot a rule may need: six code points' worth, or a 9.0.0 page of 8 elements.
constexpr uint8_t kLongestPageLength = 25;

uint8_t element_length(unsigned elements) { return static_cast<uint8_t>(1 + 3 * elements); }

// Cells per code point that the weights the scanner computes for c need (c has no table
// weights, or is a Hangul syllable of 9.0.0 data): two implicit weights and the end mark; in
// 9.0.0 two implicit elements or up to three jamo elements.
uint8_t computed_length(QN_UCA_VERSION version, uint64_t c) {
  if (version != QN_UCA_900) return 3;
  return element_length(is_hangul_syllable_block(c) ? kComputedElements : 2);
}

// The same for every code point of a page.
uint8_t computed_page_length(QN_UCA_VERSION version, uint64_t page) {
  return std::max(computed_length(version, page << 8), computed_length(version, page << 8 | 0xFF));
}

// Cells per code point of a 9.0.0 page: 1 + 3 x its largest element count.
uint8_t uca900_page_length(const uint16_t* page) {
  uint16_t largest = 0;
  for (unsigned i = 0; i < 256; ++i) largest = std::max(largest, page[i]);
  return element_length(largest);
}

// The fields that init may change, so that a failure leaves the record as it found it.
class Record_fields {
 public:
  explicit Record_fields(CHARSET_INFO* cs)
      : cs_(cs),
        pad_char_code_(cs->pad_char_code),
        ctype_map_(cs->ctype_map),
        unicode_case_info_(cs->unicode_case_info),
        uca_data_(cs->uca_data) {}
  Record_fields(const Record_fields&) = delete;
  Record_fields& operator=(const Record_fields&) = delete;
  ~Record_fields() {
    if (kept_) return;
    cs_->pad_char_code = pad_char_code_;
    cs_->ctype_map = ctype_map_;
    cs_->unicode_case_info = unicode_case_info_;
    cs_->uca_data = uca_data_;
  }
  void keep() { kept_ = true; }

 private:
  CHARSET_INFO* cs_;
  uint8_t pad_char_code_;
  const uint8_t* ctype_map_;
  const QN_CASE_PAGES* unicode_case_info_;
  const QN_UCA_DATA* uca_data_;
  bool kept_ = false;
};

struct Rules_owner {
  ~Rules_owner() { qn_tailoring_rules_free(&rules); }
  QN_TAILORING_RULES rules{};
};

bool report_failure(QN_CHARSET_LOADER* loader, QN_CHARSET_ERRMSG* errmsg, uint32_t code) {
  errmsg->code = code;
  loader->report(QN_LOG_ERROR, code, errmsg->argument);
  return true;
}

// Errors 86, 87 and 91 name the reset, 88 the tailored code point and 89 the reset, the last
// two in the form of the rule text's escapes.
bool report_rule_failure(QN_CHARSET_LOADER* loader, QN_CHARSET_ERRMSG* errmsg, uint32_t code,
                         const QN_TAILORING_RULE& rule) {
  const bool names_tailored = code == kShiftOutOfRange;
  const uint64_t code_point = names_tailored ? rule.chars[0] : rule.base[0];
  if (code == kShiftOutOfRange || code == kResetOutOfRange) {
    std::snprintf(errmsg->argument, sizeof errmsg->argument, "u%04X",
                  static_cast<unsigned>(code_point));
  } else {
    std::snprintf(errmsg->argument, sizeof errmsg->argument, "U+%04lX",
                  static_cast<unsigned long>(code_point));
  }
  return report_failure(loader, errmsg, code);
}

// The weight record that the rules are applied to.
const QN_UCA_DATA* source_data(const QN_TAILORING_RULES& rules, const CHARSET_INFO* cs) {
  switch (rules.uca->version) {
    case QN_UCA_400:
      return &qn_uca_400_data;
    case QN_UCA_520:
      return &qn_uca_520_data;
    case QN_UCA_900:
      break;
  }
  return cs->uca_data;
}

// The copy with its own page-length and page-pointer arrays (the parent's values) and no page
// of its own yet; NULL when the loader has no memory.
Copy_ptr new_copy(const QN_UCA_DATA* source, const uint8_t* source_lengths,
                  const QN_UCA_DATA* parent, QN_CHARSET_LOADER* loader) {
  Copy_ptr copy(new QN_UCA_DATA(*source), Copy_deleter{loader});
  const uint64_t pages = page_count(source);
  copy->parent = parent;
  copy->page_lengths = nullptr;
  copy->pages = nullptr;
  copy->has_contractions = false;
  copy->contractions = nullptr;
  copy->contraction_flags = nullptr;
  copy->page_owned = new std::vector<uint8_t>(pages);
  auto* lengths = static_cast<uint8_t*>(loader->alloc_block(pages));
  copy->page_lengths = lengths;
  if (lengths == nullptr) return nullptr;
  auto* pointers = static_cast<uint16_t**>(loader->alloc_block(pages * sizeof(uint16_t*)));
  copy->pages = pointers;
  if (pointers == nullptr) return nullptr;
  std::memcpy(lengths, source_lengths, pages);
  std::memcpy(pointers, source->pages, pages * sizeof(uint16_t*));
  return copy;
}

// Page lengths for the rules, and the pages they rewrite (left NULL for copying).
void size_pages(const QN_TAILORING_RULES& rules, const QN_UCA_DATA* source,
                const uint8_t* source_lengths, QN_UCA_DATA* copy) {
  uint8_t* lengths = writable_page_lengths(copy);
  uint16_t** pages = writable_pages(copy);
  for (int64_t i = 0; i < rules.count; ++i) {
    const QN_TAILORING_RULE& rule = rules.rules[i];
    if (is_contraction_rule(rule)) continue;
    const uint64_t page = rule.chars[0] >> 8;
    const uint64_t base_page = rule.base[0] >> 8;
    // A reset without table weights weighs as the scanner weighs it.
    const bool computed = source->pages[base_page] == nullptr ||
                          (source->version == QN_UCA_900 && is_hangul_syllable_block(rule.base[0]));
    const uint8_t base_length = computed ? computed_length(source->version, rule.base[0])
                                         : source_lengths[base_page];
    uint8_t length = lengths[page];
    if (sequence_length(rule.base) >= 2) {
      length = kLongestPageLength;
    } else if (rule.diff[0] != 0 || rule.diff[1] != 0 || rule.diff[2] != 0) {
      length = std::max<uint8_t>(length, std::min<uint8_t>(base_length + 3, kLongestPageLength));
    } else {
      length = std::max(length, base_length);
    }
    // The page's other code points keep the weights they had without a page.
    if (source->pages[page] == nullptr) {
      length = std::max(length, computed_page_length(source->version, page));
    }
    lengths[page] = length;
    pages[page] = nullptr;
  }
}

bool has_contraction_rules(const QN_TAILORING_RULES& rules) {
  for (int64_t i = 0; i < rules.count; ++i) {
    if (is_contraction_rule(rules.rules[i])) return true;
  }
  return false;
}

// The range check of the rules' first tailored and first reset code points.
uint32_t range_error(const QN_TAILORING_RULES& rules, const QN_UCA_DATA* source,
                     const QN_TAILORING_RULE** failed) {
  for (int64_t i = 0; i < rules.count; ++i) {
    *failed = &rules.rules[i];
    if (rules.rules[i].chars[0] > source->max_char) return kShiftOutOfRange;
    if (rules.rules[i].base[0] > source->max_char) return kResetOutOfRange;
  }
  return 0;
}

// The data that the rules are applied to: the source record, with the Han pages of the
// Japanese or Chinese collation in place of its own, and its page lengths (computed for the
// 9.0.0 record, which has none).
class Source_view {
 public:
  Source_view(const QN_UCA_DATA* source, const QN_COLLATION_PARAMS* params)
      : view_(*source), chinese_(params == &qn_zh_collation_params) {
    const uint64_t count = page_count(source);
    if (source->version != QN_UCA_900) {
      lengths_.assign(source->page_lengths, source->page_lengths + count);
      return;
    }
    pages_.assign(source->pages, source->pages + count);
    if (params == &qn_ja_collation_params) {
      for (unsigned i = 0; i < kJaHanPageCount; ++i) pages_[kJaHanFirstPage + i] = qn_ja_han_pages[i];
    }
    if (chinese_) {
      for (unsigned i = 0; i < kZhHanPageCount; ++i) {
        if (qn_zh_han_pages[i] != nullptr) pages_[kZhHanFirstPage + i] = qn_zh_han_pages[i];
      }
    }
    view_.pages = pages_.data();
    lengths_.resize(count);
    for (uint64_t p = 0; p < count; ++p) {
      if (pages_[p] != nullptr) lengths_[p] = uca900_page_length(pages_[p]);
    }
  }
  Source_view(const Source_view&) = delete;
  Source_view& operator=(const Source_view&) = delete;

  [[nodiscard]] const QN_UCA_DATA* data() const { return &view_; }
  [[nodiscard]] const uint8_t* lengths() const { return lengths_.data(); }
  [[nodiscard]] bool chinese() const { return chinese_; }
  // A page that holds the Chinese step's results already.
  [[nodiscard]] bool is_chinese_han_page(uint64_t page) const {
    return chinese_ && page >= kZhHanFirstPage && page < kZhHanFirstPage + kZhHanPageCount &&
           qn_zh_han_pages[page - kZhHanFirstPage] != nullptr;
  }

 private:
  QN_UCA_DATA view_;
  std::vector<const uint16_t*> pages_;
  std::vector<uint8_t> lengths_;
  bool chinese_;
};

// The copy's own pages: those that rules rewrite, and in the Chinese collation every page with
// weights, which the Chinese step rewrites. True when the loader has no memory.
bool copy_pages(const CHARSET_INFO* cs, QN_CHARSET_LOADER* loader, const Source_view& source,
                QN_UCA_DATA* copy) {
  for (uint64_t page = 0; page < page_count(copy); ++page) {
    if (copy->page_lengths[page] == 0) continue;
    const bool rewritten = copy->pages[page] == nullptr;
    if (!rewritten && (!source.chinese() || source.is_chinese_han_page(page))) continue;
    if (qn_uca_copy_page(cs, loader, source.data(), copy, static_cast<unsigned>(page))) return true;
    if (source.chinese() && !source.is_chinese_han_page(page)) {
      apply_chinese_step(writable_pages(copy)[page]);
    }
  }
  return false;
}

// The rules that 9.0.0 tailorings and the collation parameters add to the text's.
bool add_parameter_rules(QN_TAILORING_RULES* rules, const QN_COLLATION_PARAMS* params) {
  if (rules->uca->version != QN_UCA_900) return true;
  if (!add_normalisation_rules(rules, params == &qn_zh_collation_params)) return false;
  return params == nullptr || !params->normalize || add_decomposition_rules(rules);
}

}  // namespace

bool is_static_data(const QN_UCA_DATA* uca) {
  return uca == &qn_uca_400_data || uca == &qn_uca_520_data || uca == &qn_uca_900_data;
}

void free_copy(QN_UCA_DATA* copy, QN_CHARSET_LOADER* loader) {
  delete writable_contractions(copy);
  delete[] writable_contraction_flags(copy);
  uint16_t** pages = writable_pages(copy);
  if (pages != nullptr && copy->page_owned != nullptr) {
    for (uint64_t p = 0; p < copy->page_owned->size(); ++p) {
      if ((*copy->page_owned)[p] != 0) loader->free_block(pages[p]);
    }
  }
  if (copy->page_lengths != nullptr) loader->free_block(writable_page_lengths(copy));
  if (pages != nullptr) loader->free_block(pages);
  delete copy->page_owned;
  delete copy;
}

}  // namespace quarn::charset::uca

bool qn_uca_copy_page(const CHARSET_INFO*, QN_CHARSET_LOADER* loader, const QN_UCA_DATA* source,
                      QN_UCA_DATA* copy, unsigned page) {
  using namespace quarn::charset::uca;
  const size_t length = copy->page_lengths[page];
  auto* cells = static_cast<uint16_t*>(loader->alloc_block(length * 256 * sizeof(uint16_t)));
  if (cells == nullptr) return true;
  writable_pages(copy)[page] = cells;
  (*copy->page_owned)[page] = 1;
  std::memset(cells, 0, length * 256 * sizeof(uint16_t));
  const uint16_t* from = source->pages[page];
  if (source->version == QN_UCA_900) {
    if (from != nullptr) {
      std::memcpy(cells, from, uca900_page_length(from) * 256 * sizeof(uint16_t));
      return false;
    }
    for (uint64_t i = 0; i < 256; ++i) {
      uint16_t elements[3 * kComputedElements];
      const unsigned count = computed_elements(source, uint64_t{page} << 8 | i, elements);
      cells[i] = static_cast<uint16_t>(count);
      for (unsigned k = 0; k < 3 * count; ++k) cells[QN_UCA900_ROW * (1 + k) + i] = elements[k];
    }
    return false;
  }
  const size_t from_length = source->page_lengths[page];
  for (uint64_t i = 0; i < 256; ++i) {
    uint16_t* slot = cells + i * length;
    if (from != nullptr) {
      std::memcpy(slot, from + i * from_length, from_length * sizeof(uint16_t));
    } else {
      const QN_UCA_IMPLICIT implicit = qn_uca_implicit_weights(uint64_t{page} << 8 | i);
      slot[0] = implicit.first;
      slot[1] = implicit.second;
    }
  }
  return false;
}

bool qn_uca_collation_init(CHARSET_INFO* cs, QN_CHARSET_LOADER* loader, QN_CHARSET_ERRMSG* errmsg) {
  using namespace quarn::charset::uca;
  Record_fields fields(cs);
  cs->pad_char_code = 0x20;
  cs->ctype_map = qn_ctype_utf8;
  if (cs->unicode_case_info == nullptr) cs->unicode_case_info = &qn_case_pages_default;
  if (cs->uca_data == nullptr) cs->uca_data = &qn_uca_400_data;
  if (cs->rules_text == nullptr) {
    fields.keep();
    return false;
  }

  QN_CHARSET_ERRMSG own_errmsg{};
  if (errmsg == nullptr) errmsg = &own_errmsg;
  *errmsg = QN_CHARSET_ERRMSG{};
  Rules_owner owner;
  QN_TAILORING_RULES& rules = owner.rules;
  rules.uca = cs->uca_data;
  rules.loader = loader;
  rules.errmsg = errmsg;
  rules.collation_name = cs->name;
  if (!qn_coll_rules_parse(cs->rules_text, std::strlen(cs->rules_text), &rules)) {
    return report_failure(loader, errmsg, kRuleSyntaxError);
  }

  const QN_COLLATION_PARAMS* params = cs->collation_params;
  if (!add_parameter_rules(&rules, params)) return true;

  const QN_UCA_DATA* source = source_data(rules, cs);
  if (source->version == QN_UCA_520) cs->unicode_case_info = &qn_case_pages_520;
  const QN_TAILORING_RULE* failed = nullptr;
  if (const uint32_t code = range_error(rules, source, &failed); code != 0) {
    return report_rule_failure(loader, errmsg, code, *failed);
  }

  const Source_view view(source, source->version == QN_UCA_900 ? params : nullptr);
  Copy_ptr copy = new_copy(view.data(), view.lengths(), source, loader);
  if (copy == nullptr) return true;
  // The Chinese shifts sort after the Chinese primaries, which reach above the root's extra.
  if (view.chinese()) copy->extra_primary = 0xF644;
  size_pages(rules, view.data(), view.lengths(), copy.get());
  if (has_contraction_rules(rules)) {
    copy->has_contractions = true;
    copy->contractions = new std::vector<QN_UCA_CONTRACTION>();
    copy->contraction_flags = new uint8_t[QN_CONTRACTION_FLAGS_SIZE]();
  }
  if (copy_pages(cs, loader, view, copy.get())) return true;
  const bool upper_first = source->version == QN_UCA_900 && params != nullptr &&
                           params->case_first == 1 && cs->compare_levels == 3;
  for (int64_t i = 0; i < rules.count; ++i) {
    if (const uint32_t code =
            apply_rule(copy.get(), rules.rules[i], rules.shift_method, upper_first);
        code != 0) {
      return report_rule_failure(loader, errmsg, code, rules.rules[i]);
    }
  }
  if (copy->version == QN_UCA_900) {
    loader->free_block(writable_page_lengths(copy.get()));
    copy->page_lengths = nullptr;
  }
  cs->uca_data = copy.release();
  fields.keep();
  return false;
}

void qn_uca_collation_uninit(CHARSET_INFO* cs, QN_CHARSET_LOADER* loader) {
  using namespace quarn::charset::uca;
  if (cs->uca_data == nullptr || is_static_data(cs->uca_data)) return;
  auto* copy = const_cast<QN_UCA_DATA*>(cs->uca_data);
  cs->uca_data = copy->parent;
  free_copy(copy, loader);
  quarn::charset::clear_state_bits(*cs, CS_STATE_READY);
}

bool qn_can_propagate_uca900(const CHARSET_INFO* cs, const uint8_t*, size_t) {
  return !cs->uca_data->has_contractions;
}
