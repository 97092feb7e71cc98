// The reorder ranges are computed here, at compile time: every record that shares a reorder
// record sees the same finished ranges from the start, and nothing writes them.
#include "uca/uca_collation_params.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace {

constexpr const QN_CHAR_GROUP_RANGE (&kGroups)[QN_CHAR_GROUP_COUNT] = kUcaCharGroups;

constexpr uint16_t kFirstScript = 0x1C47;

constexpr bool listed(std::initializer_list<QN_CHAR_GROUP> groups, QN_CHAR_GROUP group) {
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

constexpr const QN_CHAR_GROUP_RANGE& range_of(QN_CHAR_GROUP group) {
  return *std::find_if(std::begin(kGroups), std::end(kGroups),
                       [group](const QN_CHAR_GROUP_RANGE& g) { return g.group == group; });
}

// The listed groups move, in their order, to the start of the script primaries; what lay
// between them moves behind them.
constexpr QN_REORDER_PARAMS reorder(std::initializer_list<QN_CHAR_GROUP> groups) {
  QN_REORDER_PARAMS params{};
  uint32_t count = 0;
  uint16_t next = kFirstScript;
  const auto add = [&](uint16_t old_begin, uint16_t old_end) {
    const auto new_end = static_cast<uint16_t>(next + (old_end - old_begin));
    params.ranges[count++] = {old_begin, old_end, next, new_end};
    next = static_cast<uint16_t>(new_end + 1);
  };
  for (QN_CHAR_GROUP group : groups) {
    params.groups[count] = group;
    add(range_of(group).begin, range_of(group).end);
  }
  const QN_CHAR_GROUP_RANGE* previous = nullptr;
  for (const QN_CHAR_GROUP_RANGE& group : kGroups) {
    if (!listed(groups, group.group)) continue;
    params.max_weight = std::max(params.max_weight, group.end);
    if (previous == nullptr) {
      if (group.begin > kFirstScript) add(kFirstScript, static_cast<uint16_t>(group.begin - 1));
    } else if (group.begin - 1 > previous->end) {
      add(static_cast<uint16_t>(previous->end + 1), static_cast<uint16_t>(group.begin - 1));
    }
    previous = &group;
  }
  params.range_count = count;
  return params;
}

// After Latin and Kana, the Japanese order pairs the rest with a lead weight: the scanner
// writes a range whose new bounds are 0 as 0xFB86 followed by the weight itself, and Han
// characters (from 0x54A4 on) come between.
constexpr QN_REORDER_PARAMS japanese_reorder() {
  QN_REORDER_PARAMS params = reorder({QN_CHAR_GROUP_LATIN, QN_CHAR_GROUP_KANA});
  QN_REORDER_RANGE& last = params.ranges[params.range_count - 1];
  last.new_begin = last.new_end = 0;
  params.ranges[params.range_count++] = {static_cast<uint16_t>(range_of(QN_CHAR_GROUP_KANA).end + 1),
                                         0x54A3, 0, 0};
  params.max_weight = 0x54A3;
  return params;
}

constexpr QN_REORDER_PARAMS chinese_reorder() {
  QN_REORDER_PARAMS params{};
  params.ranges[0] = {0x1C47, 0x54A3, 0xBDC4, 0xF620};
  params.range_count = 1;
  params.max_weight = 0x54A3;
  return params;
}

}  // namespace

extern const QN_REORDER_PARAMS qn_latin_cyrillic_reorder_params =
    reorder({QN_CHAR_GROUP_LATIN, QN_CHAR_GROUP_CYRILLIC});
extern const QN_COLLATION_PARAMS qn_hr_collation_params = {&qn_latin_cyrillic_reorder_params,
                                                           false, 0};

extern const QN_REORDER_PARAMS qn_cyrillic_reorder_params = reorder({QN_CHAR_GROUP_CYRILLIC});
extern const QN_COLLATION_PARAMS qn_ru_collation_params = {&qn_cyrillic_reorder_params, false, 0};

extern const QN_REORDER_PARAMS qn_ja_reorder_params = japanese_reorder();
extern const QN_COLLATION_PARAMS qn_ja_collation_params = {&qn_ja_reorder_params, false, 0};

extern const QN_REORDER_PARAMS qn_zh_reorder_params = chinese_reorder();
extern const QN_COLLATION_PARAMS qn_zh_collation_params = {&qn_zh_reorder_params, false, 0};

extern const QN_COLLATION_PARAMS qn_da_collation_params = {nullptr, false, 1};
extern const QN_COLLATION_PARAMS qn_vi_collation_params = {nullptr, true, 0};
extern const QN_COLLATION_PARAMS qn_nb_collation_params = {nullptr, false, 0};
