/*
 * Links a listening port to a process tree through socket inodes. listener_belongs_to_process_tree
 * first collects the inodes listening on the port, then gathers the inodes held open by the
 * processes that process_tree finds, and requires the second set to cover the first. The proc
 * files are read one after another, so the answer is not a single consistent snapshot. Entries
 * that cannot be read or parsed are skipped.
 */
#include "desktop/core/listener_ownership.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

namespace craftdeck {

namespace {

constexpr std::string_view kListenState = "0A";

// Tells process directories from the other names in the proc root: the whole name must be a
// positive decimal number, so "123" passes and "12a" or "self" does not.
std::optional<int> pid_from_name(const std::string& name) {
  int pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
  return pid;
}

// The parent pid from /proc/<pid>/stat; the command name may hold spaces and parentheses,
// so the fields are read after the last ')'.
std::optional<int> parent_pid(const std::filesystem::path& stat_file) {
  std::ifstream in(stat_file);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = content.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(content.substr(close + 1));
  std::string state;
  int ppid = 0;
  // The first two fields after the name are the one-letter state and the parent pid; in "7 (a b) S
  // 3" they are "S" and 3.
  if (!(fields >> state >> ppid)) return std::nullopt;
  return ppid;
}

// Socket inodes that `pid` holds open.
std::set<std::uint64_t> open_socket_inodes(const std::filesystem::path& fd_directory) {
  std::set<std::uint64_t> inodes;
  std::error_code error;
  // A directory that cannot be opened leaves the set empty, so that process counts as holding no
  // sockets.
  for (std::filesystem::directory_iterator it(fd_directory, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code link_error;
    const std::string target = std::filesystem::read_symlink(it->path(), link_error).string();
    // Descriptors are symbolic links, and a socket's target reads like "socket:[4711]". Other
    // targets, and links that vanished since the listing, are passed over.
    if (link_error || !target.starts_with("socket:[") || !target.ends_with("]")) continue;
    std::uint64_t inode = 0;
    // Skips the 8 characters of "socket:[", while `last` stops before the closing bracket.
    const char* first = target.data() + 8;
    const char* last = target.data() + target.size() - 1;
    if (std::from_chars(first, last, inode).ptr == last) inodes.insert(inode);
  }
  return inodes;
}

}  // namespace

std::set<std::uint64_t> listening_socket_inodes(std::uint16_t port, const std::string& proc_root) {
  std::set<std::uint64_t> inodes;
  for (const char* table : {"net/tcp", "net/tcp6"}) {
    std::ifstream in(std::filesystem::path(proc_root) / table);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
      std::uint64_t inode = 0;
      if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode)) {
        continue;
      }
      // The address is hexadecimal with the port after the colon: "0100007F:1F90" is port 0x1F90 =
      // 8080.
      const std::size_t colon = local.rfind(':');
      if (state != kListenState || colon == std::string::npos) continue;
      unsigned local_port = 0;
      const std::string_view port_text(local.data() + colon + 1, local.size() - colon - 1);
      const auto [end, error] =
          std::from_chars(port_text.data(), port_text.data() + port_text.size(), local_port, 16);
      if (error == std::errc() && end == port_text.data() + port_text.size() &&
          local_port == port && inode != 0) {
        inodes.insert(inode);
      }
    }
  }
  return inodes;
}

std::set<int> process_tree(int root_pid, const std::string& proc_root) {
  // Maps each parent to its children, so that the tree can be walked downwards although a stat
  // file names only the parent.
  std::multimap<int, int> children;
  std::error_code error;
  for (std::filesystem::directory_iterator it(proc_root, error), end; !error && it != end;
       it.increment(error)) {
    const std::optional<int> pid = pid_from_name(it->path().filename().string());
    if (!pid) continue;
    if (const std::optional<int> parent = parent_pid(it->path() / "stat")) {
      children.emplace(*parent, *pid);
    }
  }
  std::set<int> tree = {root_pid};
  std::vector<int> pending = {root_pid};
  while (!pending.empty()) {
    const int pid = pending.back();
    pending.pop_back();
    const auto [first, last] = children.equal_range(pid);
    for (auto it = first; it != last; ++it) {
      // Only a pid new to the tree is queued, so the walk ends even if the parent links read at
      // different moments form a loop.
      if (tree.insert(it->second).second) pending.push_back(it->second);
    }
  }
  return tree;
}

bool listener_belongs_to_process_tree(std::uint16_t port, int root_pid,
                                      const std::string& proc_root) {
  const std::set<std::uint64_t> listeners = listening_socket_inodes(port, proc_root);
  // Without this check the loop at the end would have nothing to reject and would return true for
  // a port nobody listens on.
  if (listeners.empty()) return false;
  std::set<std::uint64_t> owned;
  for (int pid : process_tree(root_pid, proc_root)) {
    const std::set<std::uint64_t> inodes =
        open_socket_inodes(std::filesystem::path(proc_root) / std::to_string(pid) / "fd");
    owned.insert(inodes.begin(), inodes.end());
  }
  for (std::uint64_t inode : listeners) {
    // One foreign listener is enough to fail, for example when another process holds the same port
    // on the other IP version.
    if (!owned.contains(inode)) return false;
  }
  return true;
}

}  // namespace craftdeck
