// The collation step of the charset-file reader: a finished collation element becomes a
// registry record.
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "catalogue/charset_ops_tables.h"
#include "qn_charset_loader.h"
#include "qn_lexer_maps.h"
#include "records/charset_state.h"
#include "registry/charset_file_state.h"
#include "registry/collation_registry.h"

namespace quarn::collation {

namespace {

constexpr unsigned kReport = 85;  // "%s."
constexpr uint64_t kLargestId = QN_ALL_CHARSETS_SIZE - 1;

// A built-in Unicode character set whose collations a file may tailor: the record the file's
// collations copy their operations and sizes from.
struct Unicode_base {
  std::string_view charset_name;
  const char* template_name;
  bool takes_ctype;  // also the template's ctype map
  uint32_t state;
};

constexpr uint32_t kUnicodeFileState =
    CS_STATE_COMPLEX_SORT | CS_STATE_UNICODE | CS_STATE_TABLES_LOADED;

constexpr Unicode_base kUnicodeBases[] = {
    {"ucs2", "ucs2_unicode_ci", false, kUnicodeFileState | CS_STATE_NOT_ASCII},
    {"utf16", "utf16_unicode_ci", false, kUnicodeFileState | CS_STATE_NOT_ASCII},
    {"utf32", "utf32_unicode_ci", false, kUnicodeFileState | CS_STATE_NOT_ASCII},
    {"utf8", "utf8mb3_unicode_ci", true, kUnicodeFileState},
    {"utf8mb3", "utf8mb3_unicode_ci", true, kUnicodeFileState},
    {"utf8mb4", "utf8mb4_unicode_ci", true, kUnicodeFileState},
};

// Matches the name byte for byte, so a name in capitals finds nothing; a null or unknown name
// gives null and sends the caller down the 8-bit path.
const Unicode_base* unicode_base(const char* charset_name) {
  if (charset_name == nullptr) return nullptr;
  for (const Unicode_base& base : kUnicodeBases) {
    if (base.charset_name == charset_name) return &base;
  }
  return nullptr;
}

// Copies size bytes into lasting memory of the loader; false when none is left.
template <typename T>
bool copy_lasting(QN_CHARSET_LOADER* loader, const T*& field, const void* source,
                  std::size_t size) {
  // A part the file left out keeps the field's present value, so filling a known record again does
  // not lose its earlier tables.
  if (source == nullptr) return true;
  void* copy = loader->alloc_lasting(size);
  if (copy == nullptr) return false;
  std::memcpy(copy, source, size);
  field = static_cast<const T*>(copy);
  return true;
}

bool copy_text(QN_CHARSET_LOADER* loader, const char*& field, const char* text) {
  return text == nullptr || copy_lasting(loader, field, text, std::strlen(text) + 1);
}

// A Unicode collation of a built-in set: a UCA 4.0.0 collation tailored by its rule text.
bool take_unicode_base(CollationRegistry& registry, const Unicode_base& base, CHARSET_INFO& cs,
                       uint32_t& state) {
  // This must be a peek: the registry can read files with init_mutex_ held, and a find on a model
  // that is not ready would lock that mutex a second time.
  const CHARSET_INFO* model = registry.peek_by_name(Name(base.template_name));
  if (model == nullptr) return false;
  cs.charset_ops = model->charset_ops;
  cs.collation_ops = model->collation_ops;
  cs.sort_key_multiplier = model->sort_key_multiplier;
  cs.min_char_bytes = model->min_char_bytes;
  cs.max_char_bytes = model->max_char_bytes;
  cs.upcase_growth = model->upcase_growth;
  cs.downcase_growth = model->downcase_growth;
  cs.min_sort_code = model->min_sort_code;
  cs.max_sort_code = model->max_sort_code;
  if (base.takes_ctype) cs.ctype_map = model->ctype_map;
  state |= base.state;
  return true;
}

// Any other set is a table-driven 8-bit one.
void take_8bit_tables(const CHARSET_INFO& parsed, CHARSET_INFO& cs, uint32_t& state) {
  cs.charset_ops = &qn_charset_ops_8bit;
  // The caller has already merged the binary bit from the parsed binary_id; setting it later would
  // pick the wrong operations here.
  cs.collation_ops =
      (state & CS_STATE_BINARY) != 0 ? &qn_collation_ops_8bit_bin : &qn_collation_ops_8bit_simple;
  cs.min_char_bytes = 1;
  cs.max_char_bytes = 1;

  // Judges the merged record, so tables from an earlier pass count. A binary collation needs no
  // weights. While the bit is clear, the registry's lazy initialisation still tries the character
  // set's own file.
  if (cs.charset_name != nullptr && cs.unicode_map != nullptr && cs.ctype_map != nullptr &&
      cs.upper_map != nullptr && cs.lower_map != nullptr && cs.name != nullptr &&
      (cs.collation_map != nullptr || (state & CS_STATE_BINARY) != 0)) {
    state |= CS_STATE_TABLES_LOADED;
  }
  // Weights A=65, a=66, B=67 set the bit; A=65, a=65, B=66 do not, since the two cases compare
  // equal.
  if (const uint8_t* weights = cs.collation_map;
      weights != nullptr && weights[u8'A'] < weights[u8'a'] && weights[u8'a'] < weights[u8'B']) {
    state |= CS_STATE_CASE_SENSITIVE;
  }
  if (cs.unicode_map != nullptr) {
    bool ascii_only = true;
    for (unsigned byte = 0; byte < 256; ++byte) ascii_only &= cs.unicode_map[byte] < 0x80;
    if (ascii_only) state |= CS_STATE_ASCII_ONLY;
  }
  // Checks the map of this pass, not the merged one: byte 0x5C mapped to 0xA5 sets the bit, while
  // bytes from 0x80 up play no part.
  if (parsed.unicode_map != nullptr) {
    for (unsigned byte = 0; byte < 0x80; ++byte) {
      if (parsed.unicode_map[byte] != byte) {
        state |= CS_STATE_NOT_ASCII;
        break;
      }
    }
  }
}

// Reports a refused collation through the loader.
void report(QN_CHARSET_LOADER* loader, loglevel level, const char* format, uint64_t id,
            const char* name = nullptr) {
  char text[192];
  if (name != nullptr) {
    std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(id), name);
  } else {
    std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(id));
  }
  loader->report(level, kReport, text);
}

}  // namespace

