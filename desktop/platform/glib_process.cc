#include "desktop/platform/glib_process.h"

#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <signal.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace craftdeck {

namespace {

// 0 when GLib has already reaped a child that exited at once.
int pid_of(GSubprocess* process) {
  const char* identifier = g_subprocess_get_identifier(process);
  return identifier != nullptr ? std::atoi(identifier) : 0;
}

// A descriptor for the child itself, so that the termination signal can be sent at once
// and never reaches another process that reuses the pid. -1 when the child is gone already
// (or the system has no process descriptors).
int open_child_descriptor(int pid) {
  if (pid <= 0) return -1;
  const int descriptor = ::pidfd_open(pid, 0);
  if (descriptor < 0) return -1;
  // Only a child of ours can be waited for: this proves that the pid was not reaped and
  // reused before the descriptor was opened. WNOWAIT leaves the reaping to GLib.
  siginfo_t info{};
  if (::waitid(P_PIDFD, static_cast<id_t>(descriptor), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

class Gsubprocess_child : public Child_process {
 public:
  explicit Gsubprocess_child(GSubprocess* process)
      : process_(process),
        pid_(pid_of(process)),
        pidfd_(open_child_descriptor(pid_)),
        stdout_fd_(
            g_unix_input_stream_get_fd(G_UNIX_INPUT_STREAM(g_subprocess_get_stdout_pipe(process)))),
        stderr_fd_(g_unix_input_stream_get_fd(
            G_UNIX_INPUT_STREAM(g_subprocess_get_stderr_pipe(process)))) {}
  ~Gsubprocess_child() override {
    if (pidfd_ >= 0) ::close(pidfd_);
    g_object_unref(process_);
  }
  Gsubprocess_child(const Gsubprocess_child&) = delete;
  Gsubprocess_child& operator=(const Gsubprocess_child&) = delete;

  // The identifier is cleared once GLib has reaped the child.
  [[nodiscard]] bool is_running() const override {
    return g_subprocess_get_identifier(process_) != nullptr;
  }
  // Sent before the call returns: GLib's own sending runs later on its worker thread, which
  // is lost when the program ends right after the quit sequence. A child that has exited
  // is not signalled.
  void terminate() override {
    if (pidfd_ >= 0) {
      static_cast<void>(::pidfd_send_signal(pidfd_, SIGTERM, nullptr, 0));
    } else {
      g_subprocess_send_signal(process_, SIGTERM);
    }
  }
  [[nodiscard]] int pid() const override { return pid_; }
  [[nodiscard]] int stdout_fd() const override { return stdout_fd_; }
  [[nodiscard]] int stderr_fd() const override { return stderr_fd_; }

 private:
  GSubprocess* process_;
  int pid_;
  int pidfd_;
  int stdout_fd_;
  int stderr_fd_;
};

std::vector<const char*> null_terminated(const std::vector<std::string>& texts) {
  std::vector<const char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(text.c_str());
  pointers.push_back(nullptr);
  return pointers;
}

gboolean run_posted_work(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_posted_work(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

std::unique_ptr<Child_process> Gsubprocess_spawner::spawn(
    const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
      G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE));
  std::vector<const char*> environ_pointers = null_terminated(environment);
  g_subprocess_launcher_set_environ(launcher, const_cast<gchar**>(environ_pointers.data()));
  std::vector<const char*> argv_pointers = null_terminated(argv);
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv_pointers.data(), &error);
  g_object_unref(launcher);
  if (process == nullptr) {
    const std::string reason = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    throw Spawn_error(reason);
  }
  return std::make_unique<Gsubprocess_child>(process);
}

void Glib_main_dispatcher::post(std::function<void()> work) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_posted_work, new std::function<void()>(std::move(work)),
                        delete_posted_work);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace craftdeck

namespace craftdeck {

bool run_main_loop_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  bool timed_out = false;
  const guint timer = g_timeout_add(
      static_cast<guint>(timeout.count()),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out);
  while (!done() && !timed_out) g_main_context_iteration(nullptr, TRUE);
  if (!timed_out) g_source_remove(timer);
  return done();
}

}  // namespace craftdeck
