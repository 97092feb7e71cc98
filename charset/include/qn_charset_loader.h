// The loader that every init and uninit slot and the charset-file reader receive, so that the
// same records can be initialised inside and outside the library's own memory and file
// routines.
//
// The virtual functions keep this order (destructor first) because programs of the family
// derive their own loaders from this class.
//
// Threads: a loader is used by one thread at a time (the registry holds its mutex while init
// slots run).
#ifndef CHARSET_INCLUDE_QN_CHARSET_LOADER_H_
#define CHARSET_INCLUDE_QN_CHARSET_LOADER_H_

#include <cstddef>
#include <deque>

#include "qn_charset_info.h"
#include "qn_export.h"
#include "qn_loglevel.h"

class QN_EXPORT QN_CHARSET_LOADER {
 public:
  QN_CHARSET_LOADER() = default;
  QN_CHARSET_LOADER(const QN_CHARSET_LOADER&) = delete;
  QN_CHARSET_LOADER& operator=(const QN_CHARSET_LOADER&) = delete;

  // Frees every alloc_lasting block, in the order of allocation.
  virtual ~QN_CHARSET_LOADER();

  // Reports a message by error number with printf-style arguments.
  virtual void report(loglevel level, unsigned code, ...) = 0;

  // The whole file in a buffer from the system allocator (the caller releases it with free)
  // and its size in *size; NULL when it cannot be read.
  virtual void* load_file(const char* path, size_t* size) = 0;

  // Memory that lives as long as the loader (records, names and tables of charset files,
  // lexer maps); NULL on failure. The default takes it from malloc and remembers it.
  virtual void* alloc_lasting(size_t size);

  // General heap memory that its user releases with free_block. Default: malloc and free.
  virtual void* alloc_block(size_t size);
  virtual void free_block(void* block);

 private:
  std::deque<void*> lasting_blocks_;
};

#endif  // CHARSET_INCLUDE_QN_CHARSET_LOADER_H_
