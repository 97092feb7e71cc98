// Which certificate failures and authentication challenges the web view may get past: only
// those of the page's own host and port, and, for the launched backend, only when the
// listener on that port is the backend's.
#ifndef DESKTOP_CORE_TRUST_DECISION_H_
#define DESKTOP_CORE_TRUST_DECISION_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/core/log_event.h"
#include "desktop/core/page_url.h"

namespace craftdeck {

// Where the page comes from.
enum class Page_source {
  backend,        // the backend this program launched
  debug_backend,  // a backend started by hand on port 3001
  override_url,   // QUARNSHCD_OVERRIDE_URL
};

struct Trust_context {
  std::optional<Url> targetUrl;
  Page_source source = Page_source::backend;
};

enum class Trust_outcome {
  default_handling,  // the web view's own handling: the load fails as usual
  cancel,            // refused here
  accept,            // allow this certificate for the host and load again
};

struct Trust_step {
  Trust_outcome outcome = Trust_outcome::default_handling;
  std::vector<std::pair<LogEvent, std::string>> log;  // lines to write, in order
};

// The authentication method name logged for a certificate failure.
inline constexpr std::string_view kServerTrustMethod = "ServerTrust";

// A certificate failure `failure_description` on the main-frame load of `failing_uri`.
// `certificate_already_accepted` is true when this certificate was accepted before for the
// host and failed again. `listener_belongs_to_backend` is asked only for Page_source::backend.
[[nodiscard]] Trust_step decide_tls_failure(
    const Trust_context& context, std::string_view failing_uri,
    std::string_view failure_description, bool certificate_already_accepted,
    const std::function<bool()>& listener_belongs_to_backend);

// Any other challenge (`method` such as "HTTPBasic") for `host`:`port`.
[[nodiscard]] Trust_step decide_authentication_challenge(const Trust_context& context,
                                                         std::string_view method,
                                                         std::string_view host, std::uint16_t port);

}  // namespace craftdeck

#endif  // DESKTOP_CORE_TRUST_DECISION_H_
