/*
 * Decides what to do when a page load meets a TLS failure or an authentication challenge, and
 * returns the outcome together with the log lines that explain it. Both entry points pass host and
 * port through is_page_host_and_port, and a mismatch ends there with default handling. For the
 * page itself, decide_tls_failure accepts or cancels by page source, while
 * decide_authentication_challenge cancels. Nothing is written to the log here; the lines are
 * handed back in Trust_step.
 */
#include "desktop/core/trust_decision.h"

namespace craftdeck {

namespace {

constexpr std::string_view kUnresolved = "Trust challenge could not be resolved \u2013 canceling.";

// Step 2 of every challenge: only the page's own host (exact text) and explicit port pass.
bool is_page_host_and_port(const Trust_context& context, std::string_view host,
                           std::optional<std::uint16_t> port, Trust_step& step) {
  const std::optional<Url>& target = context.targetUrl;
  // A target without an explicit port matches nothing, not even its scheme's default. The host
  // comparison is case-sensitive: LocalHost does not match localhost.
  if (target && !target->host.empty() && host == target->host && target->port &&
      port == target->port) {
    return true;
  }
  step.outcome = Trust_outcome::default_handling;
  step.log.emplace_back(LogEvent::debug,
                        "Challenge for unexpected host/port: " + std::string(host) + ":" +
                            (port ? std::to_string(*port) : std::string("0")) +
                            ". Using default handling.");
  return false;
}

void refuse(Trust_step& step) {
  step.outcome = Trust_outcome::cancel;
  step.log.emplace_back(LogEvent::debug, std::string(kUnresolved));
}

}  // namespace

Trust_step decide_tls_failure(const Trust_context& context, std::string_view failing_uri,
                              std::string_view failure_description,
                              bool certificate_already_accepted,
                              const std::function<bool()>& listener_belongs_to_backend) {
  Trust_step step;
  step.log.emplace_back(LogEvent::debug,
                        "Received authentication challenge: " + std::string(kServerTrustMethod));
  const std::optional<Url> failing = parse_url(failing_uri);
  if (!failing) {
    step.log.emplace_back(LogEvent::debug,
                          "Challenge for unexpected host/port: " + std::string(failing_uri) +
                              ". Using default handling.");
    return step;
  }
  // The default port is filled in on this side only: a failing https URI without a port is
  // compared as 443 and matches a target written with :443.
  if (!is_page_host_and_port(context, failing->host, failing->effective_port(), step)) {
    return step;
  }
  step.log.emplace_back(LogEvent::debug,
                        "Initial trust evaluation failed: " + std::string(failure_description));
  if (certificate_already_accepted) {
    // Accepted once and failing again: a second retry could loop for ever.
    step.log.emplace_back(LogEvent::debug,
                          "Re-evaluation failed: " + std::string(failure_description));
    refuse(step);
    return step;
  }
  // Reached only for the page's own host and port, and only while the certificate has not been
  // accepted before.
  switch (context.source) {
    case Page_source::override_url:
      if (!is_loopback_host(failing->host)) {
        step.log.emplace_back(LogEvent::info, "Failed to copy trust exceptions.");
        refuse(step);
        return step;
      }
      break;
    case Page_source::backend:
      // An empty callback counts as a refusal, and a given one is called only after the host, port
      // and repeat checks have passed.
      if (!listener_belongs_to_backend || !listener_belongs_to_backend()) {
        // The port can be dereferenced because the match above required it to equal the page's
        // explicit port.
        step.log.emplace_back(LogEvent::error, "The listener on port " +
                                                   std::to_string(*failing->effective_port()) +
                                                   " does not belong to the shell backend.");
        refuse(step);
        return step;
      }
      break;
    case Page_source::debug_backend:
      break;
  }
  step.log.emplace_back(LogEvent::debug, "Re-evaluation with exceptions succeeded.");
  step.outcome = Trust_outcome::accept;
  return step;
}

Trust_step decide_authentication_challenge(const Trust_context& context, std::string_view method,
                                           std::string_view host, std::uint16_t port) {
  Trust_step step;
  step.log.emplace_back(LogEvent::debug,
                        "Received authentication challenge: " + std::string(method));
  if (!is_page_host_and_port(context, host, port, step)) return step;
  // For the page's own host the challenge is cancelled whatever the method; method only goes into
  // the log.
  step.outcome = Trust_outcome::cancel;
  step.log.emplace_back(LogEvent::debug,
                        "Not a server trust challenge or no trust object available.");
  return step;
}

}  // namespace craftdeck
