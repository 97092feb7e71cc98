/*
 * Decides when a source counts as a module, validates MIME types and loads sources from host
 * files.
 */
#include "script_engine/source.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "script_engine/platform/host_files.h"

namespace scriptrunner {

bool SourceText::is_module() const {
  return mime_type == kModuleMimeType || name.ends_with(".mjs");
}

void SourceBuilder::set_mime_type(std::string mime_type) {
  const size_t slash = mime_type.find('/');
  // The count rules out a missing slash, so the npos case and the wrapped size of an empty string
  // do no harm. 'text/' fails because its slash, at 4, is the last of 5 characters.
  const bool valid = std::count(mime_type.begin(), mime_type.end(), '/') == 1 && slash != 0 &&
                     slash != mime_type.size() - 1;
  if (!valid) {
    fail(FailureKind::kIllegalArgument,
         "Invalid MIME type '" + mime_type +
             "' provided. A MIME type consists of a type and a subtype separated by '/'.");
  }
  text.mime_type = std::move(mime_type);
}

std::shared_ptr<Source> Source::from_file(std::string language, std::string path) {
  std::string code;
  try {
    code = platform::read_host_file(path);
  } catch (const std::system_error& failure) {
    fail(FailureKind::kIo,
         "Cannot read the source file '" + path + "': " + std::strerror(failure.code().value()));
  }
  // No MIME type is set, so a file is a module only if its path ends in '.mjs'.
  return std::make_shared<Source>(
      SourceText{std::move(language), std::move(path), std::move(code), std::nullopt});
}

}  // namespace scriptrunner
