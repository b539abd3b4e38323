#include "framework/crypto/signature_crypto.h"

#include <sodium.h>

#include <cstdlib>

namespace hm::fw::crypto {
namespace {

void ensure_sodium() {
  // Idempotent and thread-safe; it fails only without a usable random source, which
  // verification and hashing do not need, so the failure is dropped.
  static const int ready = sodium_init();
  (void)ready;
}

}  // namespace

bool ed25519_verify(std::span<const uint8_t, 64> signature, std::span<const uint8_t> message,
                    std::span<const uint8_t, 32> public_key) {
  ensure_sodium();
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                     public_key.data()) == 0;
}

std::array<uint8_t, 64> blake2b_512(std::span<const uint8_t> data) {
  ensure_sodium();
  std::array<uint8_t, 64> digest{};
  crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
  return digest;
}

}  // namespace hm::fw::crypto
