#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hm::fw {

// One file built into the program, stored as a single raw Brotli stream.
struct EmbeddedAsset {
  std::string_view key;  // path below the local asset origin, with a leading "/"
  std::span<const unsigned char> compressed;
  std::string_view content_type;
};

struct EmbeddedAssetTable {
  std::span<const EmbeddedAsset> entries;
};  // a descriptor, copied by value

struct Asset {
  std::vector<unsigned char> bytes;
  std::string content_type;
};

class AssetProvider {  // owns its table descriptor; thread-safe, read-only
 public:
  explicit AssetProvider(EmbeddedAssetTable table);
  // Exact key match, decompressed; nullopt when absent or corrupt.
  std::optional<Asset> get(std::string_view key) const;
  std::vector<std::string_view> keys() const;
  // No content security policy is configured, so there are never hashes.
  std::vector<std::string> script_hashes(std::string_view key) const;

 private:
  EmbeddedAssetTable table_;
};

}  // namespace hm::fw
