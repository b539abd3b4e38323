#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace hm::fw::crypto {

// The two primitives that release signatures need, from libsodium. Pure functions; any thread.

// Whether `signature` is a valid Ed25519 signature of `message` under `public_key`.
bool ed25519_verify(std::span<const uint8_t, 64> signature, std::span<const uint8_t> message,
                    std::span<const uint8_t, 32> public_key);

// BLAKE2b with a 64-byte digest and no key.
std::array<uint8_t, 64> blake2b_512(std::span<const uint8_t> data);

}  // namespace hm::fw::crypto
