// Charset definition files: "Index.xml" and one file per character set in the charset
// directory, read by the registry.
//
// A file defines 8-bit character sets with their maps and collations, and collations over the
// built-in Unicode character sets whose order is given as LDML-style tailoring rules, which
// the reader turns into the rule text of the Unicode tailoring parser.
//
// REQUIRES: the caller serialises file reading (the registry's init mutex).
#ifndef CHARSET_REGISTRY_CHARSET_FILE_H_
#define CHARSET_REGISTRY_CHARSET_FILE_H_

#include <cstddef>

#include "qn_charset_info.h"

// Reads one charset XML text and adds every complete collation to the process's registry as
// it goes, in memory from the loader's alloc_lasting; warnings and refused collations are
// reported through the loader. Returns true on failure, with error->argument set to
// "at line L pos P: <what>"; collations added before the failure stay.
[[nodiscard]] bool qn_charset_file_parse(QN_CHARSET_LOADER* loader, const char* text,
                                         std::size_t length, QN_CHARSET_ERRMSG* error);

#endif  // CHARSET_REGISTRY_CHARSET_FILE_H_
