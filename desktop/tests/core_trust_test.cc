/*
 * Checks how failed certificates and password challenges are decided, which process owns a
 * listening port, and how the backend's command line and tokens are formed. The decision functions
 * return an outcome with log lines and take the ownership check as a callback, so a table of cases
 * covers them without a network. The ownership tests use real sockets and a forked child, and the
 * quoting test runs a real shell.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "desktop/core/debug_token.h"
#include "desktop/core/listener_ownership.h"
#include "desktop/core/shell_command.h"
#include "desktop/core/trust_decision.h"
#include "desktop/tests/memory_user_defaults.h"

namespace craftdeck {
namespace {

Trust_context context_for(const char* target, Page_source source) {
  return Trust_context{parse_url(target), source};
}

// Drops the level of each log entry so that tests can compare the texts alone, in order.
std::vector<std::string> texts(const Trust_step& step) {
  std::vector<std::string> lines;
  for (const auto& [level, text] : step.log) lines.push_back(text);
  return lines;
}

TEST(desktop_core, TlsFailureDecisions) {
  const char* page = "https://localhost:52000/?token=T&app=craftdeck";
  struct Case {
    const char* name;
    const char* target;
    Page_source source;
    const char* failing;
    // Set when an exception was already made for this page; a further failure then cancels instead
    // of trying again.
    bool already_accepted;
    // Has weight for the launched backend alone: the loopback override is accepted with false, and
    // the remote override is cancelled with true.
    bool owned;
    Trust_outcome outcome;
    std::string last_line;
  } cases[] = {
      {"own backend", page, Page_source::backend, "https://localhost:52000/?token=T", false, true,
       Trust_outcome::accept, "Re-evaluation with exceptions succeeded."},
      {"listener of another process", page, Page_source::backend, "https://localhost:52000/", false,
       false, Trust_outcome::cancel, "Trust challenge could not be resolved \u2013 canceling."},
      {"debug backend needs no ownership", "https://localhost:3001/?token=T",
       Page_source::debug_backend, "https://localhost:3001/", false, false, Trust_outcome::accept,
       "Re-evaluation with exceptions succeeded."},
      {"failing again after acceptance", page, Page_source::backend, "https://localhost:52000/",
       true, true, Trust_outcome::cancel,
       "Trust challenge could not be resolved \u2013 canceling."},
      {"other host", page, Page_source::backend, "https://example.org:52000/", false, true,
       Trust_outcome::default_handling,
       "Challenge for unexpected host/port: example.org:52000. Using default handling."},
      {"other port", page, Page_source::backend, "https://localhost:52001/", false, true,
       Trust_outcome::default_handling,
       "Challenge for unexpected host/port: localhost:52001. Using default handling."},
      {"no explicit port on the failing side", page, Page_source::backend, "https://localhost/",
       false, true, Trust_outcome::default_handling,
       "Challenge for unexpected host/port: localhost:443. Using default handling."},
      {"host compared as text", page, Page_source::backend, "https://127.0.0.1:52000/", false, true,
       Trust_outcome::default_handling,
       "Challenge for unexpected host/port: 127.0.0.1:52000. Using default handling."},
      {"target without explicit port", "https://localhost/", Page_source::override_url,
       "https://localhost:443/", false, true, Trust_outcome::default_handling,
       "Challenge for unexpected host/port: localhost:443. Using default handling."},
      {"override on loopback", "https://127.0.0.1:8443/", Page_source::override_url,
       "https://127.0.0.1:8443/x", false, false, Trust_outcome::accept,
       "Re-evaluation with exceptions succeeded."},
      {"override on a remote host", "https://example.org:8443/", Page_source::override_url,
       "https://example.org:8443/", false, true, Trust_outcome::cancel,
       "Trust challenge could not be resolved \u2013 canceling."},
  };
  for (const Case& c : cases) {
    bool asked = false;
    const Trust_step step = decide_tls_failure(context_for(c.target, c.source), c.failing,
                                               "self-signed", c.already_accepted, [&] {
                                                 // Notes that the check was made, which the outcome
                                                 // alone would not show.
                                                 asked = true;
                                                 return c.owned;
                                               });
    EXPECT_EQ(step.outcome, c.outcome) << c.name;
    // Fatal when empty, because front() and back() below need an element.
    ASSERT_FALSE(step.log.empty()) << c.name;
    EXPECT_EQ(step.log.front().second, "Received authentication challenge: ServerTrust") << c.name;
    EXPECT_EQ(step.log.back().second, c.last_line) << c.name;
    // Only the launched backend's listener is checked.
    if (c.source != Page_source::backend) {
      // The opposite is not asserted for the backend, since a case such as a wrong host can be
      // settled without asking.
      EXPECT_FALSE(asked) << c.name;
    }
  }
  // The table looks at the first and last lines; this run pins the whole log of an accepted
  // certificate, including the reason passed in.
  const Trust_step accepted =
      decide_tls_failure(context_for(page, Page_source::backend), "https://localhost:52000/",
                         "self-signed", false, [] { return true; });
  EXPECT_EQ(texts(accepted),
            (std::vector<std::string>{"Received authentication challenge: ServerTrust",
                                      "Initial trust evaluation failed: self-signed",
                                      "Re-evaluation with exceptions succeeded."}));
}

// A challenge that is not about the server's certificate is cancelled when it comes from the
// page's own host and port, and otherwise left to default handling. The last case has an empty
// context, which matches no host at all.
TEST(desktop_core, AuthenticationChallengeDecisions) {
  const Trust_context context = context_for("https://localhost:52000/", Page_source::backend);
  const Trust_step own = decide_authentication_challenge(context, "HTTPBasic", "localhost", 52000);
  EXPECT_EQ(own.outcome, Trust_outcome::cancel);
  EXPECT_EQ(texts(own), (std::vector<std::string>{
                            "Received authentication challenge: HTTPBasic",
                            "Not a server trust challenge or no trust object available."}));
  EXPECT_EQ(decide_authentication_challenge(context, "HTTPBasic", "example.org", 52000).outcome,
            Trust_outcome::default_handling);
  EXPECT_EQ(decide_authentication_challenge(context, "HTTPBasic", "localhost", 1).outcome,
            Trust_outcome::default_handling);
  EXPECT_EQ(
      decide_authentication_challenge(Trust_context{}, "HTTPBasic", "localhost", 52000).outcome,
      Trust_outcome::default_handling);
}

// A listening socket on a free port, owned by this process.
class Listener {
 public:
  Listener() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    // Zeroed, so the port is 0 and bind lets the system choose a free one; getsockname then reads
    // back which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Passed by pointer to getsockname, which reads the room available and writes the size used.
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();
    }
    // The socket address holds the port in network byte order.
    port_ = ntohs(address.sin_port);
  }
  // Closing the descriptor ends the listening, which ListenerOwnershipWithoutListener relies on.
  ~Listener() { ::close(fd_); }
  [[nodiscard]] std::uint16_t port() const { return port_; }

 private:
  int fd_;
  std::uint16_t port_ = 0;
};

TEST(desktop_core, ListenerOwnership) {
  // A child started before the listener exists does not share its descriptor.
  const pid_t child = ::fork();
  // The child must not return into the test runner, or the remaining tests would run twice. It
  // waits until it is killed below, and _exit would skip the exit handlers it inherited.
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  {
    // Must come after the fork: a child forked later would inherit the descriptor and count as an
    // owner.
    const Listener listener;
    EXPECT_EQ(listening_socket_inodes(listener.port()).size(), 1u);
    EXPECT_TRUE(listener_belongs_to_process_tree(listener.port(), ::getpid()));
    // Our parent's tree holds us, so the listener belongs to it too.
    EXPECT_TRUE(listener_belongs_to_process_tree(listener.port(), ::getppid()));
    // A tree reaches from a process down to its descendants. The child is therefore in ours, while
    // its own tree does not lead back up to us, and the check below fails for it.
    EXPECT_TRUE(process_tree(::getpid()).contains(child));
    EXPECT_FALSE(listener_belongs_to_process_tree(listener.port(), child));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(desktop_core, ListenerOwnershipWithoutListener) {
  std::uint16_t port = 0;
  {
    // Gone at the end of this block, which leaves a port number with no socket behind it.
    const Listener gone;
    port = gone.port();
  }
  EXPECT_FALSE(listener_belongs_to_process_tree(port, ::getpid()));
}

TEST(desktop_core, BackendCommandText) {
  const std::string token = "9F1E27CA-4B30-4DD8-A6C5-7E20B19D04FA";
  // With exec the program takes the place of the shell and keeps its process id. The code after -e
  // is one single-quoted word, which lets the double quotes around the token through unchanged.
  EXPECT_EQ(backend_command_text("/opt/app/shell/bin/quarnsh", 52000, token),
            "exec '/opt/app/shell/bin/quarnsh' --py -e 'gui.start.web_server(port=52000, "
            "secure={\"tempCerts\": True}, single_instance_token=\"" +
                token + "\")'");
  // A single quote cannot stand inside single quotes, so the quoted part is closed, an escaped
  // quote added and a new part opened: it's becomes 'it'\''s'.
  EXPECT_EQ(shell_quote("/a b/it's"), R"('/a b/it'\''s')");
}

TEST(desktop_core, QuotedProgramPathSurvivesTheShell) {
  const std::string path = "/tmp/dir with space/it's $HOME `x`";
  // printf %s adds no newline and does not interpret its argument, so the output must equal the
  // path byte for byte.
  const std::string command = "printf %s " + shell_quote(path);
  // Two shells read this text: the one started by popen removes the outer quoting, and bash the
  // inner. The path has to come through both with its space, quote, $HOME and backticks intact.
  FILE* pipe = ::popen(("/bin/bash -c " + shell_quote(command)).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[256] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
  ::pclose(pipe);
  EXPECT_EQ(std::string(buffer, n), path);
}

TEST(desktop_core, DebugTokenSetting) {
  testing::Memory_user_defaults defaults;
  EXPECT_FALSE(debug_token(defaults));
  // Empty, one digit short, and a text that would close the quotes around the token in the backend
  // command.
  for (const char* bad : {"", "9f1e27ca-4b30-4dd8-a6c5-7e20b19d04f", "x\"); rm -rf ~; (\""}) {
    defaults.set_string(kDebugTokenKey, bad);
    EXPECT_FALSE(debug_token(defaults)) << bad;
  }
  defaults.set_string(kDebugTokenKey, "9f1e27ca-4b30-4dd8-a6c5-7e20b19d04fa");
  // Lower case is accepted and handed back as it was written, not converted.
  EXPECT_EQ(debug_token(defaults), "9f1e27ca-4b30-4dd8-a6c5-7e20b19d04fa");
  EXPECT_EQ(debug_token_error("/home/u/.config/quarn-shell-craftdeck/defaults.ini"),
            "Debug mode needs a UUID in the \"debugToken\" setting of "
            "/home/u/.config/quarn-shell-craftdeck/defaults.ini.");
}

TEST(desktop_core, UuidTexts) {
  for (int i = 0; i < 8; ++i) {
    const std::string uuid = random_uuid_text();
    EXPECT_TRUE(is_uuid_text(uuid)) << uuid;
    // Eight digits, a dash, four digits and a dash come before index 14, which holds the version
    // digit; 4 marks a random UUID.
    EXPECT_EQ(uuid[14], '4') << uuid;
    // Generated texts use upper case, although is_uuid_text also accepts lower case.
    EXPECT_EQ(uuid.find_first_of("abcdef"), std::string::npos) << uuid;
  }
  EXPECT_NE(random_uuid_text(), random_uuid_text());
  EXPECT_TRUE(is_uuid_text("9f1e27ca-4b30-4dd8-a6c5-7e20b19d04fa"));
  // These cover a wrong length (35 and 37 characters instead of 36), a space in place of a dash,
  // and a letter that is not a hexadecimal digit.
  for (const char* bad :
       {"", "9f1e27ca-4b30-4dd8-a6c5-7e20b19d04f", "9f1e27ca-4b30-4dd8-a6c5-7e20b19d04fa0",
        "9f1e27ca 4b30-4dd8-a6c5-7e20b19d04fa", "9f1e27ca-4b30-4dd8-a6c5-7e20b19d04fg",
        "x\"); rm -rf ~; (\"xxxxxxxxxxxxxxxxxxxxxxx"}) {
    EXPECT_FALSE(is_uuid_text(bad)) << bad;
  }
}

}  // namespace
}  // namespace craftdeck
