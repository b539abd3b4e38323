// The minisign public-key and signature readers, fed the same bytes: each reads or refuses,
// what is read comes back unchanged when written out again, and a signature checks out against
// the test key only when it is one the key's owner made (the two seeds signature_*).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base64.h"
#include "framework/result.h"
#include "framework/update/minisign.h"
#include "fuzz_check.h"

namespace {

using hm::fw::MinisignPublicKey;
using hm::fw::MinisignSignature;

// A key made for this target only (its secret half was thrown away) and the file it signed.
constexpr std::string_view kKeyFile =
    "untrusted comment: minisign public key E207EFD8C2C23B03\n"
    "RWQDO8LC2O8H4oP5mX+ZhYmDwopJoKE6mK+Ag+3A9SxJGTpFpN8srya8\n";
// These are the exact bytes the signatures below were made over, and every verification here runs
// against them.
constexpr std::string_view kSignedFile = "harrowmint release\n";
// These are all the signatures the test key's owner made. check_signature treats any parsed
// signature equal to one of these as genuine and every other one as not.
constexpr std::string_view kSignatureFiles[] = {
    "untrusted comment: signature from minisign secret key\n"
    "RUQDO8LC2O8H4rXmS/"
    "XZ6Yc0CaWpdMHp44CSIcGQFcnP5rBfcjkfUumIbWwW0JIeYM1RHWBHpdoWRZFZlL9TZlQhJatFB2zMlQI=\n"
    "trusted comment: timestamp:1765666212\tfile:harrowmint.run\thashed\n"
    "em9+6qUTarhMt/u1KfTn2wZ1ISCkf91ocyw96u1uCR5/gYvAW8ksrP2ve/dnJ9In7RFMlxGNZKWxUnKTeuMnCg==\n",
    "untrusted comment: signature from minisign secret key\n"
    "RWQDO8LC2O8H4k3U4F8XDdA5H38QC8S1s92EPivzzWiNro9fIS16UQJuk0Na+J3ctyByZF+9sVTTg8lDX/"
    "xkaI4otAmPBSYrWg4=\n"
    "trusted comment: timestamp:1765666212\tfile:harrowmint.run\n"
    "+LSbUg6x0No9qBR2O3KS52ybLU2bsMmCnNniVQTpe+F2hkM5B4p+f0af7XHLz/PPf9hB5o4qIwdEKeC+o4XGBA==\n",
};

// Compares field by field. It serves both the round-trip check and the recognition of the genuine
// signatures.
bool same(const MinisignSignature& a, const MinisignSignature& b) {
  return a.prehashed == b.prehashed && a.key_id == b.key_id && a.signature == b.signature &&
         a.trusted_comment == b.trusted_comment && a.global_signature == b.global_signature;
}

// Joins the elements of each part in order before encoding. A char array like algorithm has no
// terminator, so it adds exactly two bytes.
template <class... Parts>
std::string base64_of(const Parts&... parts) {
  std::vector<uint8_t> raw;
  (raw.insert(raw.end(), std::begin(parts), std::end(parts)), ...);
  return hm::fw::base64_encode(raw);
}

// The view aliases the text's own bytes, so the text must outlive it.
std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Parsed once and reused. kKeyFile must parse, since the result is dereferenced without a check.
const MinisignPublicKey& test_key() {
  static const MinisignPublicKey key = *hm::fw::parse_minisign_public_key(kKeyFile);
  return key;
}

// Writes the key back as two algorithm bytes, the key id and the key, under a fixed comment.
// Parsing that again must give the same id and key.
void check_key(const MinisignPublicKey& key) {
  const char algorithm[] = {'E', 'd'};
  const std::string written = "untrusted comment: k\n" + base64_of(algorithm, key.key_id, key.key);
  const auto again = hm::fw::parse_minisign_public_key(written);
  HM_FUZZ_CHECK(again.ok() && again->key_id == key.key_id && again->key == key.key);

  // A real signature checks out under this key only when it is the test key.
  const auto real = *hm::fw::parse_minisign_signature(kSignatureFiles[0]);
  // The genuine first signature must verify under a key with exactly the test key's id and bytes,
  // and fail under any other.
  const bool good = hm::fw::verify_minisign(key, real, bytes_of(kSignedFile)).ok();
  HM_FUZZ_CHECK(good == (key.key_id == test_key().key_id && key.key == test_key().key));
}

void check_signature(const MinisignSignature& sig) {
  // A newline would end the comment's line in the file written below, so the parser must never
  // produce one.
  HM_FUZZ_CHECK(sig.trusted_comment.find('\n') == std::string::npos);
  HM_FUZZ_CHECK(sig.trusted_comment.size() <= 8192);
  // prehashed picks the second algorithm byte, so the round trip keeps that flag.
  const char algorithm[] = {'E', sig.prehashed ? 'D' : 'd'};
  const std::string written =
      "untrusted comment: s\n" + base64_of(algorithm, sig.key_id, sig.signature) +
      "\ntrusted comment: " + sig.trusted_comment + "\n" + base64_of(sig.global_signature) + "\n";
  const auto again = hm::fw::parse_minisign_signature(written);
  HM_FUZZ_CHECK(again.ok() && same(*again, sig));

  // The field must be a view into the comment itself, lying wholly inside it.
  if (const auto field = hm::fw::trusted_comment_field(sig.trusted_comment, "file")) {
    const std::string_view comment = sig.trusted_comment;
    HM_FUZZ_CHECK(field->data() >= comment.data() &&
                  field->data() + field->size() <= comment.data() + comment.size());
  }

  const bool good = hm::fw::verify_minisign(test_key(), sig, bytes_of(kSignedFile)).ok();
  // Each reference file is parsed again for every input, and the dereference relies on both files
  // parsing.
  const bool made_by_owner = std::any_of(
      std::begin(kSignatureFiles), std::end(kSignatureFiles),
      [&](std::string_view file) { return same(*hm::fw::parse_minisign_signature(file), sig); });
  // Any accepted signature that differs from a genuine one in any field, the trusted comment
  // included, must fail to verify against kSignedFile.
  HM_FUZZ_CHECK(good == made_by_owner);
}

}  // namespace

// Both readers get the same bytes. Input that neither reader accepts is simply ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  if (const auto key = hm::fw::parse_minisign_public_key(text)) check_key(*key);
  if (const auto sig = hm::fw::parse_minisign_signature(text)) check_signature(*sig);
  return 0;
}
