// The loader a registry makes for itself when it is given none: it reports nothing and reads
// no files, so the registry serves the built-in records only; memory comes from the base
// class.
#ifndef CHARSET_REGISTRY_STANDBY_CHARSET_LOADER_H_
#define CHARSET_REGISTRY_STANDBY_CHARSET_LOADER_H_

#include "qn_charset_loader.h"

namespace quarn::collation {

class Charset_loader final : public QN_CHARSET_LOADER {
 public:
  void report(loglevel level, unsigned code, ...) override;
  void* load_file(const char* path, size_t* size) override;
};

}  // namespace quarn::collation

#endif  // CHARSET_REGISTRY_STANDBY_CHARSET_LOADER_H_
