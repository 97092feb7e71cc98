/*
 * Dispatches requests over a table of regular expressions and builds the OpenAPI document on
 * demand, with one shared mutex over all registered state. Readers copy what they need under a
 * shared lock and then work without it, so handlers and spec processors run unlocked and may call
 * back into the component. The copied table holds shared pointers, which keep a handler alive for
 * a request that began before its path was removed.
 */
#include "router/src/rest_api/rest_api_component.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <stdexcept>

#include "router/harness/logging.h"
#include "router/src/rest_api/rest_api_utils.h"

namespace {

constexpr const char* kLogDomain = "rest_api";

}  // namespace

RestApiComponent& RestApiComponent::get_instance() {
  static RestApiComponent instance;
  return instance;
}

void RestApiComponent::add_path(const std::string& regex,
                                std::unique_ptr<BaseRestApiHandler> handler) {
  // Compiled before the lock is taken: a bad expression throws with nothing changed, and requests
  // do not wait for the compilation. On a duplicate, the entry and its handler are destroyed after
  // the lock is released, since the entry was declared first.
  PathEntry entry{regex, std::regex(regex, std::regex::ECMAScript), std::move(handler)};
  std::unique_lock lock(mutex_);
  for (const auto& existing : paths_) {
    // Only the text is compared. "^/a$" and "^/a/?$" can both be registered, and the earlier one
    // is asked first for "/a".
    if (existing.regex_text == regex) {
      throw std::invalid_argument("path '" + regex + "' is already registered");
    }
  }
  paths_.push_back(std::move(entry));
}

void RestApiComponent::remove_path(const std::string& regex) {
  std::shared_ptr<BaseRestApiHandler> released;
  std::unique_lock lock(mutex_);
  const auto it = std::find_if(paths_.begin(), paths_.end(),
                               [&](const PathEntry& e) { return e.regex_text == regex; });
  // An unknown path is ignored, so a RestApiComponentPath may still be destroyed after reset has
  // emptied the table.
  if (it == paths_.end()) return;
  // Taken out before the erase, which would otherwise run the handler's destructor under the
  // exclusive lock.
  released = std::move(it->handler);
  paths_.erase(it);
  lock.unlock();
  // The handler is destroyed here, or by the last request still using it.
}

bool RestApiComponent::try_process_spec(SpecProcessor processor) {
  std::unique_lock lock(mutex_);
  // Kept whatever the result; the return value only tells whether the document is built already. A
  // processor added twice runs twice, and remove_process_spec takes out one of the two.
  processors_.push_back(processor);
  return spec_built_;
}

void RestApiComponent::remove_process_spec(SpecProcessor processor) {
  std::unique_lock lock(mutex_);
  const auto it = std::find(processors_.begin(), processors_.end(), processor);
  if (it == processors_.end()) return;
  processors_.erase(it);
  quarn_harness::logging::log_debug(kLogDomain, "OpenAPI processor withdrawn");
}

void RestApiComponent::configure(std::string base_path, std::string spec_realm,
                                 std::shared_ptr<const rest_api::HttpAuthRealms> realms) {
  std::unique_lock lock(mutex_);
  base_path_ = std::move(base_path);
  spec_realm_ = std::move(spec_realm);
  realms_ = std::move(realms);
}

void RestApiComponent::build_spec() {
  std::unique_lock lock(mutex_);
  // Only opens the gate for the processors; the text itself is assembled by spec_text at each
  // call.
  spec_built_ = true;
}

void RestApiComponent::reset() {
  std::vector<PathEntry> released;
  std::unique_lock lock(mutex_);
  // The handlers move to a local so that their destructors run after the unlock.
  released.swap(paths_);
  processors_.clear();
  spec_built_ = false;
  spec_realm_.clear();
  // An empty table and not null, because authorize dereferences the pointer unchecked.
  realms_ = std::make_shared<rest_api::HttpAuthRealms>();
  lock.unlock();
}

bool RestApiComponent::authorize(HttpRequest& request, std::string_view realm) {
  std::shared_ptr<const rest_api::HttpAuthRealms> realms;
  {
    std::shared_lock lock(mutex_);
    // Holding a reference lets configure or reset replace the realms while this check still uses
    // the old ones.
    realms = realms_;
  }
  return rest_api::authorize_request(request, *realms, realm);
}

