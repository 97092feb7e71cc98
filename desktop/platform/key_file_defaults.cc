/*
 * Holds the defaults in memory as a GKeyFile that is loaded once, in the constructor. Getters
 * answer from that memory and do not reread the file; setters change it and then call save(),
 * which writes out the whole key file. Numbers are converted by GLib's locale-independent
 * functions, so a file written under one locale reads the same under another. Text that is not a
 * number is treated as absent.
 */
#include "desktop/platform/key_file_defaults.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cmath>

#include "desktop/core/logger.h"

namespace craftdeck {

namespace {

constexpr const char* kPlainGroup = "defaults";

// Accepts the text only if all of it is a finite number: "1.5" gives 1.5, while "1.5x" stops at
// the x and gives nothing. Null stands for a missing key, and "nan", "inf" or an overflowing
// "1e999" are rejected.
std::optional<double> parse_number(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const double value = g_ascii_strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string number_text(double value) {
  char buffer[G_ASCII_DTOSTR_BUF_SIZE];
  return g_ascii_dtostr(buffer, sizeof buffer, value);
}

}  // namespace

Key_file_defaults::Key_file_defaults(std::string path)
    : path_(std::move(path)), file_(g_key_file_new()) {
  // Keeping comments lets hand-written ones survive the next save. After a failed load a new key
  // file replaces the old one, so nothing half-parsed remains.
  if (!g_key_file_load_from_file(file_, path_.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr)) {
    g_key_file_free(file_);
    file_ = g_key_file_new();
  }
}

Key_file_defaults::~Key_file_defaults() { g_key_file_free(file_); }

std::string Key_file_defaults::default_path() {
  gchar* path =
      g_build_filename(g_get_user_config_dir(), "quarn-shell-craftdeck", "defaults.ini", nullptr);
  std::string result = path;
  g_free(path);
  return result;
}

std::optional<std::string> Key_file_defaults::string_value(std::string_view key) const {
  gchar* value = g_key_file_get_string(file_, kPlainGroup, std::string(key).c_str(), nullptr);
  if (value == nullptr) return std::nullopt;
  std::string result = value;
  g_free(value);
  return result;
}

std::optional<double> Key_file_defaults::number_value(std::string_view key) const {
  gchar* value = g_key_file_get_value(file_, kPlainGroup, std::string(key).c_str(), nullptr);
  const std::optional<double> number = parse_number(value);
  g_free(value);
  return number;
}

std::map<std::string, double> Key_file_defaults::number_dictionary(std::string_view key) const {
  std::map<std::string, double> members;
  const std::string group(key);
  gsize count = 0;
  gchar** names = g_key_file_get_keys(file_, group.c_str(), &count, nullptr);
  // An absent group gives null names and thus an empty map.
  for (gsize i = 0; names != nullptr && i < count; ++i) {
    gchar* value = g_key_file_get_value(file_, group.c_str(), names[i], nullptr);
    // A malformed member is dropped alone; the others are still returned.
    if (const std::optional<double> number = parse_number(value)) members[names[i]] = *number;
    g_free(value);
  }
  g_strfreev(names);
  return members;
}

void Key_file_defaults::set_string(std::string_view key, std::string_view value) {
  g_key_file_set_string(file_, kPlainGroup, std::string(key).c_str(), std::string(value).c_str());
  save();
}

void Key_file_defaults::set_number(std::string_view key, double value) {
  g_key_file_set_value(file_, kPlainGroup, std::string(key).c_str(), number_text(value).c_str());
  save();
}

void Key_file_defaults::set_number_dictionary(std::string_view key,
                                              const std::map<std::string, double>& members) {
  const std::string group(key);
  // Without this, members missing from the new map would survive from the previous one. The key is
  // the group name, so it must not be "defaults", where the plain values live.
  g_key_file_remove_group(file_, group.c_str(), nullptr);
  for (const auto& [name, value] : members) {
    g_key_file_set_value(file_, group.c_str(), name.c_str(), number_text(value).c_str());
  }
  save();
}

void Key_file_defaults::save() {
  gchar* directory = g_path_get_dirname(path_.c_str());
  // The result is not checked: if the directory cannot be made, the save below fails and is
  // logged.
  g_mkdir_with_parents(directory, 0700);
  g_free(directory);
  GError* error = nullptr;
  if (!g_key_file_save_to_file(file_, path_.c_str(), &error)) {
    Logger::write(LogEvent::error, std::string("Failed to store the user defaults: ") +
                                       (error != nullptr ? error->message : "unknown error"));
    g_clear_error(&error);
  }
}

}  // namespace craftdeck
