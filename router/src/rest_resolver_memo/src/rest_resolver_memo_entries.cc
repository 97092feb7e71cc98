/*
 * Answers the entries request with a JSON object of two maps keyed by host name: one for cached
 * entries, one for lookups still running. The handler takes both lists, then a single clock
 * reading, and turns each entry's times into numbers with the two time helpers. Host names pass
 * through to_valid_utf8 before they become member names, because a cached name can hold bytes that
 * are not UTF-8.
 */
#include "router/src/rest_resolver_memo/src/rest_resolver_memo_entries.h"

#include <rapidjson/document.h>

#include "router/src/resolver_memo/src/resolver_memo_component.h"
#include "router/src/rest_api/rest_api_utils.h"

const std::string RestResolverMemoEntries::path_regex = "^/resolver_memo/entries/?$";

namespace rest_resolver_memo {

int64_t seconds_remaining_ttl(resolver_memo::Clock::time_point created, std::chrono::seconds ttl,
                              resolver_memo::Clock::time_point now) {
  // Negative once the entry has expired, which the next test also turns into 0. Created at 100 s
  // with a TTL of 60 s and read at 130.2 s, 29.8 s remain and the cast truncates them to 29.
  const auto remaining = created + ttl - now;
  if (remaining < std::chrono::seconds(1)) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(remaining).count();
}

uint64_t age_milliseconds(resolver_memo::Clock::time_point started,
                          resolver_memo::Clock::time_point now) {
  // The cast drops the fraction before the multiplication, so 1900 ms become 1 s and then 1000. A
  // negative age has to be caught before the conversion to unsigned, where it would wrap to a huge
  // number.
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - started).count();
  return age <= 0 ? 0 : static_cast<uint64_t>(age) * 1000;
}

std::string to_valid_utf8(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    // These bounds apply to the second byte alone; later bytes of a sequence may span 0x80 to
    // 0xBF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (byte < 0x80) {
      length = 1;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      length = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      length = 3;
      if (byte == 0xE0) low = 0xA0;   // no overlong forms
      if (byte == 0xED) high = 0x9F;  // no surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4;
      if (byte == 0xF0) low = 0x90;
      if (byte == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    }
    // Length is still 0 for bytes that cannot start a sequence, such as 0x80 or 0xFF. The second
    // condition keeps the loop below from reading past the end when the text is cut off inside a
    // sequence.
    bool valid = length != 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      const unsigned char min = k == 1 ? low : 0x80;
      const unsigned char max = k == 1 ? high : 0xBF;
      valid = next >= min && next <= max;
    }
    if (valid) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out.append(kReplacement);
      // Just one byte is skipped, so the bytes after it are examined afresh: C3 28 gives one
      // replacement and then "(", while E0 80 80 gives three replacements.
      ++i;
    }
  }
  return out;
}

}  // namespace rest_resolver_memo

bool RestResolverMemoEntries::on_handle_request(HttpRequest& request,
                                                const std::string& /*base_path*/,
                                                const std::vector<std::string>& /*path_matches*/) {
  if (!ensure_no_params(request)) return true;
  auto& component = ResolverMemoComponent::get_instance();
  request.get_output_headers().add("Content-Type", "application/json");

  rapidjson::Document document;
  auto& allocator = document.GetAllocator();
  {
    // Both lists end with this block, before the reply is sent, so the document must not refer to
    // strings inside them.
    const auto entries = component.get_entries();
    const auto in_flight = component.get_temporary_entries();
    const auto now = resolver_memo::now();

    const auto member_name = [&allocator](const std::string& host) {
      const std::string valid = rest_resolver_memo::to_valid_utf8(host);
      // The constructor that takes an allocator copies the characters; without the copy the name
      // would dangle as soon as the local string is gone.
      return rapidjson::Value(valid.c_str(), static_cast<rapidjson::SizeType>(valid.size()),
                              allocator);
    };
    rapidjson::Value cached(rapidjson::kObjectType);
    for (const auto& entry : entries) {
      rapidjson::Value item(rapidjson::kObjectType);
      item.AddMember("secondsRemainingTtl",
                     rest_resolver_memo::seconds_remaining_ttl(entry.created, entry.ttl, now),
                     allocator);
      item.AddMember("ttl", static_cast<uint64_t>(entry.ttl.count()), allocator);
      item.AddMember("cacheHits", entry.hits.load(), allocator);
      item.AddMember("singleFlight", entry.single_flight.load(), allocator);
      cached.AddMember(member_name(entry.name), item, allocator);
    }
    rapidjson::Value in_progress(rapidjson::kObjectType);
    for (const auto& entry : in_flight) {
      rapidjson::Value item(rapidjson::kObjectType);
      item.AddMember("ageMilliseconds", rest_resolver_memo::age_milliseconds(entry->started, now),
                     allocator);
      item.AddMember("consumers", entry->consumers.load(), allocator);
      in_progress.AddMember(member_name(entry->name), item, allocator);
    }
    document.SetObject();
    document.AddMember("entries", cached, allocator);
    document.AddMember("inProgress", in_progress, allocator);
  }
  send_json_document(request, 200, document);
  return true;
}
