// Value literals from untrusted text: a malformed literal is a Parser_error, a Float beyond
// the double range the documented out_of_range; nothing else may escape.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "fuzz/fuzz_finding.h"
#include "script_runner_value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const shcore::Value value = shcore::Value::parse(text);
    (void)value.descr();
  } catch (const shcore::Parser_error&) {
  } catch (const std::out_of_range& error) {
    quarn_fuzz::expect(
        std::string_view(error.what()).starts_with("Number out of the range of a Float: "),
        "an out_of_range other than the Float range error");
  } catch (const std::exception& error) {
    quarn_fuzz::finding(error.what());
  }
  return 0;
}
