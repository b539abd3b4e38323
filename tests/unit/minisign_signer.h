/*
 * Builds minisign-format key and signature files at test time from a fresh libsodium Ed25519 key
 * pair. public_key_file and signature_file produce text files whose binary lines are base64.
 * SignOptions chooses between signing the file itself or its 64-byte BLAKE2b hash, and also sets
 * the trusted comment and the line ending. The signature file carries a second, global signature
 * over the first signature followed by the trusted comment.
 */
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/base64.h"

namespace hm::test {

// Makes minisign keys and signature files at test time, the way minisign writes them.
struct SigningKey {
  // The key id, written into both files, is random for each key.
  std::array<uint8_t, 8> id{};
  std::array<uint8_t, 32> public_key{};
  std::array<uint8_t, 64> secret_key{};

  static SigningKey generate() {
    // libsodium must be initialised before use; on failure no key can be made, so the process
    // aborts.
    if (sodium_init() < 0) std::abort();
    SigningKey k;
    crypto_sign_keypair(k.public_key.data(), k.secret_key.data());
    randombytes_buf(k.id.data(), k.id.size());
    return k;
  }

  std::string public_key_file() const {
    // The key line is "Ed", then the 8-byte id, then the 32-byte public key, all base64 on the
    // second line.
    std::vector<uint8_t> raw = {'E', 'd'};
    raw.insert(raw.end(), id.begin(), id.end());
    raw.insert(raw.end(), public_key.begin(), public_key.end());
    return "untrusted comment: minisign public key\n" + fw::base64_encode(raw) + "\n";
  }

  // Returns a detached 64-byte signature, with no copy of the message.
  std::array<uint8_t, 64> sign(std::span<const uint8_t> message) const {
    std::array<uint8_t, 64> sig{};
    crypto_sign_detached(sig.data(), nullptr, message.data(), message.size(), secret_key.data());
    return sig;
  }
};

struct SignOptions {
  bool prehashed = true;
  std::string trusted_comment = "timestamp:1765666212\tfile:harrowmint.run\thashed";
  std::string line_end = "\n";
};

inline std::vector<uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

inline std::string signature_file(const SigningKey& key, std::span<const uint8_t> file,
                                  const SignOptions& options = {}) {
  // With prehashing, the signed message is the unkeyed 64-byte generichash (BLAKE2b) of the file;
  // without it, the file itself is signed.
  std::array<uint8_t, 64> digest{};
  std::span<const uint8_t> message = file;
  if (options.prehashed) {
    crypto_generichash(digest.data(), digest.size(), file.data(), file.size(), nullptr, 0);
    message = digest;
  }
  const auto sig = key.sign(message);
  // The tag "ED" marks a prehashed signature and "Ed" a signature of the raw file.
  std::vector<uint8_t> sig_line = {'E', static_cast<uint8_t>(options.prehashed ? 'D' : 'd')};
  sig_line.insert(sig_line.end(), key.id.begin(), key.id.end());
  sig_line.insert(sig_line.end(), sig.begin(), sig.end());
  // The global signature covers the 64 signature bytes followed by the trusted comment text, tying
  // the comment to that signature.
  std::vector<uint8_t> global_message(sig.begin(), sig.end());
  global_message.insert(global_message.end(), options.trusted_comment.begin(),
                        options.trusted_comment.end());
  const auto global = key.sign(global_message);
  // line_end lets tests produce files with other line endings.
  const std::string& nl = options.line_end;
  return "untrusted comment: signature from minisign secret key" + nl +
         fw::base64_encode(sig_line) + nl + "trusted comment: " + options.trusted_comment + nl +
         fw::base64_encode(global) + nl;
}

inline std::string base64_text(std::string_view text) {
  return fw::base64_encode(bytes_of(text));
}

}  // namespace hm::test
