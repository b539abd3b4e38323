/*
 * Serves the files built into the program. get scans the table for an exact key and decodes that
 * entry's Brotli stream anew on every call, since nothing is cached; a missing key and a bad
 * stream both give nullopt.
 */
#include "framework/asset_provider.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace hm::fw {

namespace {

// The table is built into the program, but a bad stream must not make us allocate without end.
constexpr size_t kMaxAssetSize = size_t{64} << 20;

std::optional<std::vector<unsigned char>> decompress(std::span<const unsigned char> in) {
  // The decoder is destroyed through BrotliDecoderDestroyInstance on every return path.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;

  std::vector<unsigned char> out;
  size_t avail_in = in.size();
  const uint8_t* next_in = in.data();
  for (;;) {
    // Reached again only after the decoder asked for more room, so a full buffer at the cap means
    // the asset is too large.
    if (out.size() >= kMaxAssetSize) return std::nullopt;
    const size_t used = out.size();
    // Capacity doubles from 16 KiB, capped at kMaxAssetSize: with used at 0 it becomes 16 KiB,
    // then 32 KiB, 64 KiB and so on, up to 64 MiB.
    out.resize(std::min(kMaxAssetSize, used + std::max<size_t>(used, 16 * 1024)));
    size_t avail_out = out.size() - used;
    uint8_t* next_out = out.data() + used;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // Trims the unwritten tail, so on the next round `used` is the real length decoded so far.
    out.resize(out.size() - avail_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean it is not one clean stream.
        if (avail_in != 0) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated: all input is already given
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

}  // namespace

AssetProvider::AssetProvider(EmbeddedAssetTable table) : table_(table) {}

std::optional<Asset> AssetProvider::get(std::string_view key) const {
  // A linear scan; if keys repeat, the first matching entry wins.
  for (const EmbeddedAsset& entry : table_.entries) {
    if (entry.key != key) continue;
    auto bytes = decompress(entry.compressed);
    if (!bytes) return std::nullopt;
    return Asset{std::move(*bytes), std::string(entry.content_type)};
  }
  return std::nullopt;
}

std::vector<std::string_view> AssetProvider::keys() const {
  std::vector<std::string_view> keys;
  keys.reserve(table_.entries.size());
  for (const EmbeddedAsset& entry : table_.entries)
    keys.push_back(entry.key);
  return keys;
}

std::vector<std::string> AssetProvider::script_hashes(std::string_view /*key*/) const {
  return {};
}

}  // namespace hm::fw
