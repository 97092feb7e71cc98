/*
 * Answers lookups of character sets and collations, by id or by name, from one process-wide
 * registry. Lookups go through registry(), which on first use creates a Qnsys_charset_loader,
 * starts the registry with it and fills all_charsets; after that it only reads the started flag.
 * The by-name functions build a Name key, apply the utf8 to utf8mb3 alias where it fits, and
 * report a miss through report_unknown when the flags ask for it. The loader gives the registry
 * its file contents, memory and report channel. charset_uninit undoes the start, so the next
 * lookup begins afresh.
 */
#include "qnsys/charset.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "charset/registry/collation_registry.h"
#include "qn_charsets.h"
#include "qn_collation.h"
#include "qn_dir.h"
#include "qn_error.h"
#include "qn_file.h"
#include "qn_flags.h"
#include "qn_malloc.h"
#include "qn_path.h"
#include "qn_psi.h"
#include "qn_psi_keys.h"
#include "qn_strings.h"
#include "qn_sys_globals.h"

namespace {

using quarn::collation::CollationRegistry;
using quarn::collation::Name;

constexpr unsigned kUnknownCharset = 22;
constexpr unsigned kUnknownCollation = 28;
constexpr const char* kDefaultCharsetsDir = "/usr/local/quarn/share/charsets/";

// Default reporter: it drops the report, so a program that sets no hook gets no output from the
// loader.
void report_nothing(loglevel, unsigned, va_list) {}

// Registry start is once-only, but charset_uninit must be able to undo it (a standard
// once-flag cannot be reset): a flag that lookups read without the lock, set under it.
std::mutex start_mutex;
std::atomic<bool> started{false};
Qnsys_charset_loader* front_loader = nullptr;  // guarded by start_mutex

// Starts a registry with the front end's loader and publishes its records in all_charsets.
void init_available_charsets() {
  // Runs with start_mutex held. The unique_ptr owns the loader until the last line, so an
  // exception on the way frees it and leaves front_loader unchanged.
  auto loader = std::make_unique<Qnsys_charset_loader>();
  char directory[QN_FN_REFLEN];
  get_charsets_dir(directory);
  quarn::collation::initialize(directory, loader.get());
  // The array holds exactly the new registry's records: a record of an earlier registry's
  // charset files may no longer exist.
  std::fill(std::begin(all_charsets), std::end(all_charsets), nullptr);
  CollationRegistry::current()->for_each_record(
      [](CHARSET_INFO* cs) { all_charsets[cs->id] = cs; });
  front_loader = loader.release();
}

// The process's registry, started on first use; NULL when it could not start (no memory,
// reported by the loader's allocation).
CollationRegistry* registry() {
  if (!started.load(std::memory_order_acquire)) {
    std::lock_guard lock(start_mutex);
    // Second look, now under the lock: two threads can both have read false above, and the one
    // that waited here must not start another registry.
    if (!started.load(std::memory_order_relaxed)) {
      try {
        init_available_charsets();
      } catch (const std::bad_alloc&) {
        // started stays false, so a later lookup tries the start again.
        return nullptr;
      }
      // Set last: the release store pairs with the acquire load above, so a thread that sees true
      // without taking the lock also sees the finished registry and the filled all_charsets.
      started.store(true, std::memory_order_release);
    }
  }
  return CollationRegistry::current();
}

// The index file named in reports: the charsets directory followed by "Index.xml".
void index_file(char* buffer) {
  char* end = get_charsets_dir(buffer);
  // The limit is the room left after the directory, less one byte for the terminator: with a
  // 512-byte buffer and a 32-character directory, 512 - 1 - 32 = 479.
  strmake(end, "Index.xml", QN_FN_REFLEN - 1 - static_cast<std::size_t>(end - buffer));
}

void report_unknown(unsigned number, const char* what) {
  char index[QN_FN_REFLEN];
  index_file(index);
  qn_error(static_cast<int>(number), 0, what, index);
}

// The primary bit wins when both bits are set. With neither bit the answer is NULL and error is
// left untouched.
CHARSET_INFO* find_charset(CollationRegistry& registry, const Name& name, unsigned cs_flags,
                           QN_CHARSET_ERRMSG* error) {
  if ((cs_flags & CS_STATE_PRIMARY) != 0) return registry.find_primary(name, error);
  if ((cs_flags & CS_STATE_BINARY) != 0) return registry.find_binary(name, error);
  return nullptr;
}

// Charset files are read under the file key of their own.
int open_charset_file(const char* path) {
  QN_PSI_FILE_LOCKER_STATE state{};
  QN_PSI_FILE_LOCKER* locker =
      psi_file_service->name_locker(&state, key_file_charset, QN_PSI_FILE_OPEN, path, &state);
  if (locker != nullptr) psi_file_service->start_open_wait(locker, __FILE__, __LINE__);
  int fd;
  // The exception is caught here so that a wait started above is still ended below, with fd -1,
  // and the caller sees an ordinary failed open.
  try {
    fd = qn_open(path, O_RDONLY, 0);
  } catch (const std::bad_alloc&) {
    fd = -1;  // the descriptor registry is full; the file was closed again
  }
  if (locker != nullptr) psi_file_service->end_open_wait_and_bind(locker, fd);
  return fd;
}

ssize_t read_charset_file(int fd, unsigned char* buffer, std::size_t size) {
  QN_PSI_FILE_LOCKER_STATE state{};
  QN_PSI_FILE_LOCKER* locker = psi_file_service->descriptor_locker(&state, fd, QN_PSI_FILE_READ);
  if (locker != nullptr) psi_file_service->start_wait(locker, size, __FILE__, __LINE__);
  // Without QN_READ_FULL a short read comes back as it is; load_file compares the count with the
  // expected length.
  const ssize_t got = qn_read(fd, buffer, size, 0);
  if (locker != nullptr) {
    psi_file_service->end_wait(locker, got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  return got;
}

void close_charset_file(int fd) {
  QN_PSI_FILE_LOCKER_STATE state{};
  // The locker is looked up by descriptor, so this must come before the close: afterwards the
  // number may already belong to a file opened by another thread.
  QN_PSI_FILE_LOCKER* locker = psi_file_service->descriptor_locker(&state, fd, QN_PSI_FILE_CLOSE);
  if (locker != nullptr) psi_file_service->start_close_wait(locker, __FILE__, __LINE__);
  const int result = qn_close(fd, 0);
  if (locker != nullptr) psi_file_service->end_close_wait(locker, result);
}

}  // namespace

void Qnsys_charset_loader::report(loglevel level, unsigned code, ...) {
  va_list arguments;
  va_start(arguments, code);
  // The hook is a plain pointer that a program may set to NULL, which also silences reports.
  if (qn_charset_error_reporter != nullptr) qn_charset_error_reporter(level, code, arguments);
  va_end(arguments);
}

// Reads the whole file into a malloc block that passes to the caller on success. On failure the
// result is NULL, *size is not written and the buffer is freed. The block has no qn_malloc header,
// so it must be released with free and not with free_block.
void* Qnsys_charset_loader::load_file(const char* path, size_t* size) {
  struct stat status;
  if (qn_stat(path, &status, 0) == nullptr || status.st_size < 0 ||
      static_cast<std::size_t>(status.st_size) > kMaxFileSize) {
    return nullptr;
  }
  const auto length = static_cast<std::size_t>(status.st_size);
  // At least one byte is requested, because malloc(0) may return NULL and an empty file would then
  // look like a failed allocation.
  std::unique_ptr<unsigned char, decltype(&std::free)> buffer(
      static_cast<unsigned char*>(std::malloc(std::max<std::size_t>(length, 1))), &std::free);
  if (buffer == nullptr) return nullptr;
  const int fd = open_charset_file(path);
  if (fd < 0) return nullptr;
  const ssize_t got = read_charset_file(fd, buffer.get(), length);
  close_charset_file(fd);
  // A file that changed size since it was looked at is not read half.
  if (got < 0 || static_cast<std::size_t>(got) != length) return nullptr;
  *size = length;
  return buffer.release();
}

void* Qnsys_charset_loader::alloc_lasting(size_t size) {
  return qn_once_alloc(size, QN_FLAG_REPORT);
}

void* Qnsys_charset_loader::alloc_block(size_t size) {
  return qn_malloc(key_memory_charset_loader, size, QN_FLAG_REPORT);
}

void Qnsys_charset_loader::free_block(void* block) { qn_free(block); }

extern "C" {

// Read at each get_charsets_dir call, so a change after the start alters the path named in reports
// but not the directory the running registry was given.
const char* charsets_dir = nullptr;
qn_charset_error_reporter_fn qn_charset_error_reporter = &report_nothing;

// Must not call registry(): init_available_charsets calls this while holding start_mutex, and
// taking that mutex again would deadlock.
char* get_charsets_dir(char* buffer) {
  char directory[QN_FN_REFLEN];
  strmake(directory, charsets_dir != nullptr ? charsets_dir : kDefaultCharsetsDir,
          QN_FN_REFLEN - 1);
  return convert_dirname(buffer, directory, nullptr);
}

unsigned get_collation_number(const char* name) {
  CollationRegistry* const reg = registry();
  const CHARSET_INFO* cs = reg == nullptr ? nullptr : reg->peek_by_name(Name(name));
  return cs == nullptr ? 0 : cs->id;
}

unsigned get_charset_number(const char* charset_name, unsigned cs_flags) {
  CollationRegistry* const reg = registry();
  if (reg == nullptr) return 0;
  const Name name(charset_name);
  const CHARSET_INFO* cs = nullptr;
  if ((cs_flags & CS_STATE_PRIMARY) != 0) {
    cs = reg->peek_primary(name);
  } else if ((cs_flags & CS_STATE_BINARY) != 0) {
    cs = reg->peek_binary(name);
  }
  return cs == nullptr ? 0 : cs->id;
}

const char* get_collation_name(unsigned id) {
  CollationRegistry* const reg = registry();
  const CHARSET_INFO* cs = reg == nullptr ? nullptr : reg->find_by_id(id, nullptr);
  return cs == nullptr ? "?" : cs->name;
}

const CHARSET_INFO* get_charset(unsigned id, int flags) {
  CollationRegistry* const reg = registry();
  // The default record is returned without a registry search, so it is available even when the
  // registry could not start.
  if (default_charset_info != nullptr && id == default_charset_info->id) {
    return default_charset_info;
  }
  if (id < 1 || id >= QN_ALL_CHARSETS_SIZE) return nullptr;
  const CHARSET_INFO* cs = reg == nullptr ? nullptr : reg->find_by_id(id, nullptr);
  if (cs == nullptr && (flags & QN_FLAG_REPORT) != 0) {
    char number[16];
    // The id is reported as text, for example "#300"; the longest 32-bit id needs 12 bytes with
    // '#' and the terminator.
    std::snprintf(number, sizeof number, "#%u", id);
    report_unknown(kUnknownCharset, number);
  }
  return cs;
}

const CHARSET_INFO* qn_collation_get_by_name(const char* name, int flags,
                                             QN_CHARSET_ERRMSG* error) {
  CollationRegistry* const reg = registry();
  // utf8_ collations are utf8mb3's: "mb3" goes in after the first four bytes.
  const std::size_t length = name == nullptr ? 0 : std::strlen(name);
  char aliased[Name::kMaxLength + 4];
  const char* lookup = name;
  std::size_t lookup_length = length;
  // Example: "utf8_bin" has length 8, so lookup_length is 11; "utf8", "mb3" and the remaining 11 -
  // 7 = 4 bytes "_bin" make "utf8mb3_bin". Longer names are cut at Name::kMaxLength, which keeps
  // the copies inside aliased. A miss is reported under the aliased name.
  if (length > 4 && Name(name, 5).text() == "utf8_") {
    lookup_length = std::min(length + 3, Name::kMaxLength);
    std::memcpy(aliased, name, 4);
    std::memcpy(aliased + 4, "mb3", 3);
    std::memcpy(aliased + 7, name + 4, lookup_length - 7);
    lookup = aliased;
  }
  const Name key(lookup, lookup_length);
  const CHARSET_INFO* cs = reg == nullptr ? nullptr : reg->find_by_name(key, error);
  if (cs == nullptr && (flags & QN_FLAG_REPORT) != 0)
    report_unknown(kUnknownCollation, key.c_str());
  return cs;
}

const CHARSET_INFO* get_charset_by_name(const char* name, int flags) {
  // Takes the init failure details, which this shorter form discards.
  QN_CHARSET_ERRMSG error{};
  return qn_collation_get_by_name(name, flags, &error);
}

const CHARSET_INFO* qn_charset_get_by_name(const char* charset_name, unsigned cs_flags, int flags,
                                           QN_CHARSET_ERRMSG* error) {
  CollationRegistry* const reg = registry();
  const Name name(charset_name);
  const CHARSET_INFO* cs = nullptr;
  if (reg != nullptr) {
    cs = find_charset(*reg, name, cs_flags, error);
    // The alias is tried only after the name itself was not found. A miss is still reported under
    // the caller's own spelling.
    if (cs == nullptr && name.text() == "utf8") {
      cs = find_charset(*reg, Name("utf8mb3"), cs_flags, error);
    }
  }
  if (cs == nullptr && (flags & QN_FLAG_REPORT) != 0) {
    report_unknown(kUnknownCharset, charset_name == nullptr ? "" : charset_name);
  }
  return cs;
}

const CHARSET_INFO* get_charset_by_csname(const char* charset_name, unsigned cs_flags, int flags) {
  QN_CHARSET_ERRMSG error{};
  return qn_charset_get_by_name(charset_name, cs_flags, flags, &error);
}

bool resolve_charset(const char* charset_name, const CHARSET_INFO* default_cs,
                     const CHARSET_INFO** result) {
  // Flags 0 keep a miss silent; the caller learns of the fallback from the true result.
  const CHARSET_INFO* cs = get_charset_by_csname(charset_name, CS_STATE_PRIMARY, 0);
  *result = cs != nullptr ? cs : default_cs;
  return cs == nullptr;
}

bool resolve_collation(const char* name, const CHARSET_INFO* default_cs,
                       const CHARSET_INFO** result) {
  const CHARSET_INFO* cs = get_charset_by_name(name, 0);
  *result = cs != nullptr ? cs : default_cs;
  return cs == nullptr;
}

void charset_uninit(void) {
  std::lock_guard lock(start_mutex);
  // The registry goes first, since it was started with a raw pointer to the loader deleted next.
  // Clearing started under the same lock makes the next lookup run the start again.
  quarn::collation::shutdown();
  delete front_loader;
  front_loader = nullptr;
  started.store(false, std::memory_order_release);
}

}  // extern "C"
