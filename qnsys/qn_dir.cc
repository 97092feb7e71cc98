// Directory listings.
#include "qn_dir.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <type_traits>

#include "qn_error.h"
#include "qn_flags.h"
#include "qn_malloc.h"
#include "qn_mem_root.h"
#include "qn_path.h"
#include "qn_psi_keys.h"
#include "qn_strings.h"
#include "qn_sys_globals.h"
#include "qn_thread.h"
#include "qnsys/qn_stat_internal.h"

namespace {

// Reads a whole directory into one heap object that holds the public listing, its entry array and
// an arena for names and stat records. qn_dir opens the stream, add_entry copies each name and may
// stat it, and make_room moves the array to the heap once the inline slots are used up. Callers
// see just the embedded QN_DIR; qn_dirend gets back from it to the whole object and releases
// everything together.
constexpr unsigned kInlineEntries = 100;
constexpr unsigned kFirstHeapEntries = 200;
constexpr std::size_t kArenaBlockSize = 32768;

// A listing with its private storage; the public part comes first.
struct Dir_storage {
  QN_DIR dir;
  qn_psi_key key;
  QN_DIR_ENTRY inline_entries[kInlineEntries];
  QN_DIR_ENTRY* heap_entries;
  unsigned capacity;
  MEM_ROOT arena;  // names and status records
};
// storage_of casts a QN_DIR pointer back to its Dir_storage, which is valid only for a
// standard-layout type whose first member is dir.
static_assert(std::is_standard_layout_v<Dir_storage>);

Dir_storage* storage_of(QN_DIR* listing) { return reinterpret_cast<Dir_storage*>(listing); }

// Makes room for one more entry; false when the memory cannot be had.
bool make_room(Dir_storage& storage) {
  if (storage.dir.count < storage.capacity) return true;
  // Capacity goes from 100 inline slots to 200 on the heap, then 400, 800 and so on.
  const unsigned capacity =
      storage.heap_entries == nullptr ? kFirstHeapEntries : storage.capacity * 2;
  auto* grown = static_cast<QN_DIR_ENTRY*>(
      qn_malloc(storage.key, capacity * sizeof(QN_DIR_ENTRY), QN_FLAG_REPORT));
  if (grown == nullptr) return false;
  std::copy_n(storage.dir.entries, storage.dir.count, grown);
  // At the first growth heap_entries is still NULL, so the inline array never reaches qn_free.
  qn_free(storage.heap_entries);
  storage.heap_entries = grown;
  storage.dir.entries = grown;
  storage.capacity = capacity;
  return true;
}

// Whether path, ended by '/', fits a path buffer.
bool fits_as_directory(const char* path) {
  // path must not be empty, because its last character is read; qn_dir turns an empty path into
  // "." first.
  const std::size_t length = std::strlen(path);
  return length + (path[length - 1] == '/' ? 0 : 1) < QN_FN_REFLEN;
}

// Adds the entry called name; false on a failure of memory.
bool add_entry(Dir_storage& storage, const char* directory, const char* name, int flags) {
  char* copy = strdup_root(&storage.arena, name);
  if (copy == nullptr) return false;
  struct stat* status = nullptr;
  if ((flags & QN_DIR_WANT_STAT) != 0) {
    status = static_cast<struct stat*>(storage.arena.Alloc(sizeof(struct stat)));
    if (status == nullptr) return false;
    // When the stat fails without filling the record, st_mode stays 0 and the read-permission test
    // below drops the entry.
    std::memset(status, 0, sizeof *status);
    char path[QN_FN_REFLEN];
    char* const name_start = strmake(path, directory, QN_FN_REFLEN - 1);
    // With the directory "/tmp/" five characters are taken, so the name may have up to
    // QN_FN_REFLEN - 6.
    const std::size_t room = QN_FN_REFLEN - 1 - static_cast<std::size_t>(name_start - path);
    const bool fits = std::strlen(name) <= room;
    strmake(name_start, name, room);
    // A cut path would name another file; the entry counts as one that cannot be stat'ed.
    if (fits) {
      qn_stat(path, status, flags);
    } else {
      qnsys::fail_stat(path, ENAMETOOLONG, flags);
    }
    if ((status->st_mode & S_IRUSR) == 0) return true;  // skipped
  }
  if (!make_room(storage)) return false;
  storage.dir.entries[storage.dir.count++] = {copy, status};
  return true;
}

}  // namespace

extern "C" {

QN_DIR* qn_dir(const char* path, int flags) {
  char directory[QN_FN_REFLEN];
  const char* const source = path[0] != '\0' ? path : ".";
  Dir_storage* storage = nullptr;
  DIR* stream = nullptr;
  // A cut text would name another directory.
  if (fits_as_directory(source)) {
    convert_dirname(directory, source, nullptr);
    stream = opendir(directory);
  } else {
    errno = ENAMETOOLONG;
  }
  if (stream != nullptr) {
    void* memory = qn_malloc(key_memory_QN_DIR, sizeof(Dir_storage), flags);
    if (memory != nullptr) {
      storage = new (memory) Dir_storage{
          {nullptr, 0}, key_memory_QN_DIR, {},
          nullptr,      kInlineEntries,    MEM_ROOT(key_memory_QN_DIR, kArenaBlockSize)};
      storage->dir.entries = storage->inline_entries;
      bool failed = false;
      for (;;) {
        // readdir returns NULL both at the end and on failure; only a changed errno tells them
        // apart.
        errno = 0;
        const dirent* entry = readdir(stream);
        if (entry == nullptr) {
          failed = errno != 0;
          break;
        }
        if (!add_entry(*storage, directory, entry->d_name, flags)) {
          failed = true;
          break;
        }
      }
      if (!failed) {
        closedir(stream);
        if ((flags & QN_DIR_UNSORTED) == 0) {
          std::sort(storage->dir.entries, storage->dir.entries + storage->dir.count,
                    [](const QN_DIR_ENTRY& a, const QN_DIR_ENTRY& b) {
                      return std::strcmp(a.name, b.name) < 0;
                    });
        }
        return &storage->dir;
      }
    }
  }

  // Saved first, since closedir and the release of the listing may change errno. A failed
  // allocation also arrives here, with the stream still open.
  const int error = errno;
  if (stream != nullptr) closedir(stream);
  qn_dirend(storage != nullptr ? &storage->dir : nullptr);
  set_qn_errno(error);
  if ((flags & (QN_FLAG_REPORT | QN_FLAG_FATAL)) != 0) {
    char text[128];
    qn_error(QN_EE_DIR, 0, path, error, qn_strerror(text, sizeof text, error));
  }
  return nullptr;
}

void qn_dirend(QN_DIR* listing) {
  if (listing == nullptr) return;
  Dir_storage* storage = storage_of(listing);
  qn_free(storage->heap_entries);
  // The object was built by placement new, so its destructor, which ends the arena, has to be
  // called by hand before the block is freed.
  storage->~Dir_storage();
  qn_free(storage);
}

}  // extern "C"
