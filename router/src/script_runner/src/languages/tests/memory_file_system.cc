/*
 * Keeps files and directories in memory and hands out channels that read and write the stored
 * strings directly, so a test can set up content, let scripts work on it and look at the result.
 * The calls a script side makes pass through enter() first, which logs them and throws a planted
 * failure before any file, directory or channel position changes. Setup and inspection methods
 * skip enter() and so stay out of the log. File system and channels share one record under one
 * mutex.
 */
#include "languages/tests/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "utils/script_runner_exception.h"
#include "utils/utils_path.h"

namespace shcore::polyglot::test {

// Takes the mutex itself and releases it on return. The mutex is not recursive, so callers must
// call this before they take their own lock.
void Memory_files::enter(const std::string& operation, const std::string& path,
                         const std::string& more) {
  std::lock_guard lock(mutex);
  // Logged before the failure lookup, so a call that fails on purpose still shows in the log.
  calls.push_back(operation + " " + path + (more.empty() ? "" : " " + more));
  // The entry stays in the map after it is thrown, so the same operation on the same path fails
  // again each time.
  const auto planted = failures.find({operation, path});
  if (planted != failures.end()) {
    throw Script_runner_exception(planted->second.first, planted->second.second);
  }
}

void Memory_file_system::add_file(const std::string& path, std::string contents) {
  std::lock_guard lock(m_files->mutex);
  // Replacing a file makes a new string; channels already open on that path keep the old one.
  m_files->files[path] = std::make_shared<std::string>(std::move(contents));
}

std::optional<std::string> Memory_file_system::contents(const std::string& path) const {
  std::lock_guard lock(m_files->mutex);
  const auto found = m_files->files.find(path);
  if (found == m_files->files.end()) return std::nullopt;
  return *found->second;
}

bool Memory_file_system::has_directory(const std::string& path) const {
  std::lock_guard lock(m_files->mutex);
  return m_files->directories.count(path) != 0;
}

void Memory_file_system::report_size(const std::string& path, std::int64_t size) {
  std::lock_guard lock(m_files->mutex);
  m_files->reported_sizes[path] = size;
}

void Memory_file_system::fail(const std::string& operation, const std::string& path,
                              const char* type, std::string message) {
  std::lock_guard lock(m_files->mutex);
  // The type is stored as a bare pointer, so it must outlive this record, as a string literal
  // does. Planting again for the same operation and path replaces the earlier failure.
  m_files->failures[{operation, path}] = {type, std::move(message)};
}

std::vector<std::string> Memory_file_system::calls() const {
  std::lock_guard lock(m_files->mutex);
  return m_files->calls;
}

void Memory_file_system::clear_calls() {
  std::lock_guard lock(m_files->mutex);
  m_files->calls.clear();
}

std::string Memory_file_system::parse_uri_path(const std::string& uri) {
  m_files->enter("parse_uri_path", uri);
  constexpr std::string_view k_scheme = "file://";
  if (!uri.starts_with(k_scheme)) {
    throw Script_runner_exception("IOException", "Unsupported URI " + uri);
  }
  return uri.substr(k_scheme.size());
}

std::string Memory_file_system::parse_string_path(const std::string& path) {
  m_files->enter("parse_string_path", path);
  return path;
}

void Memory_file_system::check_access(const std::string& path, std::int64_t modes) {
  m_files->enter("check_access", path, std::to_string(modes));
  std::lock_guard lock(m_files->mutex);
  if (m_files->files.count(path) == 0 && m_files->directories.count(path) == 0) {
    throw Script_runner_exception("NoSuchFileException", path);
  }
  // Bit 0 asks for execution: modes 5 throws, modes 6 passes.
  if ((modes & 1) != 0) throw Script_runner_exception("IOException", path + " is not executable");
}

void Memory_file_system::create_directory(const std::string& path) {
  m_files->enter("create_directory", path);
  std::lock_guard lock(m_files->mutex);
  // A file of that name stops the insert from running; an insert that adds nothing means the
  // directory exists. Parent directories are not required.
  if (m_files->files.count(path) != 0 || !m_files->directories.insert(path).second) {
    throw Script_runner_exception("FileAlreadyExistsException", path);
  }
}

void Memory_file_system::remove(const std::string& path) {
  m_files->enter("remove", path);
  std::lock_guard lock(m_files->mutex);
  // An open channel still owns the string, so it can go on reading after its file is removed.
  if (m_files->files.erase(path) == 0 && m_files->directories.erase(path) == 0) {
    throw Script_runner_exception("NoSuchFileException", path);
  }
}

std::shared_ptr<ISeekable_channel> Memory_file_system::new_byte_channel(const std::string& path) {
  m_files->enter("new_byte_channel", path);
  std::lock_guard lock(m_files->mutex);
  const auto found = m_files->files.find(path);
  if (found == m_files->files.end()) throw Script_runner_exception("NoSuchFileException", path);
  // The reported size is copied at opening; a later report_size() affects only channels opened
  // after it.
  std::optional<std::int64_t> size;
  if (const auto reported = m_files->reported_sizes.find(path);
      reported != m_files->reported_sizes.end()) {
    size = reported->second;
  }
  return std::make_shared<Memory_channel>(m_files, path, found->second, size);
}

std::string Memory_file_system::to_absolute_path(const std::string& path) {
  m_files->enter("to_absolute_path", path);
  // Nothing is normalized here: "a/../b" becomes "/a/../b".
  return path.starts_with("/") ? path : "/" + path;
}

std::string Memory_file_system::to_real_path(const std::string& path) {
  m_files->enter("to_real_path", path);
  return shcore::path::normalize(path);
}

bool Memory_channel::is_open() const {
  m_files->enter("is_open", m_path);
  return m_open;
}

void Memory_channel::close() {
  m_files->enter("close", m_path);
  m_open = false;
}

std::int64_t Memory_channel::read(char* buffer, std::size_t length) {
  m_files->enter("read", m_path, std::to_string(length));
  std::lock_guard lock(m_files->mutex);
  const auto size = static_cast<std::int64_t>(m_contents->size());
  // Tested before the length, so at the end even a zero-length read gives -1. With 10 bytes and
  // position 8, a read of 5 returns 2 and the next returns -1.
  if (m_position >= size) return -1;
  const auto count = std::min<std::int64_t>(static_cast<std::int64_t>(length), size - m_position);
  if (count > 0) std::memcpy(buffer, m_contents->data() + m_position, static_cast<size_t>(count));
  m_position += count;
  return count;
}

std::int64_t Memory_channel::write(const char* data, std::size_t length) {
  m_files->enter("write", m_path, std::string(data, length));
  std::lock_guard lock(m_files->mutex);
  const auto position = static_cast<size_t>(m_position);
  // Growing first keeps replace() within range when the position lies past the end; the gap is
  // filled with zero bytes. Writing "xyz" at position 3 of "abcd" grows it to 6 and leaves
  // "abcxyz".
  if (m_contents->size() < position + length) m_contents->resize(position + length);
  m_contents->replace(position, length, data, length);
  m_position += static_cast<std::int64_t>(length);
  return static_cast<std::int64_t>(length);
}

std::int64_t Memory_channel::position() {
  m_files->enter("position", m_path);
  return m_position;
}

void Memory_channel::set_position(std::int64_t position) {
  m_files->enter("set_position", m_path, std::to_string(position));
  // A position past the end is accepted: reads there give -1.
  if (position < 0) throw Script_runner_exception("IOException", "Negative position");
  m_position = position;
}

std::int64_t Memory_channel::size() {
  m_files->enter("size", m_path);
  std::lock_guard lock(m_files->mutex);
  // A reported size wins even after writes or truncation, while read() still goes by the real
  // length.
  return m_reported_size.value_or(static_cast<std::int64_t>(m_contents->size()));
}

void Memory_channel::truncate(std::int64_t size) {
  m_files->enter("truncate", m_path, std::to_string(size));
  if (size < 0) throw Script_runner_exception("IOException", "Negative size");
  std::lock_guard lock(m_files->mutex);
  // Never grows the file. With 10 bytes and position 8, a size of 4 leaves both at 4, and a size
  // of 20 changes neither.
  if (static_cast<std::int64_t>(m_contents->size()) > size) {
    m_contents->resize(static_cast<size_t>(size));
  }
  m_position = std::min(m_position, size);
}

}  // namespace shcore::polyglot::test
