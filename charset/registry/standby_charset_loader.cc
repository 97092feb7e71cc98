/*
 * Drops every report and answers every load with null, leaving size untouched.
 */
#include "registry/standby_charset_loader.h"

namespace quarn::collation {

void Charset_loader::report(loglevel, unsigned, ...) {}

void* Charset_loader::load_file(const char*, size_t*) { return nullptr; }

}  // namespace quarn::collation
