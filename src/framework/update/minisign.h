#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/result.h"

namespace hm::fw {

// The minisign formats, read the way minisign itself reads them. Pure functions; any thread.

struct MinisignPublicKey {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 hash of the file
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 64> signature{};
  std::string trusted_comment;                 // without its prefix and line end
  std::array<uint8_t, 64> global_signature{};  // over `signature` followed by the comment
};

// A public-key file: a comment line, then the base64 of "Ed", the key id and the key.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file);

// A signature file: "untrusted comment: ..." line, the base64 of the algorithm, key id and
// signature, "trusted comment: ..." line, the base64 of the global signature. Lines may end in
// LF or CRLF.
Result<MinisignSignature> parse_minisign_signature(std::string_view file);

// Checks, in minisign's order: the key id, the signature over the file (or its hash), then the
// global signature over the signature and the trusted comment.
Result<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::span<const uint8_t> file);

// The value of a tab-separated "name:" field of a trusted comment (the field starts the comment
// or follows a tab); the first one wins.
std::optional<std::string_view> trusted_comment_field(std::string_view comment,
                                                      std::string_view name);

}  // namespace hm::fw
