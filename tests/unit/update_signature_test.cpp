/*
 * Checks release signatures in the minisign format the way the updater verifies them. Each row
 * builds a signature file for a small package with the test signer and may tamper with the file or
 * the package. The file is then base64-wrapped, as the feed carries it, and
 * verify_release_signature must accept or refuse it against our public key and version 0.1.14. The
 * helpers split a file into lines, rejoin them with LF, and rewrite the decoded bytes of one
 * base64 line, which is how key ids and algorithm tags are altered. Further tests cover an
 * unwrapped file, reading public key files, agreement with the minisign tool when it is installed,
 * and trusted comment fields.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "framework/base64.h"
#include "framework/update/minisign.h"
#include "framework/update/release_manifest.h"
#include "framework/update/updater.h"
#include "minisign_signer.h"

namespace hm {
namespace {

using test::SigningKey;
using test::SignOptions;

// Every row signs these bytes; the rows' signed version fields are compared with 0.1.14, the
// version given to the verifier.
const std::vector<uint8_t> kPackage = test::bytes_of("#!/bin/sh\necho installing 0.1.14\n");

// getline drops each LF but keeps a CR, so lines of a CRLF file still end in \r; a last line
// without an LF is kept too.
std::vector<std::string> lines_of(const std::string& file) {
  std::vector<std::string> lines;
  std::istringstream in(file);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Every line, the last included, gets an LF, so any CR kept by lines_of survives a round trip.
std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines)
    out += l + "\n";
  return out;
}

// Decodes line `index` of a signature file, changes its bytes and encodes it again.
std::string with_decoded_line(const std::string& file, size_t index,
                              const std::function<void(std::vector<uint8_t>&)>& change) {
  // Index 1 is the base64 line after the untrusted comment in both signature and public key files;
  // at() throws on a shorter file instead of reading past its end.
  auto lines = lines_of(file);
  auto bytes = fw::base64_decode(lines.at(index));
  EXPECT_TRUE(bytes.has_value());
  change(*bytes);
  lines.at(index) = fw::base64_encode(*bytes);
  return join(lines);
}

// Two fresh key pairs per test: rows sign with either one, but only the public key of ours is ever
// handed to the verifier.
struct Keys {
  SigningKey ours = SigningKey::generate();
  SigningKey other = SigningKey::generate();
};

struct SignatureCase {
  const char* name;
  // The signature file (not yet base64) for kPackage; it may also change the package.
  std::function<std::string(const Keys&, std::vector<uint8_t>& package)> make;
  // Refused rows only check that verification fails, not which error it gives.
  bool accepted;
};

// A minisign-style trusted comment of tab-separated key:value fields with the version field last,
// so the version must be found after a tab.
std::string version_comment(const std::string& field) {
  return "timestamp:1765666212\tfile:harrowmint.run\t" + field;
}

const SignatureCase kSignatureCases[] = {
    {"Prehashed", [](const Keys& k, auto& p) { return signature_file(k.ours, p); }, true},
    {"Legacy",
     [](const Keys& k, auto& p) { return signature_file(k.ours, p, {.prehashed = false}); }, true},
    {"CrlfLineEnds",
     [](const Keys& k, auto& p) { return signature_file(k.ours, p, {.line_end = "\r\n"}); }, true},
    {"SignedVersionEqual",
     [](const Keys& k, auto& p) {
       return signature_file(k.ours, p, {.trusted_comment = version_comment("version:0.1.14")});
     },
     true},
    {"SignedVersionWithLeadingV",
     [](const Keys& k, auto& p) {
       // A leading v in the signed version is read as the feed's version is, so it still equals
       // 0.1.14.
       return signature_file(k.ours, p, {.trusted_comment = version_comment("version:v0.1.14")});
     },
     true},
    {"SignedVersionFirstField",
     [](const Keys& k, auto& p) {
       // A field at the very start, with no tab before it, is found as well.
       return signature_file(k.ours, p, {.trusted_comment = "version:0.1.14\tfile:a.run"});
     },
     true},
    {"NoVersionFieldOnlyLookalike",
     [](const Keys& k, auto& p) {
       // Fields split only on tabs, so the version-like text after a space is no field; with no
       // version field at all, the signature is accepted.
       return signature_file(k.ours, p, {.trusted_comment = "file:a.run subversion:0.1.15"});
     },
     true},
    {"SignedVersionDiffers",
     [](const Keys& k, auto& p) {
       // The signature itself is valid, yet a signed version other than the release's is refused.
       return signature_file(k.ours, p, {.trusted_comment = version_comment("version:0.1.15")});
     },
     false},
    {"SignedVersionNotAVersion",
     [](const Keys& k, auto& p) {
       return signature_file(k.ours, p, {.trusted_comment = version_comment("version:latest")});
     },
     false},
    {"WrongKey", [](const Keys& k, auto& p) { return signature_file(k.other, p); }, false},
    {"OtherKeyClaimingOurKeyId",
     [](const Keys& k, auto& p) {
       // Same key id as ours but signed with the other secret key, so matching on the id alone
       // must not be enough.
       SigningKey impostor = k.other;
       impostor.id = k.ours.id;
       return signature_file(impostor, p);
     },
     false},
    {"ChangedKeyId",
     [](const Keys& k, auto& p) {
       // In minisign's signature line, two algorithm bytes come before an eight-byte key id, so
       // byte 2 opens the id and flipping its low bit makes it not ours.
       return with_decoded_line(signature_file(k.ours, p), 1, [](auto& b) { b[2] ^= 1; });
     },
     false},
    {"PrehashedRelabelledLegacy",
     [](const Keys& k, auto& p) {
       // Prehashed signatures carry "ED" and legacy ones "Ed"; relabelling makes the verifier use
       // the wrong scheme, so the check must fail.
       return with_decoded_line(signature_file(k.ours, p), 1, [](auto& b) { b[1] = 'd'; });
     },
     false},
    {"LegacyRelabelledPrehashed",
     [](const Keys& k, auto& p) {
       return with_decoded_line(signature_file(k.ours, p, {.prehashed = false}), 1,
                                [](auto& b) { b[1] = 'D'; });
     },
     false},
    {"UnknownAlgorithm",
     [](const Keys& k, auto& p) {
       // A second letter other than 'D' or 'd' names no known algorithm.
       return with_decoded_line(signature_file(k.ours, p), 1, [](auto& b) { b[1] = 'x'; });
     },
     false},
    {"FlippedBitInPackage",
     [](const Keys& k, auto& p) {
       auto file = signature_file(k.ours, p);
       // The package is changed after signing, through the buffer later passed to the verifier,
       // which is why make takes it by reference.
       p[5] ^= 0x10;
       return file;
     },
     false},
    {"FlippedBitInTrustedComment",
     [](const Keys& k, auto& p) {
       auto lines = lines_of(signature_file(k.ours, p));
       // Index 2 is the trusted comment line; character 20 falls past its "trusted comment: "
       // prefix, inside text the global signature covers.
       lines[2][20] ^= 0x01;
       return join(lines);
     },
     false},
    {"GlobalSignatureFromAnotherFile",
     [](const Keys& k, auto& p) {
       auto lines = lines_of(signature_file(k.ours, p));
       // Index 3 is the global signature, which binds the package signature to the trusted
       // comment; one taken from a signature of other bytes breaks that link.
       lines[3] = lines_of(signature_file(k.ours, test::bytes_of("another file")))[3];
       return join(lines);
     },
     false},
    {"UntrustedCommentWithoutPrefix",
     [](const Keys& k, auto& p) {
       auto lines = lines_of(signature_file(k.ours, p));
       // The first line must begin with "untrusted comment: ", even though nothing signs it.
       lines[0] = "comment: signature";
       return join(lines);
     },
     false},
    {"GlobalSignatureMissing",
     [](const Keys& k, auto& p) {
       auto lines = lines_of(signature_file(k.ours, p));
       // Without its last line, the file has no global signature and must be refused.
       lines.pop_back();
       return join(lines);
     },
     false},
};

class ReleaseSignature : public ::testing::TestWithParam<SignatureCase> {};

// The row may have changed package, so the possibly altered bytes are what get verified.
TEST_P(ReleaseSignature, AcceptsOnlyWhatMinisignAccepts) {
  const Keys keys;
  auto package = kPackage;
  const std::string file = GetParam().make(keys, package);
  auto key = fw::parse_minisign_public_key(keys.ours.public_key_file());
  ASSERT_TRUE(key.ok()) << key.error().message;
  const auto version = fw::SemVer::parse("0.1.14");
  const auto verdict =
      fw::verify_release_signature(*key, test::base64_text(file), package, *version);
  EXPECT_EQ(verdict.ok(), GetParam().accepted) << (verdict.ok() ? "" : verdict.error().message);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReleaseSignature, ::testing::ValuesIn(kSignatureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The feed's value is base64 of the whole file, so the file text given as is must be refused.
TEST(ReleaseSignature, SignatureThatIsNotBase64IsRefused) {
  const Keys keys;
  auto key = fw::parse_minisign_public_key(keys.ours.public_key_file());
  ASSERT_TRUE(key.ok());
  const std::string plain = signature_file(keys.ours, kPackage);
  EXPECT_FALSE(fw::verify_release_signature(*key, plain, kPackage, *fw::SemVer::parse("0.1.14")));
}

// A generated key reads back with its id and key bytes; the configured value is base64 of a key
// file and is decoded before parsing.
TEST(MinisignPublicKey, ReadsTheKeyFileAndRefusesOthers) {
  const SigningKey key = SigningKey::generate();
  auto parsed = fw::parse_minisign_public_key(key.public_key_file());
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(parsed->key_id, key.id);
  EXPECT_EQ(parsed->key, key.public_key);
  // The configured release key of the program reads as a key.
  const std::string configured =
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRDE2NEFGRUIzNkI2MTg3QQpSV1I2R0xZMjY2"
      "OWswUXd1MUlSZkZ6d3E2Q1gvS1Y5TVc0VHR5MG9DZWhzUFV2R2FpdFJlVWhiZgo=";
  auto file = fw::base64_decode(configured);
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(fw::parse_minisign_public_key(std::string(file->begin(), file->end())).ok());

  const auto lines = lines_of(key.public_key_file());
  EXPECT_FALSE(fw::parse_minisign_public_key(lines[0]).ok()) << "no key line";
  // substr(4) drops four base64 characters, three decoded bytes, so the key line decodes too
  // short.
  EXPECT_FALSE(fw::parse_minisign_public_key(lines[0] + "\n" + lines[1].substr(4)).ok())
      << "short key";
  // "Ed" is the only tag a public key may carry, so a key whose second tag byte reads 'D' is
  // refused.
  EXPECT_FALSE(fw::parse_minisign_public_key(
                   with_decoded_line(key.public_key_file(), 1, [](auto& b) { b[1] = 'D'; }))
                   .ok())
      << "a key is always \"Ed\"";
}

// Signature files that Debian's minisign makes verify here too, in both of its formats.
TEST(ReleaseSignature, VerifiesWhatTheMinisignToolSigns) {
  // The test runs only where a minisign command is on the path.
  if (std::system("command -v minisign >/dev/null 2>&1") != 0) GTEST_SKIP() << "no minisign";
  // The random seed and rand() give each run its own directory.
  const auto dir =
      std::filesystem::temp_directory_path() /
      ("hm-minisign-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
       std::to_string(std::rand()));
  std::filesystem::create_directories(dir);
  const std::string d = dir.string();
  {
    std::ofstream(dir / "pkg.run", std::ios::binary)
        .write(reinterpret_cast<const char*>(kPackage.data()),
               static_cast<std::streamsize>(kPackage.size()));
  }
  // -W makes a key with no password, so the signing below needs no prompt; -f allows overwriting.
  const std::string keygen =
      "minisign -G -W -f -p " + d + "/k.pub -s " + d + "/k.key >/dev/null 2>&1";
  ASSERT_EQ(std::system(keygen.c_str()), 0);
  auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto key = fw::parse_minisign_public_key(read(dir / "k.pub"));
  ASSERT_TRUE(key.ok()) << key.error().message;
  // An empty flag gives a prehashed signature and -l a legacy one, the two kinds the table covers.
  for (const std::string flags : {"", "-l"}) {
    const std::string sign = "minisign -S " + flags + " -s " + d + "/k.key -m " + d +
                             "/pkg.run -x " + d + "/pkg.sig -t 'file:pkg.run\tversion:0.1.14'" +
                             " >/dev/null 2>&1";
    ASSERT_EQ(std::system(sign.c_str()), 0) << flags;
    const std::string sig = read(dir / "pkg.sig");
    EXPECT_TRUE(fw::verify_release_signature(*key, test::base64_text(sig), kPackage,
                                             *fw::SemVer::parse("0.1.14"))
                    .ok())
        << "flags: " << flags;
    // The tool's signed version field must still bind: the same file is refused for 0.1.15.
    EXPECT_FALSE(fw::verify_release_signature(*key, test::base64_text(sig), kPackage,
                                              *fw::SemVer::parse("0.1.15"))
                     .ok())
        << "flags: " << flags;
  }
  std::filesystem::remove_all(dir);
}

// A field is found only at the start or right after a tab, and the first one wins; the name must
// match whole, and a name with no colon gives no value.
TEST(TrustedCommentField, FindsTheFieldAtTheStartOrAfterATab) {
  EXPECT_EQ(fw::trusted_comment_field("version:1.2.3", "version"), "1.2.3");
  EXPECT_EQ(fw::trusted_comment_field("a:1\tversion:1.2.3\tb:2", "version"), "1.2.3");
  EXPECT_EQ(fw::trusted_comment_field("a:1\tversion:1\tversion:2", "version"), "1");
  EXPECT_EQ(fw::trusted_comment_field("a:1 version:1.2.3", "version"), std::nullopt);
  EXPECT_EQ(fw::trusted_comment_field("myversion:1.2.3", "version"), std::nullopt);
  EXPECT_EQ(fw::trusted_comment_field("version", "version"), std::nullopt);
}

}  // namespace
}  // namespace hm
