// Requests from untrusted input through the REST dispatcher, without the HTTP server. The
// input is lines: the method, the target, the path, header lines "name: value" up to an
// empty line, and the body. One handler serves a path with a group behind a realm whose
// password file uses one iteration (so that checking a password costs little); the OpenAPI
// document sits behind the same realm. Every request is answered exactly once, with a status
// the layer documents.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_finding.h"
#include "router/src/rest_api/http_auth.h"
#include "router/src/rest_api/rest_api_component.h"
#include "router/src/rest_api/rest_api_utils.h"

namespace {

constexpr const char* kRealm = "fuzz";

class FuzzRequest : public HttpRequest {
 public:
  explicit FuzzRequest(std::string_view input) {
    method_ = HttpMethod::from_name(next_line(input));
    target_ = next_line(input);
    path_ = next_line(input);
    while (!input.empty()) {
      const std::string_view line = next_line(input);
      if (line.empty()) break;
      const std::size_t colon = line.find(':');
      const std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
      headers_.add(std::string(line.substr(0, colon)),
                   std::string(value.substr(value.starts_with(' ') ? 1 : 0)));
    }
    body_ = input;
  }

  HttpMethod::Bitset get_method() const override { return method_; }
  const std::string& get_path() const override { return path_; }
  const std::string& get_target() const override { return target_; }
  const std::string& get_body() const override { return body_; }
  const HttpHeaders& get_input_headers() const override { return headers_; }

  int replies = 0;
  int status = 0;

 protected:
  void do_send_reply(int reply_status, const HttpHeaders& /*headers*/,
                     std::string /*body*/) override {
    ++replies;
    status = reply_status;
  }

 private:
  static std::string_view next_line(std::string_view& input) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return line;
  }

  HttpMethod::Bitset method_ = 0;
  std::string target_;
  std::string path_;
  std::string body_;
  HttpHeaders headers_;
};

class ItemHandler : public RestApiHandler {
 public:
  ItemHandler() : RestApiHandler(kRealm, HttpMethod::Get | HttpMethod::Post) {}

  bool on_handle_request(HttpRequest& request, const std::string& /*base_path*/,
                         const std::vector<std::string>& path_matches) override {
    if (!ensure_no_params(request)) return true;
    send_json_message(request, 200, path_matches.at(1));
    return true;
  }
};

void set_up_once() {
  static const bool done = [] {
    auto realms = std::make_shared<rest_api::HttpAuthRealms>();
    realms->add(
        kRealm,
        {kRealm, std::make_shared<const rest_api::PasswordFile>(rest_api::PasswordFile::parse(
                     rest_api::make_password_line("user", "secret", 1), "fuzz password file"))});
    auto& component = RestApiComponent::get_instance();
    component.configure("/api/v1", kRealm, realms);
    component.add_path("^/items/([0-9]+)$", std::make_unique<ItemHandler>());
    component.build_spec();
    return true;
  }();
  (void)done;
}

bool documented(int status) {
  return status == 200 || status == 400 || status == 401 || status == 404 || status == 405 ||
         status == 500;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  set_up_once();
  FuzzRequest request(std::string_view(reinterpret_cast<const char*>(data), size));
  RestApiComponent::get_instance().handle_request(request);
  quarn_fuzz::expect(request.replies == 1, "a request answered never or twice");
  quarn_fuzz::expect(documented(request.status), "a status the layer does not document");
  return 0;
}
