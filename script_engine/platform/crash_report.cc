/*
 * Builds one line about a segmentation fault piece by piece in a stack buffer, hands it to the
 * log, flushes and leaves through the log's fatal exit. Details whose source pointer is null are
 * left out; the register values appear only on x86-64.
 */
#include "script_engine/platform/crash_report.h"

#include <ucontext.h>

#include <cstdint>
#include <cstring>

namespace scriptrunner::platform {
namespace {

// Appends to a fixed buffer; what does not fit is cut.
class ReportBuffer {
 public:
  void text(const char* part) {
    while (*part != '\0' && length_ < sizeof(bytes_)) bytes_[length_++] = *part++;
  }
  // Digits come out lowest first and are copied back in reverse: 26 in base 16 yields a, then 1,
  // and prints as 0x1a. The 24 places hold the 20 decimal digits of the largest 64-bit value.
  void number(uint64_t value, int base) {
    char digits[24];
    int count = 0;
    // Runs at least once, so that zero prints as 0.
    do {
      digits[count++] = "0123456789abcdef"[value % static_cast<uint64_t>(base)];
      value /= static_cast<uint64_t>(base);
    } while (value != 0);
    if (base == 16) text("0x");
    while (count > 0 && length_ < sizeof(bytes_)) bytes_[length_++] = digits[--count];
  }
  [[nodiscard]] std::string_view view() const { return {bytes_, length_}; }

 private:
  char bytes_[512];
  size_t length_ = 0;
};

}  // namespace

void report_crash(const RuntimeLog& log, IsolateThread* thread, const siginfo_t* signal_info,
                  const void* signal_context) {
  if (thread != nullptr) thread->mark_crashed();
  ReportBuffer report;
  report.text("Segmentation fault");
  if (signal_info != nullptr) {
    report.text(": signal ");
    report.number(static_cast<uint64_t>(signal_info->si_signo), 10);
    report.text(", code ");
    // Goes through 32 bits first, so a negative code prints in its unsigned 32-bit form: -6
    // becomes 4294967290.
    report.number(static_cast<uint64_t>(static_cast<uint32_t>(signal_info->si_code)), 10);
    report.text(", address ");
    report.number(reinterpret_cast<uintptr_t>(signal_info->si_addr), 16);
  }
#if defined(__x86_64__)
  if (signal_context != nullptr) {
    const auto* machine = &static_cast<const ucontext_t*>(signal_context)->uc_mcontext;
    report.text(", instruction pointer ");
    report.number(static_cast<uint64_t>(machine->gregs[REG_RIP]), 16);
    report.text(", stack pointer ");
    report.number(static_cast<uint64_t>(machine->gregs[REG_RSP]), 16);
  }
#endif
  report.text(thread != nullptr ? ", in a call of an attached thread of the isolate\n"
                                : ", outside any call of the isolate\n");
  log.write(report.view());
  log.flush();
  log.fatal_exit(thread);
}

}  // namespace scriptrunner::platform
