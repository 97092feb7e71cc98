// The registry behind quarn::collation and the front end.
//
// Four maps find records: by id, by normalised collation name, and by character-set name the
// set's primary and binary collations. Entries are never removed while the registry lives; a
// later record with a known key replaces the earlier one in that map.
//
// Locks, in this order:
//   init_mutex_  serialises lazy initialisation and charset-file loading (a file read under it
//                takes THR_LOCK_open through the loader);
//   maps_mutex_  guards the maps, held only around one map read or one record's insertion,
//                never across a file read, a parse or an init slot.
// Lookups never take init_mutex_ for a record that is ready.
#ifndef CHARSET_REGISTRY_COLLATION_REGISTRY_H_
#define CHARSET_REGISTRY_COLLATION_REGISTRY_H_

#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qn_charset_info.h"
#include "qn_collation.h"

namespace quarn::collation {

class CollationRegistry {
 public:
  // Adds the built-in records, builds their lexer maps, becomes the process's registry and,
  // when a directory is given, reads its "Index.xml". loader NULL: a silent loader of its own.
  // Throws std::bad_alloc when memory runs out.
  CollationRegistry(const char* directory, QN_CHARSET_LOADER* loader);
  // Uninitialises the records and stops being the process's registry.
  ~CollationRegistry();
  CollationRegistry(const CollationRegistry&) = delete;
  CollationRegistry& operator=(const CollationRegistry&) = delete;

  // The process's registry, or NULL.
  [[nodiscard]] static CollationRegistry* current();

  // Lookups that return the record initialised, or NULL. errmsg receives an init slot's
  // error; NULL stands for a zeroed record of the registry's own.
  [[nodiscard]] CHARSET_INFO* find_by_name(const Name& name, QN_CHARSET_ERRMSG* errmsg);
  [[nodiscard]] CHARSET_INFO* find_by_id(unsigned id, QN_CHARSET_ERRMSG* errmsg);
  [[nodiscard]] CHARSET_INFO* find_primary(const Name& charset_name, QN_CHARSET_ERRMSG* errmsg);
  [[nodiscard]] CHARSET_INFO* find_binary(const Name& charset_name, QN_CHARSET_ERRMSG* errmsg);

  // Map reads without initialisation.
  [[nodiscard]] CHARSET_INFO* peek_by_name(const Name& name) const;
  [[nodiscard]] CHARSET_INFO* peek_by_id(unsigned id) const;
  [[nodiscard]] CHARSET_INFO* peek_primary(const Name& charset_name) const;
  [[nodiscard]] CHARSET_INFO* peek_binary(const Name& charset_name) const;

  // Registers a record in the maps its name, id and state bits select. Throws std::bad_alloc.
  void add(CHARSET_INFO* cs);

  // Calls fn for every record of the name map. fn must not call back into the registry.
  void for_each_record(const std::function<void(CHARSET_INFO*)>& fn) const;

 private:
  struct Text_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  using Name_map = std::unordered_map<std::string, CHARSET_INFO*, Text_hash, std::equal_to<>>;

  void add_builtin_records();
  // Uninitialises every record, and drops the lexer maps of built-in records whose memory
  // goes with the registry.
  void release_records() noexcept;
  CHARSET_INFO* peek(const Name_map& map, std::string_view key) const;
  CHARSET_INFO* initialize_record(CHARSET_INFO* cs, QN_CHARSET_ERRMSG* errmsg);
  // Reads and parses one charset file; REQUIRES init_mutex_ held.
  void load_charset_file(const char* path);

  std::string directory_;
  std::unordered_map<unsigned, CHARSET_INFO*> by_id_;
  Name_map by_name_;
  Name_map primary_;
  Name_map binary_;
  bool owns_loader_;  // a Charset_loader made for want of one
  QN_CHARSET_LOADER* loader_;
  std::mutex init_mutex_;
  mutable std::shared_mutex maps_mutex_;
  // Built-in records whose lexer maps this registry built in its loader's memory.
  std::vector<CHARSET_INFO*> lexer_maps_built_;
};

}  // namespace quarn::collation

#endif  // CHARSET_REGISTRY_COLLATION_REGISTRY_H_