// Returns 1 on failure and 0 otherwise, also when the element is skipped.
int qn_charset_file_add_collation(Charset_file_state& state) {
  CHARSET_INFO& parsed = state.record;
  if (state.collation_name[0] == '\0') return 0;
  // Tested at 64 bits, before the cast below: 4294967297 would otherwise narrow to id 1.
  if (state.collation_id > kLargestId) {
    report(state.loader, QN_LOG_ERROR, "Too big collation id: %llu", state.collation_id);
    return 1;
  }
  if (state.registry == nullptr) {
    state.failure = "no collation registry";
    return 1;
  }
  CollationRegistry& registry = *state.registry;
  const auto id = static_cast<uint32_t>(state.collation_id);

  // A known name is filled again, unless the record is compiled in or already in use (its
  // fields are read without locks once it is ready). An unknown one needs an id that no
  // compiled record holds.
  CHARSET_INFO* cs = registry.peek_by_name(Name(state.collation_name));
  if (cs != nullptr) {
    // Id 0 counts as no id given and is accepted for a known name: for an unused record with id
    // 33, ids 0 and 33 go on and 34 is skipped without an error.
    if ((id != 0 && id != cs->id) ||
        (charset::state_bits(*cs) & (CS_STATE_BUILT_IN | CS_STATE_READY)) != 0) {
      state.clear_collation();
      return 0;
    }
  } else {
    if (id == 0) {
      state.clear_collation();
      return 0;
    }
    // Only a compiled holder blocks the id. A record from a file gives it up: add() replaces its
    // entry in the id map, though its name still finds it.
    if (const CHARSET_INFO* holder = registry.peek_by_id(id);
        holder != nullptr && (charset::state_bits(*holder) & CS_STATE_BUILT_IN) != 0) {
      report(state.loader, QN_LOG_WARNING, "Collation id %llu is already used by %s", id,
             holder->name);
      state.clear_collation();
      return 0;
    }
    // The registry keeps plain pointers and frees no record, so the block has to be lasting
    // memory. Value-initialising gives the fields that the file leaves out a defined start.
    void* block = state.loader->alloc_lasting(sizeof(CHARSET_INFO));
    if (block == nullptr) return 1;
    cs = new (block) CHARSET_INFO{};
    cs->id = id;
  }

  uint32_t bits = parsed.state;
  // Compares cs->id because the file's id may be 0 for a known name.
  if (cs->id == parsed.primary_id) bits |= CS_STATE_PRIMARY;
  if (cs->id == parsed.binary_id) bits |= CS_STATE_BINARY;

  QN_CHARSET_LOADER* loader = state.loader;
  // ctype_map has 257 entries, one ahead of byte 0's, and unicode_map 256 two-byte ones. Running
  // out of memory returns before add(), so a new record is never registered half filled.
  if (!copy_text(loader, cs->charset_name, parsed.charset_name) ||
      !copy_text(loader, cs->name, parsed.name) ||
      !copy_text(loader, cs->description, parsed.description) ||
      !copy_lasting(loader, cs->ctype_map, parsed.ctype_map, 257) ||
      !copy_lasting(loader, cs->lower_map, parsed.lower_map, 256) ||
      !copy_lasting(loader, cs->upper_map, parsed.upper_map, 256) ||
      !copy_lasting(loader, cs->collation_map, parsed.collation_map, 256) ||
      !copy_lasting(loader, cs->unicode_map, parsed.unicode_map, 512) ||
      !copy_text(loader, cs->rules_text, parsed.rules_text)) {
    return 1;
  }
  cs->upcase_growth = 1;
  cs->downcase_growth = 1;
  cs->compare_levels = 1;

  if (const Unicode_base* base = unicode_base(cs->charset_name)) {
    if (!take_unicode_base(registry, *base, *cs, bits)) {
      state.failure = "no built-in record to tailor";
      return 1;
    }
  } else {
    take_8bit_tables(parsed, *cs, bits);
  }

  // Runs after the step above, which settles min_char_bytes and may supply ctype_map.
  if (cs->ctype_map != nullptr && cs->min_char_bytes == 1 && qn_lexer_maps_build(loader, cs)) {
    return 1;
  }

  // Replaces the whole state, and must precede add(), which chooses the primary and binary maps
  // from these bits. Without CS_STATE_AVAILABLE, initialize_record would return null.
  charset::store_state_bits(*cs, bits | CS_STATE_AVAILABLE);
  state.clear_collation();
  registry.add(cs);
  return 0;
}

}  // namespace quarn::collation