std::string RestApiComponent::spec_text() const {
  std::vector<SpecProcessor> processors;
  std::string base_path;
  {
    std::shared_lock lock(mutex_);
    // Before build_spec the document has its frame but nothing from the processors.
    if (spec_built_) processors = processors_;
    base_path = base_path_;
  }
  SpecDocument spec;
  auto& allocator = spec.GetAllocator();
  spec.SetObject();
  spec.AddMember("swagger", "2.0", allocator);
  rapidjson::GenericValue<rapidjson::UTF8<>, rapidjson::CrtAllocator> info(rapidjson::kObjectType);
  info.AddMember("title", "Quarn Router", allocator);
  info.AddMember("version", "1", allocator);
  spec.AddMember("info", info, allocator);
  spec.AddMember(
      "basePath",
      rapidjson::GenericValue<rapidjson::UTF8<>, rapidjson::CrtAllocator>(
          base_path.c_str(), static_cast<rapidjson::SizeType>(base_path.size()), allocator),
      allocator);
  // These containers exist before the first processor runs, so processors can add to them without
  // creating them. They run in the order of registration.
  spec.AddMember("tags", rapidjson::kArrayType, allocator);
  spec.AddMember("paths", rapidjson::kObjectType, allocator);
  spec.AddMember("definitions", rapidjson::kObjectType, allocator);
  for (SpecProcessor processor : processors) processor(spec);

  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  spec.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

void RestApiComponent::serve_spec(HttpRequest& request) {
  std::string realm;
  {
    // Locked in a scope of its own: authorize locks the same mutex, and a thread must not lock a
    // shared_mutex it already holds.
    std::shared_lock lock(mutex_);
    realm = spec_realm_;
  }
  if (!realm.empty() && !authorize(request, realm)) return;
  // A method without a bit of its own arrives as 0 and is refused here too.
  if ((request.get_method() & (HttpMethod::Get | HttpMethod::Head)) == 0) {
    request.get_output_headers().add("Allow", "GET, HEAD");
    send_json_message(request, 405, "Method Not Allowed");
    return;
  }
  if (!ensure_no_params(request)) return;
  request.get_output_headers().add("Content-Type", "application/json");
  request.send_reply(200, spec_text());
}

void RestApiComponent::handle_request(HttpRequest& request) {
  try {
    std::string base_path;
    std::vector<PathEntry> candidates;
    {
      std::shared_lock lock(mutex_);
      base_path = base_path_;
      candidates = paths_;
    }
    const std::string& path = request.get_path();
    // The added slash keeps the match on a segment boundary: with base "/api/v1", both
    // "/api/v10/x" and the bare "/api/v1" get 404.
    if (!path.starts_with(base_path + "/")) {
      send_json_message(request, 404, "Not Found");
      return;
    }
    // Keeps the leading slash, which expressions like "^/name$" rely on: "/api/v1/name" becomes
    // "/name".
    const std::string rest = path.substr(base_path.size());
    if (rest == "/swagger.json") {
      serve_spec(request);
      return;
    }
    for (const auto& entry : candidates) {
      std::smatch match;
      // A search and not a full match, so an expression without ^ and $ also takes paths that
      // merely contain it.
      if (!std::regex_search(rest, match, entry.regex)) continue;
      // Element 0 is the whole match and the groups follow: "^/a/([^/]+)$" on "/a/b" gives "/a/b"
      // and "b". A group that took no part is an empty string.
      std::vector<std::string> matches(match.begin(), match.end());
      // False means the handler declines, and the next matching entry is tried.
      if (!entry.handler->try_handle_request(request, base_path, matches)) continue;
      if (!request.is_sent()) {
        quarn_harness::logging::log_error(kLogDomain, "handler of %s sent no reply",
                                          entry.regex_text.c_str());
        send_json_message(request, 500, "Internal Server Error");
      }
      return;
    }
    send_json_message(request, 404, "Not Found");
  } catch (const std::exception& e) {
    quarn_harness::logging::log_error(kLogDomain, "request for %s failed: %s",
                                      request.get_path().c_str(), e.what());
    send_json_message(request, 500, "Internal Server Error");
  }
}
