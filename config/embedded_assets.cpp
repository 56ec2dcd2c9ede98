// The embedded front-end files: looked up by exact path, served brotli-decompressed.
#include "config/app_context.h"
#include "config/embedded_asset_data.h"

#include <brotli/decode.h>

#include <array>
#include <memory>

namespace config {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

std::optional<std::string> brotli_decompress(const uint8_t* data, size_t size) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  std::string out;
  std::array<uint8_t, 16384> chunk;
  size_t available_in = size;
  const uint8_t* next_in = data;
  while (true) {
    size_t available_out = chunk.size();
    uint8_t* next_out = chunk.data();
    BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(chunk.data()), static_cast<size_t>(next_out - chunk.data()));
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return std::nullopt;  // trailing bytes after the stream
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> EmbeddedAssets::get(std::string_view path) const {
  auto entry = table_.find(path);
  if (entry == table_.end()) return std::nullopt;
  return brotli_decompress(entry->second.data, entry->second.size);
}

std::vector<std::string> EmbeddedAssets::list() const {
  std::vector<std::string> paths;
  for (const auto& [path, entry] : table_) paths.push_back(path);
  return paths;
}

EmbeddedAssets compiled_assets() {
  return EmbeddedAssets({{"/index.html", {generated::index_html_br, generated::index_html_br_size}}});
}

}  // namespace config
