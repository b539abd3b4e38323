/*
 * Encodes and decodes padded standard base64 by packing every four characters into a 24-bit group.
 * Decoding rejects a length that is not a multiple of four, any character outside the alphabet,
 * '=' anywhere but the end of the last group, and non-zero leftover bits. Empty text decodes to an
 * empty vector.
 */
#include "framework/base64.h"

#include <algorithm>

namespace hm::fw {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::vector<uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    size_t pad = 0;
    if (last) {
      if (text[i + 3] == '=') ++pad;
      // Position 2 counts as padding only when position 3 does too, so "ab=c" fails on its '='.
      if (pad && text[i + 2] == '=') ++pad;
    }
    uint32_t group = 0;
    for (size_t j = 0; j < 4; ++j) {
      int v = 0;
      if (j < 4 - pad) {
        v = value_of(text[i + j]);
        if (v < 0) return std::nullopt;
      }
      // Padded positions shift in zeros, so the data stays at the top of the 24 bits.
      group = (group << 6) | static_cast<uint32_t>(v);
    }
    // Bits that the padding leaves unused must be zero, so each text has one decoding.
    if ((pad == 1 && (group & 0xff)) || (pad == 2 && (group & 0xffff))) return std::nullopt;
    // Example: "TQ==" gives T=19 and Q=16, so group 0x4D0000 and pad 2, which yields the single
    // byte 0x4D.
    out.push_back(static_cast<uint8_t>(group >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(group >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(group));
  }
  return out;
}

std::string base64_encode(std::span<const uint8_t> bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes take 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
    if (n > 1) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (n > 2) group |= bytes[i + 2];
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    // A 1-byte tail yields two characters and "==", and a 2-byte tail yields three characters and
    // "=".
    out += n > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    out += n > 2 ? kAlphabet[group & 63] : '=';
  }
  return out;
}

}  // namespace hm::fw
