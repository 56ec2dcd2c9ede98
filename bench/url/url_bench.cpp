// Parses per second of typical panel addresses: url::parse against GLib's g_uri_parse on the same
// inputs. Each benchmark walks the whole address list once per iteration.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <string>
#include <vector>

#include "url/url.h"

namespace {

const std::vector<std::string>& addresses() {
  static const std::vector<std::string> list = {
      "https://app.vesko.test/app/satellites?standalone=1&sv=1.0.0.12",
      "https://user:secret@app.vesko.test/app/satellites?standalone=1",
      "https://app.vesko.test:8443/app/satellites/board#top",
      "https://b\xC3\xBC" "cher.vesko.test/app/satellites?standalone=1",
      "https://app.vesko.test/api/sso/session?ticket=eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjMifQ.c2ln%2Bk%3D"
      "&next=%2Fapp%2Fsatellites%3Fstandalone%3D1%26sv%3D1.0.0.12",
  };
  return list;
}

void BM_UrlParse(benchmark::State& state) {
  const auto& list = addresses();
  for (auto _ : state) {
    for (const auto& address : list) {
      auto url = url::parse(address);
      benchmark::DoNotOptimize(url);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_UrlParse);

void BM_GUriParse(benchmark::State& state) {
  const auto& list = addresses();
  for (auto _ : state) {
    for (const auto& address : list) {
      GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
      benchmark::DoNotOptimize(uri);
      if (uri) g_uri_unref(uri);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_GUriParse);

// One address at a time, to see which kinds cost what.
void BM_UrlParseOne(benchmark::State& state) {
  const std::string& address = addresses()[static_cast<size_t>(state.range(0))];
  for (auto _ : state) {
    auto url = url::parse(address);
    benchmark::DoNotOptimize(url);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UrlParseOne)->DenseRange(0, 4);

void BM_GUriParseOne(benchmark::State& state) {
  const std::string& address = addresses()[static_cast<size_t>(state.range(0))];
  for (auto _ : state) {
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    benchmark::DoNotOptimize(uri);
    if (uri) g_uri_unref(uri);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GUriParseOne)->DenseRange(0, 4);

void BM_UrlHref(benchmark::State& state) {
  const auto url = url::parse(addresses()[0]);
  for (auto _ : state) {
    auto href = url->href();
    benchmark::DoNotOptimize(href);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UrlHref);

}  // namespace

BENCHMARK_MAIN();
