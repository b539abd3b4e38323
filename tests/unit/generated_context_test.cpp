/*
 * Checks the application context that generated_context builds from the embedded asset table:
 * shell configuration, updater settings, package identity, window icons, page scripts and asset
 * lookup. The fixture builds a fresh context before each test and stops that test if building
 * fails. Separate tests require fw::SemVer to accept only well-formed semantic versions and to
 * order them by precedence.
 */
#include "config/generated_context.h"

#include <gtest/gtest.h>

#include "config/build_config.h"

namespace hm {
// Declared extern so the fixture can hand the linked table to generated_context.
extern const fw::EmbeddedAssetTable EMBEDDED_ASSETS;
namespace {

class AppContextTest : public ::testing::Test {
 protected:
  // An ASSERT failure in SetUp skips the test body, so no check runs on a half-made context; the
  // error message is printed.
  void SetUp() override {
    auto made = generated_context(EMBEDDED_ASSETS);
    ASSERT_TRUE(made.ok()) << made.error().message;
    context = std::move(made).value();
  }
  fw::AppContext context;
};

TEST_F(AppContextTest, ShellConfigHoldsTheProgramsIdentity) {
  const auto& c = context.config;
  EXPECT_EQ(c.product_name, "Harrowmint");
  EXPECT_EQ(c.version, "0.1.13");
  EXPECT_EQ(c.identifier, "com.harrowmint.app");
  EXPECT_EQ(c.frontend_dir, "../shell");
  EXPECT_EQ(c.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                      "icons/128x128@2x.png", "icons/icon.icns",
                                                      "icons/icon.ico"}));
  // No windows, no security policy and no tray icon are configured, and exactly one plugin has
  // settings.
  EXPECT_TRUE(c.windows.empty());
  EXPECT_FALSE(c.content_security_policy.has_value());
  EXPECT_FALSE(c.tray_icon.has_value());
  EXPECT_TRUE(c.global_page_api);
  ASSERT_EQ(c.plugin_settings.size(), 1u);
}

TEST_F(AppContextTest, UpdaterSettingsAreFourSortedKeys) {
  const auto& s = context.config.plugin_settings.at("updater");
  // The expected dump is compact with the four keys in alphabetical order, with the build's
  // endpoint and public key spliced in.
  EXPECT_EQ(s.dump(), std::string("{\"active\":true,\"dialog\":true,\"endpoints\":[\"") +
                          build::kUpdateEndpoint + "\"],\"pubkey\":\"" + build::kUpdatePubkey +
                          "\"}");
}

TEST(UpdaterSettings, ReleaseDefaultsHaveTheExpectedShape) {
  // Only meaningful for builds that keep the release defaults.
  const std::string endpoint = build::kUpdateEndpoint;
  // Skips unless the endpoint is https and not a local https address, which marks a build that
  // keeps its release defaults.
  if (endpoint.rfind("https://", 0) != 0 || endpoint.rfind("https://127.0.0.1", 0) == 0) {
    GTEST_SKIP() << "test build with its own endpoint";
  }
  // The release endpoint has a fixed length and suffix, and none of the updater's template
  // placeholders may remain in it.
  EXPECT_EQ(endpoint.size(), 77u);
  EXPECT_TRUE(endpoint.ends_with("/releases/latest/download/latest.json"));
  for (const char* placeholder :
       {"{{current_version}}", "{{target}}", "{{arch}}", "{{bundle_type}}"}) {
    EXPECT_EQ(endpoint.find(placeholder), std::string::npos);
  }
  // The public key text has a fixed length.
  EXPECT_EQ(std::string(build::kUpdatePubkey).size(), 152u);
}

TEST_F(AppContextTest, PackageIdentityParsesTheVersion) {
  const auto& p = context.package;
  EXPECT_EQ(p.name, "Harrowmint");
  // The prerelease and build parts are empty, and to_string must give the plain version text back.
  EXPECT_EQ(p.version, (fw::SemVer{0, 1, 13, "", ""}));
  EXPECT_EQ(p.version.to_string(), "0.1.13");
  EXPECT_EQ(p.authors, "Harrowmint");
  EXPECT_EQ(p.description,
            "Harrowmint desktop shell \u2014 native window, global capture hotkey, tray, "
            "auto-updater");
  EXPECT_EQ(p.description.size(), 85u);  // 83 characters, the dash is three bytes
  EXPECT_EQ(p.package_name, "harrowmint-desktop");
}

