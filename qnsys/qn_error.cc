// Numbered reports: the range list, formatting and the hand-over to the hooks.
#include "qn_error.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "qn_flags.h"
#include "qn_malloc.h"
#include "qn_psi_keys.h"
#include "qnsys/utf8_sanitize.h"

namespace {

// The library's own range; never on the heap and never removed.
qn_error_range builtin_range = {nullptr, &get_global_errmsg, QN_EE_ERROR_FIRST, QN_EE_ERROR_LAST};
// Sorted by number without overlaps; lookup and registration both rely on this.
qn_error_range* error_ranges = &builtin_range;

qn_error_handler_fn current_error_hook() {
  // qn_malloc may swap the hook from another thread just before a fatal report.
  return std::atomic_ref<qn_error_handler_fn>(error_handler_hook).load();
}

}  // namespace

extern "C" {

qn_error_handler_fn error_handler_hook = &qn_message_stderr;
qn_local_message_fn local_message_hook = &qn_message_local_stderr;

const char* qn_get_err_msg(int number) {
  // Skips the ranges that end below number; the next one either contains it or begins above it,
  // which means a gap with no message.
  const qn_error_range* range = error_ranges;
  while (range != nullptr && range->last < number) range = range->next;
  if (range == nullptr || range->first > number) return nullptr;
  const char* text = range->lookup(number);
  // An empty text counts as missing, so qn_error prints its "Unknown error" line for it.
  return text != nullptr && *text != '\0' ? text : nullptr;
}

void qn_error(int number, int flags, ...) {
  char buffer[QN_ERRMSGSIZE];
  const char* format = qn_get_err_msg(number);
  if (format != nullptr) {
    va_list arguments;
    va_start(arguments, flags);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
  } else {
    std::snprintf(buffer, sizeof buffer, "Unknown error %d", number);
  }
  // Done on the finished text, since vsnprintf may have cut a multibyte character at the buffer's
  // end.
  qnsys::replace_ill_formed_utf8(buffer);
  current_error_hook()(static_cast<unsigned>(number), buffer, flags);
}

// vsnprintf uses up arguments; the caller that started the list still has to end it, as
// qn_printf_error does.
void qn_printv_error(unsigned int number, const char* format, int flags, va_list arguments) {
  char buffer[QN_ERRMSGSIZE];
  std::vsnprintf(buffer, sizeof buffer, format, arguments);
  current_error_hook()(number, buffer, flags);
}

void qn_printf_error(unsigned int number, const char* format, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  qn_printv_error(number, format, flags, arguments);
  va_end(arguments);
}

// text goes to the hook unformatted, so a '%' in it is not interpreted here.
void qn_message(unsigned int number, const char* text, int flags) {
  current_error_hook()(number, text, flags);
}

bool qn_error_register(qn_error_lookup_fn lookup, int first, int last) {
  if (first > last) return true;
  auto* node = static_cast<qn_error_range*>(
      qn_malloc(key_memory_qn_err_head, sizeof(qn_error_range), QN_FLAG_REPORT));
  if (node == nullptr) return true;
  node->lookup = lookup;
  node->first = first;
  node->last = last;
  // The walk stops at the first range ending at or after first, the only one that must be checked
  // for overlap. With 10-19 and 30-39 registered, 15-25 stops at 10-19 and is refused, while 20-25
  // stops at 30-39 and goes in before it.
  qn_error_range** link = &error_ranges;
  while (*link != nullptr && (*link)->last < first) link = &(*link)->next;
  if (*link != nullptr && last >= (*link)->first) {
    qn_free(node);
    return true;
  }
  node->next = *link;
  *link = node;
  return false;
}

// Both bounds must match a registered range exactly; true means nothing was removed.
bool qn_error_unregister(int first, int last) {
  for (qn_error_range** link = &error_ranges; *link != nullptr; link = &(*link)->next) {
    qn_error_range* range = *link;
    if (range->first == first && range->last == last) {
      if (range == &builtin_range) return true;
      *link = range->next;
      qn_free(range);
      return false;
    }
  }
  return true;
}

void qn_error_unregister_all(void) {
  qn_error_range* range = error_ranges;
  while (range != nullptr) {
    // Read before the node is freed.
    qn_error_range* next = range->next;
    if (range != &builtin_range) qn_free(range);
    range = next;
  }
  // The built-in node may still link to a node just freed.
  builtin_range.next = nullptr;
  error_ranges = &builtin_range;
}

void qn_message_local(loglevel level, unsigned int number, ...) {
  va_list arguments;
  va_start(arguments, number);
  local_message_hook(level, number, arguments);
  va_end(arguments);
}

}  // extern "C"
