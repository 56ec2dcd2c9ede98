// Decoding speed of the update chunk decoder; "bytes_per_second" counts decoded bytes.
#include "commands/base64.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

std::string encoded_chunk(size_t decoded_size, size_t line_length) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937 random(1);
  std::string out;
  out.reserve(decoded_size / 3 * 4 + decoded_size / 40 + 8);
  size_t on_line = 0;
  for (size_t i = 0; i < decoded_size; i += 3) {
    const uint32_t v = random() & 0xFFFFFF;
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
    on_line += 4;
    if (line_length && on_line >= line_length) out += "\r\n", on_line = 0;
  }
  return out;
}

void decode(benchmark::State& state, size_t line_length) {
  const std::string text = encoded_chunk(static_cast<size_t>(state.range(0)), line_length);
  std::vector<uint8_t> out;
  for (auto _ : state) {
    if (!shell::decode_lenient_base64(text, out)) state.SkipWithError("bad base64");
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}

void BM_DecodeChunk(benchmark::State& state) { decode(state, 0); }
void BM_DecodeChunkWithLineBreaks(benchmark::State& state) { decode(state, 76); }

BENCHMARK(BM_DecodeChunk)->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeChunkWithLineBreaks)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
