// The object behind a file-system handle: a native caller's file system that a context reads
// its modules through.
#ifndef SCRIPT_ENGINE_FILE_SYSTEM_OBJECT_H_
#define SCRIPT_ENGINE_FILE_SYSTEM_OBJECT_H_

#include <cstdint>

#include "script_engine/platform/module_file_system.h"
#include "script_engine/platform_names.h"

namespace scriptrunner {

class FileSystemObject : public HandleObject, public platform::ModuleFileSystem {
 public:
  static constexpr std::string_view kKindName = "file system";

  [[nodiscard]] std::string_view kind_name() const override { return kKindName; }

  // Ties the file system to the context that the handle number `context` names; the number
  // is resolved by each operation on the thread that runs it.
  virtual void set_context(int64_t context) = 0;
};

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_FILE_SYSTEM_OBJECT_H_
