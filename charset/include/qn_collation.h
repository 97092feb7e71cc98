// The collation registry's C++ interface: every collation record of the process, found by
// number, by collation name, or by character-set name as that set's primary collation.
//
// The registry starts from the built-in records and from the definitions of the charset
// directory's "Index.xml", and initialises each record lazily, on the first lookup that
// returns it (loading the record's charset file first when it has no complete tables). The
// family's programs normally use the front end (get_charset and its companions), which starts
// a registry on first use; this interface works on an explicit directory and loader.
//
// Threads: lookups may run on any number of threads at once, also while one of them loads a
// charset file. initialize and shutdown must not run concurrently with anything else.
#ifndef CHARSET_INCLUDE_QN_COLLATION_H_
#define CHARSET_INCLUDE_QN_COLLATION_H_

#include <cstddef>
#include <string_view>

#include "qn_charset_info.h"
#include "qn_export.h"

namespace quarn::collation {

// A normalised collation or character-set name: the bytes lower-cased through latin1's
// lower-case map (ASCII and Latin-1 letters fold), cut to at most kMaxLength bytes. NULL counts
// as the empty text. Building one allocates nothing.
class QN_EXPORT Name {
 public:
  static constexpr std::size_t kMaxLength = 256;

  explicit Name(const char* text);
  Name(const char* text, std::size_t length);

  [[nodiscard]] std::string_view text() const { return {normalized_, length_}; }
  // NUL-terminated.
  [[nodiscard]] const char* c_str() const { return normalized_; }
  friend bool operator==(const Name& a, const Name& b) { return a.text() == b.text(); }

 private:
  char normalized_[kMaxLength + 1];
  std::size_t length_ = 0;
};

// Creates the process's registry. directory: the charset directory, ending with '/' (NULL for
// none; its "Index.xml" is read at once). loader: used for every init, uninit and file read
// and kept until shutdown (NULL: a silent one of the registry's own, which reads no files).
// REQUIRES: no registry exists (call shutdown first).
// Throws std::bad_alloc when memory runs out.
QN_EXPORT void initialize(const char* directory, QN_CHARSET_LOADER* loader);

// Destroys the registry, if any: calls the uninit slot of every record that has one and
// leaves the records to be initialised again by a later registry.
QN_EXPORT void shutdown();

// The record, initialised, or NULL (none, no registry, or its init failed).
QN_EXPORT const CHARSET_INFO* find_by_name(const Name& name);
QN_EXPORT const CHARSET_INFO* find_by_id(unsigned id);
QN_EXPORT const CHARSET_INFO* find_primary(const Name& charset_name);

}  // namespace quarn::collation

#endif  // CHARSET_INCLUDE_QN_COLLATION_H_
