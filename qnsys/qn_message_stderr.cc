// The default error and local-message printers.
#include <cstdio>
#include <cstring>

#include "qn_error.h"
#include "qn_flags.h"
#include "qn_sys_globals.h"

namespace {

// Prints errors and local messages to standard error, behind the program's base name when
// qn_progname is set. Local messages are first formatted into a buffer with their level label and
// then take the same path.
const char* level_label(loglevel level) {
  switch (level) {
    case QN_LOG_ERROR:
      return "ERROR";
    case QN_LOG_WARNING:
      return "Warning";
    default:
      return "Note";
  }
}

}  // namespace

extern "C" {

void qn_message_stderr(unsigned int, const char* text, int flags) {
  // Flushing stdout first keeps earlier normal output ahead of the message when both go to one
  // terminal.
  std::fflush(stdout);
  if ((flags & QN_MSG_BELL) != 0) std::fputc('\a', stderr);
  if (qn_progname != nullptr) {
    const char* slash = std::strrchr(qn_progname, '/');
    const char* name = slash != nullptr ? slash + 1 : qn_progname;
    std::fprintf(stderr, "%.*s: ", static_cast<int>(std::strlen(name)), name);
  }
  std::fputs(text, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void qn_message_local_stderr(loglevel level, unsigned int number, va_list arguments) {
  char buffer[1024];
  const int prefix = std::snprintf(buffer, sizeof buffer, "[%s] ", level_label(level));
  char* text = buffer + prefix;
  // The prefix uses part of the buffer: "[Warning] " takes 10 bytes and leaves 1014, and longer
  // text is cut off.
  const size_t room = sizeof buffer - static_cast<size_t>(prefix);
  // Only the library's own numbers have a text here.
  if (number >= QN_EE_ERROR_FIRST && number <= QN_EE_ERROR_LAST) {
    std::vsnprintf(text, room, globerrs[number - 1], arguments);
  } else {
    std::snprintf(text, room, "Unknown error %u", number);
  }
  qn_message_stderr(0, buffer, 0);
}

}  // extern "C"
