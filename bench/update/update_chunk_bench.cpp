// The chunk command's own work for 1 MiB chunks (what the page's invoke costs beyond the bridge):
// decoding, appending to the download file in TMPDIR and the progress numbers.
#include "commands/update_steps.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace {

std::string encoded(size_t decoded_size) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937 random(3);
  std::string out;
  for (size_t i = 0; i < decoded_size; i += 3) {
    const uint32_t v = random() & 0xFFFFFF;
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  return out;
}

void BM_UpdateChunk(benchmark::State& state) {
  static const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::string dir = (base / "vesko-chunk-bench-XXXXXX").native();
  if (!::mkdtemp(dir.data())) return state.SkipWithError("mkdtemp");
  ::setenv("TMPDIR", dir.c_str(), 1);
  const std::string chunk = encoded(static_cast<size_t>(state.range(0)));
  shell::UpdateSlot slot;
  size_t in_file = 0;
  for (auto _ : state) {
    if (in_file >= (64u << 20)) {  // start over every 64 MiB, like a new download
      state.PauseTiming();
      if (!shell::begin_update(slot, "bench.AppImage", std::nullopt).ok()) state.SkipWithError("begin");
      in_file = 0;
      state.ResumeTiming();
    }
    if (!slot.download && !shell::begin_update(slot, "bench.AppImage", std::nullopt).ok()) state.SkipWithError("begin");
    auto progress = shell::append_update_chunk(slot, chunk);
    if (!progress.ok()) state.SkipWithError(progress.error().c_str());
    in_file += static_cast<size_t>(state.range(0));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_UpdateChunk)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
