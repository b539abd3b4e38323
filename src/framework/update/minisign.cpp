/*
 * Reads minisign public-key and signature files and checks a file against them. Both parsers take
 * the text line by line, base64-decode the key or signature lines and split the bytes into a
 * two-byte algorithm tag, an eight-byte key id and the key or signature. `verify_minisign` then
 * needs matching key ids, an Ed25519 signature over the file or its BLAKE2b-512 digest, and a
 * second signature binding the trusted comment, whose tab-separated name:value fields
 * `trusted_comment_field` looks up.
 */
#include "framework/update/minisign.h"

#include <algorithm>
#include <vector>

#include "framework/base64.h"
#include "framework/crypto/signature_crypto.h"

namespace hm::fw {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr size_t kMaxTrustedComment = 8192;

Error invalid(std::string what) {
  return Error::make(errc::kInvalidArgument, std::move(what));
}

// Splits off the next line; the LF and any CRs before it are not part of it.
std::optional<std::string_view> next_line(std::string_view& rest) {
  // A trailing LF ends the last line rather than starting an empty one: "a\n" yields "a" and then
  // nothing.
  if (rest.empty()) return std::nullopt;
  const auto end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  while (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  return line;
}

template <size_t N>
void copy_into(std::array<uint8_t, N>& out, const std::vector<uint8_t>& in, size_t from) {
  // Callers check the decoded length first, so `from + N` always lies within `in`.
  std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(from), N, out.begin());
}

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file) {
  std::string_view rest = file;
  // Only the second line is read; the comment line just has to exist.
  const auto comment = next_line(rest);
  const auto line = next_line(rest);
  if (!comment || !line) return invalid("the public key file has fewer than two lines");
  const auto bytes = base64_decode(*line);
  // 42 bytes: the "Ed" tag, an eight-byte key id from offset 2 and a 32-byte key from offset 10.
  if (!bytes || bytes->size() != 42)
    return invalid("the public key is not valid base64 of 42 bytes");
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') return invalid("unsupported key algorithm");
  MinisignPublicKey key;
  copy_into(key.key_id, *bytes, 2);
  copy_into(key.key, *bytes, 10);
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view file) {
  std::string_view rest = file;
  const auto untrusted = next_line(rest);
  const auto sig_line = next_line(rest);
  const auto trusted = next_line(rest);
  const auto global_line = next_line(rest);
  if (!untrusted || !sig_line || !trusted || !global_line) {
    return invalid("the signature file has fewer than four lines");
  }
  if (!untrusted->starts_with(kUntrustedPrefix)) {
    return invalid("the first line does not start with \"untrusted comment: \"");
  }
  if (!trusted->starts_with(kTrustedPrefix)) {
    return invalid("the third line does not start with \"trusted comment: \"");
  }
  MinisignSignature sig;
  sig.trusted_comment = std::string(trusted->substr(kTrustedPrefix.size()));
  if (sig.trusted_comment.size() > kMaxTrustedComment) return invalid("trusted comment too long");

  const auto bytes = base64_decode(*sig_line);
  // 74 bytes: a two-byte tag, an eight-byte key id from offset 2 and a 64-byte signature from
  // offset 10.
  if (!bytes || bytes->size() != 74)
    return invalid("the signature is not valid base64 of 74 bytes");
  // "Ed" signs the file itself; "ED" signs its BLAKE2b-512 digest.
  if ((*bytes)[0] == 'E' && (*bytes)[1] == 'd') {
    sig.prehashed = false;
  } else if ((*bytes)[0] == 'E' && (*bytes)[1] == 'D') {
    sig.prehashed = true;
  } else {
    return invalid("unsupported signature algorithm");
  }
  copy_into(sig.key_id, *bytes, 2);
  copy_into(sig.signature, *bytes, 10);

  const auto global = base64_decode(*global_line);
  if (!global || global->size() != 64) {
    return invalid("the global signature is not valid base64 of 64 bytes");
  }
  copy_into(sig.global_signature, *global, 0);
  return sig;
}

Result<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::span<const uint8_t> file) {
  // Key ids are compared before any signature work, so a file signed with another key gets its own
  // message.
  if (signature.key_id != key.key_id) {
    return Error::make(errc::kRefused, "the signature was made with another key");
  }
  bool good = false;
  if (signature.prehashed) {
    const auto digest = crypto::blake2b_512(file);
    good = crypto::ed25519_verify(signature.signature, digest, key.key);
  } else {
    good = crypto::ed25519_verify(signature.signature, file, key.key);
  }
  if (!good) return Error::make(errc::kRefused, "signature verification failed");

  // The global signature covers the file signature followed by the trusted comment text, so
  // neither can be swapped without failing here.
  std::vector<uint8_t> signed_comment(signature.signature.begin(), signature.signature.end());
  signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (!crypto::ed25519_verify(signature.global_signature, signed_comment, key.key)) {
    return Error::make(errc::kRefused, "trusted comment verification failed");
  }
  return ok();
}

std::optional<std::string_view> trusted_comment_field(std::string_view comment,
                                                      std::string_view name) {
  size_t start = 0;
  while (true) {
    const auto end = comment.find('\t', start);
    std::string_view field =
        comment.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // The first field of the form "name:value" wins; "file:app.tar" with name "file" gives
    // "app.tar", "file:" gives an empty value, and "filename:x" does not match.
    if (field.size() > name.size() && field.starts_with(name) && field[name.size()] == ':') {
      return field.substr(name.size() + 1);
    }
    if (end == std::string_view::npos) return std::nullopt;
    start = end + 1;
  }
}

}  // namespace hm::fw