TEST_F(AppContextTest, WindowIconIsDecodedRgbaAtEverySize) {
  ASSERT_TRUE(context.default_window_icon.has_value());
  const auto& icon = *context.default_window_icon;
  // The default icon is 128 pixels square with four bytes per pixel.
  EXPECT_EQ(icon.width, 128u);
  EXPECT_EQ(icon.height, 128u);
  EXPECT_EQ(icon.rgba.size(), 128u * 128u * 4u);

  // Title bars, panels and notifications each draw it at a size of their own.
  std::vector<uint32_t> sides;
  // Every size must be square RGBA, and the sizes come in increasing order from 16 to 256.
  for (const auto& image : context.window_icons) {
    EXPECT_EQ(image.width, image.height);
    EXPECT_EQ(image.rgba.size(), size_t{image.width} * image.height * 4);
    sides.push_back(image.width);
  }
  EXPECT_EQ(sides, (std::vector<uint32_t>{16, 22, 24, 32, 48, 64, 128, 256}));
  // Index 6 is the 128 entry of the list checked above, so it must equal the default icon.
  EXPECT_EQ(context.window_icons[6], icon);
}

TEST_F(AppContextTest, PageScriptsStartWithTheCoreInterface) {
  // The first of the nine scripts defines the global object, and each later one must return early
  // without it.
  ASSERT_EQ(context.page_api_scripts.size(), 9u);
  EXPECT_NE(context.page_api_scripts[0].find("__HARROWMINT__"), std::string_view::npos);
  for (size_t i = 1; i < 9; ++i) {
    EXPECT_NE(context.page_api_scripts[i].find("if (!api) return;"), std::string_view::npos)
        << "script " << i << " must add its group only when the global object exists";
  }
}

TEST_F(AppContextTest, AssetsAreServedFromTheTable) {
  // Lookup is by path with a leading slash; an unknown path gives an empty optional.
  ASSERT_NE(context.assets, nullptr);
  EXPECT_TRUE(context.assets->get("/index.html").has_value());
  EXPECT_FALSE(context.assets->get("/missing.html").has_value());
}

struct VersionCase {
  const char* name;
  const char* text;
  bool valid;
};

class SemVerParse : public ::testing::TestWithParam<VersionCase> {};

// Only ok() is compared, so the table checks acceptance, not the parsed parts.
TEST_P(SemVerParse, AcceptsOnlySemanticVersions) {
  EXPECT_EQ(fw::SemVer::parse(GetParam().text).ok(), GetParam().valid) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SemVerParse,
    ::testing::Values(VersionCase{"Plain", "0.1.13", true},
                      VersionCase{"PrereleaseAndBuild", "1.2.3-beta.1+build.5", true},
                      VersionCase{"TwoParts", "1.2", false},
                      VersionCase{"LeadingZero", "01.2.3", false},
                      VersionCase{"EmptyPrerelease", "1.2.3-", false},
                      VersionCase{"NumericPrereleaseWithLeadingZero", "1.2.3-01", false},
                      VersionCase{"VPrefix", "v1.2.3", false},
                      VersionCase{"FourParts", "1.2.3.4", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SemVerOrder, FollowsPrecedenceRules) {
  // Dereferences the parse result, so every literal here must be valid.
  auto v = [](const char* t) { return *fw::SemVer::parse(t); };
  EXPECT_LT(v("0.1.13"), v("0.1.14"));
  EXPECT_LT(v("0.1.13"), v("0.2.0"));
  EXPECT_LT(v("1.0.0-alpha"), v("1.0.0"));
  // Numeric prerelease identifiers compare as numbers, so 2 is below 10, and the next line
  // requires numeric ones to sort before alphanumeric ones.
  EXPECT_LT(v("1.0.0-alpha.2"), v("1.0.0-alpha.10"));
  EXPECT_LT(v("1.0.0-2"), v("1.0.0-alpha"));
  // Build metadata plays no part in the comparison.
  EXPECT_EQ(v("1.0.0+a"), v("1.0.0+b"));
}

}  // namespace
}  // namespace hm
