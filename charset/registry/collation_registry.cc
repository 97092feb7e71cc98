#include "registry/collation_registry.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "catalogue/builtin_collations.h"
#include "qn_charset_loader.h"
#include "qn_charsets.h"
#include "qn_lexer_maps.h"
#include "records/charset_state.h"
#include "registry/charset_file.h"
#include "registry/standby_charset_loader.h"

namespace quarn::collation {

namespace {

std::atomic<CollationRegistry*> current_registry{nullptr};

// Built-in records (by id) whose lexer maps a registry built; registries start and stop one
// at a time.
bool maps_from_a_registry[QN_ALL_CHARSETS_SIZE] = {};

constexpr unsigned kReport = 85;  // "%s."
// Paths are cut by the family's 512-byte buffers; a longer one would name another file, so it
// is not read at all.
constexpr std::size_t kPathMax = 511;

// A charset name that can stand in a file name of the charset directory.
bool is_file_name(const char* name) {
  return name != nullptr && name[0] != '\0' && std::strchr(name, '/') == nullptr;
}

}  // namespace

CollationRegistry::CollationRegistry(const char* directory, QN_CHARSET_LOADER* loader)
    : directory_(directory == nullptr ? "" : directory),
      owns_loader_(loader == nullptr),
      loader_(loader != nullptr ? loader : new Charset_loader) {
  try {
    add_builtin_records();
    // Lexer maps for every single-byte-based record, in the loader's memory. Maps that an
    // earlier registry built are built again: their memory was that registry's loader's,
    // which may be gone (the once-only arena is released at library end).
    for (const auto& [name, cs] : by_name_) {
      if (cs->ctype_map == nullptr || cs->min_char_bytes != 1) continue;
      if (maps_from_a_registry[cs->id]) {
        cs->lexer_state_map = nullptr;
        cs->lexer_ident_map = nullptr;
      }
      if (cs->lexer_state_map != nullptr && cs->lexer_ident_map != nullptr) continue;
      maps_from_a_registry[cs->id] = true;
      lexer_maps_built_.push_back(cs);
      if (qn_lexer_maps_build(loader_, cs)) throw std::bad_alloc();
    }
    // The file reader below looks records up in the process's registry.
    current_registry.store(this, std::memory_order_release);
    if (directory != nullptr) {
      std::lock_guard lock(init_mutex_);
      char path[kPathMax + 2];
      const int length = std::snprintf(path, sizeof path, "%sIndex.xml", directory);
      if (length >= 0 && static_cast<std::size_t>(length) <= kPathMax) load_charset_file(path);
    }
  } catch (const std::bad_alloc&) {
    release_records();
    if (owns_loader_) delete loader_;
    throw;
  }
}

CollationRegistry::~CollationRegistry() {
  release_records();
  if (owns_loader_) delete loader_;
}

void CollationRegistry::release_records() noexcept {
  for (const auto& [id, cs] : by_id_) {
    if (cs->collation_ops->uninit != nullptr) cs->collation_ops->uninit(cs, loader_);
    // Whatever an init slot built came from this registry's loader: a later registry
    // initialises the record again.
    charset::clear_state_bits(*cs, CS_STATE_READY);
  }
  // A loader of the registry's own frees its memory now; a caller's keeps it as long as the
  // caller keeps the loader, and records keep their maps until then (or the next start).
  if (owns_loader_) {
    for (CHARSET_INFO* cs : lexer_maps_built_) {
      cs->lexer_state_map = nullptr;
      cs->lexer_ident_map = nullptr;
      maps_from_a_registry[cs->id] = false;
    }
  }
  CollationRegistry* self = this;
  current_registry.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

CollationRegistry* CollationRegistry::current() {
  return current_registry.load(std::memory_order_acquire);
}

void CollationRegistry::add_builtin_records() {
  for (CHARSET_INFO* cs = qn_builtin_collation_list; cs->name != nullptr; ++cs) {
    add(cs);
    charset::set_state_bits(*cs, CS_STATE_AVAILABLE);
  }
  for (CHARSET_INFO** entry = qn_builtin_collation_table; *entry != nullptr; ++entry) {
    add(*entry);
    charset::set_state_bits(**entry, CS_STATE_AVAILABLE | CS_STATE_TABLE_ENTRY);
  }
}

void CollationRegistry::add(CHARSET_INFO* cs) {
  const uint32_t state = charset::state_bits(*cs);
  std::string name(Name(cs->name).text());
  const bool primary = (state & CS_STATE_PRIMARY) != 0 && cs->charset_name != nullptr;
  // utf8mb4 has two binary collations; its binary one is utf8mb4_bin.
  const bool binary = (state & CS_STATE_BINARY) != 0 && cs->charset_name != nullptr &&
                      cs != &qn_charset_utf8mb4_0900_bin;
  std::string charset_name(cs->charset_name != nullptr ? cs->charset_name : "");

  std::unique_lock lock(maps_mutex_);
  by_name_.insert_or_assign(std::move(name), cs);
  by_id_.insert_or_assign(cs->id, cs);
  if (primary) primary_.insert_or_assign(charset_name, cs);
  if (binary) binary_.insert_or_assign(std::move(charset_name), cs);
}

CHARSET_INFO* CollationRegistry::peek(const Name_map& map, std::string_view key) const {
  std::shared_lock lock(maps_mutex_);
  const auto found = map.find(key);
  return found == map.end() ? nullptr : found->second;
}

CHARSET_INFO* CollationRegistry::peek_by_name(const Name& name) const {
  return peek(by_name_, name.text());
}

CHARSET_INFO* CollationRegistry::peek_by_id(unsigned id) const {
  std::shared_lock lock(maps_mutex_);
  const auto found = by_id_.find(id);
  return found == by_id_.end() ? nullptr : found->second;
}

CHARSET_INFO* CollationRegistry::peek_primary(const Name& charset_name) const {
  return peek(primary_, charset_name.text());
}

CHARSET_INFO* CollationRegistry::peek_binary(const Name& charset_name) const {
  return peek(binary_, charset_name.text());
}

CHARSET_INFO* CollationRegistry::find_by_name(const Name& name, QN_CHARSET_ERRMSG* errmsg) {
  CHARSET_INFO* cs = peek_by_name(name);
  return cs == nullptr ? nullptr : initialize_record(cs, errmsg);
}

CHARSET_INFO* CollationRegistry::find_by_id(unsigned id, QN_CHARSET_ERRMSG* errmsg) {
  CHARSET_INFO* cs = peek_by_id(id);
  return cs == nullptr ? nullptr : initialize_record(cs, errmsg);
}

CHARSET_INFO* CollationRegistry::find_primary(const Name& charset_name, QN_CHARSET_ERRMSG* errmsg) {
  CHARSET_INFO* cs = peek_primary(charset_name);
  return cs == nullptr ? nullptr : initialize_record(cs, errmsg);
}

CHARSET_INFO* CollationRegistry::find_binary(const Name& charset_name, QN_CHARSET_ERRMSG* errmsg) {
  CHARSET_INFO* cs = peek_binary(charset_name);
  return cs == nullptr ? nullptr : initialize_record(cs, errmsg);
}

void CollationRegistry::for_each_record(const std::function<void(CHARSET_INFO*)>& fn) const {
  std::shared_lock lock(maps_mutex_);
  for (const auto& [name, cs] : by_name_) fn(cs);
}

CHARSET_INFO* CollationRegistry::initialize_record(CHARSET_INFO* cs, QN_CHARSET_ERRMSG* errmsg) {
  if (charset::is_ready(*cs)) return cs;
  QN_CHARSET_ERRMSG own_errmsg{};
  if (errmsg == nullptr) errmsg = &own_errmsg;

  std::lock_guard lock(init_mutex_);
  if (charset::is_ready(*cs)) return cs;

  if (!directory_.empty() &&
      (charset::state_bits(*cs) & (CS_STATE_BUILT_IN | CS_STATE_TABLES_LOADED)) == 0 &&
      is_file_name(cs->charset_name)) {
    char path[kPathMax + 2];
    const int length =
        std::snprintf(path, sizeof path, "%s%s.xml", directory_.c_str(), cs->charset_name);
    if (length >= 0 && static_cast<std::size_t>(length) <= kPathMax) load_charset_file(path);
  }
  if ((charset::state_bits(*cs) & CS_STATE_AVAILABLE) == 0) return nullptr;
  if (cs->charset_ops->init != nullptr && cs->charset_ops->init(cs, loader_, errmsg)) {
    return nullptr;
  }
  if (cs->collation_ops->init != nullptr && cs->collation_ops->init(cs, loader_, errmsg)) {
    return nullptr;
  }
  charset::publish_ready(*cs);
  return cs;
}

void CollationRegistry::load_charset_file(const char* path) {
  std::size_t size = 0;
  std::unique_ptr<char, decltype(&std::free)> text(
      static_cast<char*>(loader_->load_file(path, &size)), &std::free);
  if (text == nullptr) return;
  QN_CHARSET_ERRMSG error{};
  if (qn_charset_file_parse(loader_, text.get(), size, &error)) {
    char message[1024];
    std::snprintf(message, sizeof message, "Error while parsing %s: %s\n", path, error.argument);
    loader_->report(QN_LOG_ERROR, kReport, message);
  }
}

// The process's registry, created by initialize and destroyed by shutdown.

void initialize(const char* directory, QN_CHARSET_LOADER* loader) {
  shutdown();
  // The registry makes itself the current one; shutdown deletes it.
  new CollationRegistry(directory, loader);
}

void shutdown() { delete CollationRegistry::current(); }

const CHARSET_INFO* find_by_name(const Name& name) {
  CollationRegistry* registry = CollationRegistry::current();
  return registry == nullptr ? nullptr : registry->find_by_name(name, nullptr);
}

const CHARSET_INFO* find_by_id(unsigned id) {
  CollationRegistry* registry = CollationRegistry::current();
  return registry == nullptr ? nullptr : registry->find_by_id(id, nullptr);
}

const CHARSET_INFO* find_primary(const Name& charset_name) {
  CollationRegistry* registry = CollationRegistry::current();
  return registry == nullptr ? nullptr : registry->find_primary(charset_name, nullptr);
}

}  // namespace quarn::collation
