// Whether the process listening on a local TCP port is a given process or one of its
// descendants (Linux: the listening socket's inode in /proc/net/tcp*, found among the
// processes' open descriptors).
#ifndef DESKTOP_CORE_LISTENER_OWNERSHIP_H_
#define DESKTOP_CORE_LISTENER_OWNERSHIP_H_

#include <cstdint>
#include <set>
#include <string>

namespace craftdeck {

// Inodes of sockets in the LISTEN state on `port` (IPv4 and IPv6).
[[nodiscard]] std::set<std::uint64_t> listening_socket_inodes(
    std::uint16_t port, const std::string& proc_root = "/proc");

// `root_pid` and every process below it.
[[nodiscard]] std::set<int> process_tree(int root_pid, const std::string& proc_root = "/proc");

// True when a listener on `port` exists and every one is held open by a process of the
// tree of `root_pid`.
[[nodiscard]] bool listener_belongs_to_process_tree(std::uint16_t port, int root_pid,
                                                    const std::string& proc_root = "/proc");

}  // namespace craftdeck

#endif  // DESKTOP_CORE_LISTENER_OWNERSHIP_H_
