// Configuration exposure: on a configuration dump the loader calls each plugin's
// expose_configuration, whose exposer publishes every option with its current value and
// its default. The harness keeps what was published in a process-wide dump.

#ifndef ROUTER_HARNESS_CONFIG_EXPOSER_H_
#define ROUTER_HARNESS_CONFIG_EXPOSER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "router/harness/config.h"
#include "router/harness/export.h"

namespace quarn_harness {

using OptionValue = std::variant<std::monostate, int64_t, bool, double, std::string>;

// One published option. `section_id` is the exposer's section, or ("common", "") for an
// option of the common part.
struct ExposedOption {
  std::pair<std::string, std::string> section_id;
  int mode;  // 0 for the initial dump, 1 otherwise
  std::string name;
  OptionValue value;
  OptionValue default_value;

  bool operator==(const ExposedOption&) const = default;
};

class QUARN_HARNESS_EXPORT SectionConfigExposer {
 public:
  using SectionId = std::pair<std::string, std::string>;

  SectionConfigExposer(bool initial, const ConfigSection& default_section,
                       const SectionId& section_id);
  virtual ~SectionConfigExposer();

  virtual void expose() = 0;

  void expose_option(std::string_view name, const OptionValue& value,
                     const OptionValue& default_value, bool is_common);

 protected:
  int mode;
  const ConfigSection& default_section;
  SectionId section_id;
  SectionId common_section_id;
};

// The process-wide record of published options, oldest first. Thread-safe.
QUARN_HARNESS_EXPORT std::vector<ExposedOption> exposure_dump();
QUARN_HARNESS_EXPORT void clear_exposure_dump();

// "section[:key] name=value (default default)", values as JSON-like literals.
QUARN_HARNESS_EXPORT std::string to_string(const ExposedOption& option);
QUARN_HARNESS_EXPORT std::string to_string(const OptionValue& value);

}  // namespace quarn_harness

#endif  // ROUTER_HARNESS_CONFIG_EXPOSER_H_
