/*
 * Table test of the command-line check for the autostart flag: it is true only when some argument
 * equals --autostart exactly, and the first element, the program name, is scanned too.
 */
#include "main/autostart_scan.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

struct ScanCase {
  const char* name;
  std::vector<std::string> args;
  bool expected;
};

class AutostartScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(AutostartScan, FindsOnlyTheExactFlag) {
  EXPECT_EQ(scan_autostart(GetParam().args), GetParam().expected);
}

// The rows cover a changed case, an attached value, surrounding text, a wrong prefix and an empty
// argument, none of which may count; a repeated flag still gives true.
INSTANTIATE_TEST_SUITE_P(
    Table, AutostartScan,
    ::testing::Values(
        ScanCase{"NoArguments", {"harrowmint-desktop"}, false},
        ScanCase{"Alone", {"harrowmint-desktop", "--autostart"}, true},
        ScanCase{"AfterOthers", {"harrowmint-desktop", "--verbose", "x", "--autostart"}, true},
        ScanCase{"Twice", {"harrowmint-desktop", "--autostart", "--autostart"}, true},
        ScanCase{"AsProgramName", {"--autostart"}, true},
        ScanCase{"UpperCase", {"harrowmint-desktop", "--AUTOSTART"}, false},
        ScanCase{"MixedCase", {"harrowmint-desktop", "--Autostart"}, false},
        ScanCase{"WithValue", {"harrowmint-desktop", "--autostart=1"}, false},
        ScanCase{"TrailingSpace", {"harrowmint-desktop", "--autostart "}, false},
        ScanCase{"LeadingText", {"harrowmint-desktop", "x--autostart"}, false},
        ScanCase{"OneHyphen", {"harrowmint-desktop", "-autostart"}, false},
        ScanCase{"Slash", {"harrowmint-desktop", "/autostart"}, false},
        ScanCase{"Empty", {"harrowmint-desktop", ""}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hm
