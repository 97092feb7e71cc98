/*
 * Raises into the script what a native callback left pending, choosing the C++ exception type by
 * the record's kind, and maps exception names to the typed kinds such a record carries.
 */
#include "script_engine/callback_exception.h"

#include <array>
#include <utility>

namespace scriptrunner {

using platform::HostErrorKind;

HostErrorKind custom_exception_kind(std::string_view identifier) {
  static constexpr std::array<std::pair<std::string_view, HostErrorKind>, 8> kKinds = {{
      {"IllegalArgumentException", HostErrorKind::kIllegalArgument},
      {"NoSuchFileException", HostErrorKind::kNoSuchFile},
      {"IOException", HostErrorKind::kIo},
      {"SecurityException", HostErrorKind::kSecurity},
      {"FileAlreadyExistsException", HostErrorKind::kFileAlreadyExists},
      {"DirectoryNotEmptyException", HostErrorKind::kDirectoryNotEmpty},
      {"NotDirectoryException", HostErrorKind::kNotDirectory},
      {"UnsupportedOperationException", HostErrorKind::kUnsupported},
  }};
  // A linear search over the table; "IOException" stops at the third entry and gives kIo.
  for (const auto& [name, kind] : kKinds) {
    if (name == identifier) return kind;
  }
  // An unlisted name is no error: "TypeError" gives kRuntime.
  return HostErrorKind::kRuntime;
}

void raise_callback_exception(const std::optional<CallbackException>& pending) {
  if (!pending) return;
  switch (pending->kind) {
    case CallbackException::Kind::kObject:
      throw platform::ThrownValue(pending->object);
    case CallbackException::Kind::kCustom:
      throw platform::HostException(pending->message, pending->typed, true);
    // Leaves the switch for the untyped throw below it, so that a pending record cannot end in a
    // normal return.
    case CallbackException::Kind::kMessage:
      break;
  }
  throw platform::HostException(pending->message);
}

}  // namespace scriptrunner
