// The descriptor registry and the open-file counters.
#include "qn_file.h"

#include <cstring>
#include <new>

#include "qn_flags.h"
#include "qn_malloc.h"
#include "qn_psi_keys.h"
#include "qn_sys_globals.h"
#include "qn_thread.h"
#include "qnsys/instrumented_lock_guard.h"
#include "qnsys/qn_file_internal.h"

namespace {

using file_info::OpenType;
using qnsys::Instrumented_lock_guard;

// Keeps a table from file descriptor to name and kind of opening, along with counters of open
// files and streams. RegisterFilename enlarges the table, moves the counters and stores a copy of
// the name; UnregisterFilename reverses this for one descriptor. Both work under THR_LOCK_open, as
// do the lookups, so that mutex must exist before QnFileInit runs. Registration does nothing
// outside the span between QnFileInit and QnFileEnd.
struct Entry {
  char* name;
  OpenType type;
};

// Indexed by descriptor; grows to the highest registered descriptor + 1, never shrinks while
// it lives. NULL entries while the registry does not exist.
Entry* entries = nullptr;
std::size_t entry_count = 0;
bool registry_exists = false;

// Makes room for fd; false when the memory cannot be had.
bool grow_to(int fd) {
  const std::size_t wanted = static_cast<std::size_t>(fd) + 1;
  if (wanted <= entry_count) return true;
  auto* grown = static_cast<Entry*>(
      qn_malloc(key_memory_qn_file_info, wanted * sizeof(Entry), QN_FLAG_ZEROFILL));
  if (grown == nullptr) return false;
  // Slots past the old count are not written here and rely on the zero fill.
  if (entry_count != 0) std::memcpy(grown, entries, entry_count * sizeof(Entry));
  qn_free(entries);
  entries = grown;
  entry_count = wanted;
  return true;
}

// qn_filename for a caller that holds THR_LOCK_open.
const char* filename_locked(int fd) {
  if (fd < 0 || static_cast<std::size_t>(fd) >= entry_count) return "<fd out of range>";
  const Entry& entry = entries[fd];
  if (entry.type == OpenType::UNOPEN) return "<unopen fd>";
  return entry.name != nullptr ? entry.name : "";
}

}  // namespace

namespace file_info {

// previous matters only for fdopen: a plain open counts 1 file, 0 streams and a total of 1, and
// the takeover makes that 0, 1 and 1.
void CountFileOpen(OpenType previous, OpenType kind) {
  switch (kind) {
    case OpenType::UNOPEN:
      return;
    case OpenType::STREAM_BY_FOPEN:
      ++qn_stream_opened;
      ++qn_file_total_opened;
      return;
    case OpenType::STREAM_BY_FDOPEN:
      if (previous != OpenType::UNOPEN) {
        // The stream takes over a descriptor already counted as a file.
        --qn_file_opened;
        ++qn_stream_opened;
      } else {
        ++qn_stream_opened;
        ++qn_file_total_opened;
      }
      return;
    default:
      ++qn_file_opened;
      ++qn_file_total_opened;
      return;
  }
}

void CountFileClose(OpenType kind) {
  switch (kind) {
    case OpenType::UNOPEN:
      return;
    case OpenType::STREAM_BY_FOPEN:
    case OpenType::STREAM_BY_FDOPEN:
      --qn_stream_opened;
      break;
    default:
      --qn_file_opened;
      break;
  }
  --qn_file_total_opened;
}

void RegisterFilename(int fd, const char* name, OpenType kind) {
  if (fd < 0) return;
  Instrumented_lock_guard lock(THR_LOCK_open);
  if (!registry_exists) return;
  // Thrown before any counter or entry changes; the guard unlocks during unwinding.
  if (!grow_to(fd)) throw std::bad_alloc();
  Entry& entry = entries[fd];
  // Needs the old type, so it comes before entry.type is overwritten.
  CountFileOpen(entry.type, kind);
  char* previous_name = entry.name;
  entry.name = name != nullptr ? qn_strdup(key_memory_qn_file_info, name, 0) : nullptr;
  entry.type = kind;
  // Freed last, so name may point to the entry's old string.
  qn_free(previous_name);
}

void UnregisterFilename(int fd) {
  Instrumented_lock_guard lock(THR_LOCK_open);
  if (fd < 0 || static_cast<std::size_t>(fd) >= entry_count) return;
  Entry& entry = entries[fd];
  // A second call for the same descriptor stops here, so nothing is counted down twice.
  if (entry.type == OpenType::UNOPEN) return;
  CountFileClose(entry.type);
  entry.type = OpenType::UNOPEN;
  qn_free(entry.name);
  entry.name = nullptr;
}

}  // namespace file_info

namespace qnsys {

// The copy is made under the lock, so it stays usable after the entry changes. size must be at
// least 1, or size - 1 wraps around.
void copy_filename(int fd, char* buffer, std::size_t size) {
  Instrumented_lock_guard lock(THR_LOCK_open);
  const char* name = filename_locked(fd);
  const std::size_t length = strnlen(name, size - 1);
  std::memcpy(buffer, name, length);
  buffer[length] = '\0';
}

}  // namespace qnsys

// The pointer may lead into the registry and is good only until the descriptor is registered again
// or unregistered, or QnFileEnd runs.
const char* qn_filename(int fd) {
  Instrumented_lock_guard lock(THR_LOCK_open);
  return filename_locked(fd);
}

void QnFileInit() {
  Instrumented_lock_guard lock(THR_LOCK_open);
  registry_exists = true;
}

void QnFileEnd() {
  Instrumented_lock_guard lock(THR_LOCK_open);
  // The open-file counters are left alone; qn_end still reads them after this call.
  for (std::size_t fd = 0; fd < entry_count; ++fd) qn_free(entries[fd].name);
  qn_free(entries);
  entries = nullptr;
  entry_count = 0;
  registry_exists = false;
}
