// A cache hit of the host-name cache through the harness's resolve_host, against a
// lookup of the system's resolver with the same hints; and how hits scale to 8 threads.

#include <netdb.h>
#include <sys/socket.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "bench/bench_goal.h"
#include "router/harness/resolver.h"
#include "router/src/resolver_memo/src/resolver_memo.h"

namespace {

using quarn_harness::resolver::CachePolicy;

constexpr const char* kName = "localhost";

addrinfo hints() {
  addrinfo result{};
  result.ai_family = AF_UNSPEC;
  // One socket type keeps getaddrinfo from listing an address again for each type.
  result.ai_socktype = SOCK_STREAM;
  return result;
}

// A failed lookup gives an empty set, which main rejects.
std::set<std::string> cached_addresses() {
  std::set<std::string> texts;
  const auto result = quarn_harness::resolver::resolve_host(kName, CachePolicy::kCached);
  if (result) {
    for (const auto& address : result->addresses) texts.insert(address.to_string());
  }
  return texts;
}

std::set<std::string> system_addresses() {
  std::set<std::string> texts;
  const addrinfo wanted = hints();
  addrinfo* list = nullptr;
  // On failure there is no list to free, and the empty set makes the check in main fail.
  if (getaddrinfo(kName, nullptr, &wanted, &list) != 0) return texts;
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    char host[NI_MAXHOST];
    // NI_NUMERICHOST asks for the address as digits, without a reverse lookup, so the text can be
    // compared with the cache's.
    if (getnameinfo(a->ai_addr, a->ai_addrlen, host, sizeof host, nullptr, 0, NI_NUMERICHOST) ==
        0) {
      texts.insert(host);
    }
  }
  freeaddrinfo(list);
  return texts;
}

// Expects the entry to be in the cache already: main resolves the name once for its check before
// the benchmarks run.
void hits(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(quarn_harness::resolver::resolve_host(kName, CachePolicy::kCached));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_resolver_ours(benchmark::State& state) { hits(state); }
BENCHMARK(BM_resolver_ours);

void BM_resolver_peer(benchmark::State& state) {
  const addrinfo wanted = hints();
  for (auto _ : state) {
    addrinfo* list = nullptr;
    benchmark::DoNotOptimize(getaddrinfo(kName, nullptr, &wanted, &list));
    // Freed inside the loop, so the peer's time covers the whole life of a result.
    freeaddrinfo(list);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_resolver_peer);

// Hits per second at 8 threads (ours) against at 1 (peer).
void BM_resolver_scaling_ours(benchmark::State& state) { hits(state); }
// Eight threads share the one registered cache. Wall-clock time is needed, as CPU time would not
// show threads waiting for each other.
BENCHMARK(BM_resolver_scaling_ours)->Threads(8)->UseRealTime();
// The same body on one thread is the peer, so the row's ratio measures scaling and not the cost of
// a hit.
void BM_resolver_scaling_peer(benchmark::State& state) { hits(state); }
BENCHMARK(BM_resolver_scaling_peer)->Threads(1)->UseRealTime();

std::string hosts_line() {
  std::ifstream file("/etc/nsswitch.conf");
  std::string line;
  while (std::getline(file, line)) {
    if (line.starts_with("hosts:")) return line;
  }
  // Also the answer when the file cannot be opened, since the loop then reads nothing.
  return "hosts: (no line)";
}

}  // namespace

int main(int argc, char** argv) {
  auto config = std::make_shared<ResolverMemoConfig>();
  config->max_entries = 1000;
  config->ttl_success = 3600;
  config->ttl_negative = 60;
  config->enabled = true;
  auto memo = std::make_shared<ResolverMemo>(config);
  // One object serves both policies, so cached and refreshing lookups share their entries.
  quarn_harness::resolver::Registry::get_instance().set(CachePolicy::kCached, memo);
  quarn_harness::resolver::Registry::get_instance().set(CachePolicy::kRefresh, memo);

  // Both sides must answer alike, or the rows compare different work.
  const auto ours = cached_addresses();
  const auto peer = system_addresses();
  // Sets ignore order and duplicates. Two failed lookups would compare equal, hence the separate
  // test for empty.
  if (ours != peer || ours.empty()) {
    std::fprintf(stderr, "the cache and the system resolve %s differently:\n", kName);
    for (const auto& a : ours) std::fprintf(stderr, "  cache: %s\n", a.c_str());
    for (const auto& a : peer) std::fprintf(stderr, "  system: %s\n", a.c_str());
    return 1;
  }
  // The hosts line decides which sources the system's lookup consults, so it is recorded beside
  // the timings.
  const std::string hosts = hosts_line();
  std::fprintf(stderr, "%s\n", hosts.c_str());
  benchmark::AddCustomContext("nsswitch", hosts);
  quarn_bench::add_goal("resolver", 0.01, ">= 100x faster than getaddrinfo");
  // Six times the hits per second means at most a sixth of the time per hit, about 0.167.
  quarn_bench::add_goal("resolver_scaling", 1.0 / 6, ">= 6x the hits/s of 1 thread at 8");
  const int status = quarn_bench::run_benchmarks(argc, argv);
  // Drops the registry's references once no benchmark uses them.
  quarn_harness::resolver::Registry::get_instance().clear();
  return status;
}
