// The terminal check on the real system: this test process plays the terminal emulator.
#include "platform/posix/pty_master.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/posix/unique_fd.h"

namespace hm::posix {
namespace {

TEST(PtyMaster, HeldWhileTheMasterIsOpenAndUnknownForNoProcess) {
  const int64_t self = getpid();
  UniqueFd master(posix_openpt(O_RDWR | O_NOCTTY));
  ASSERT_GE(master.get(), 0);
  EXPECT_EQ(holds_pty_master(self), std::optional(true));
  // The terminal side alone (what a shell holds) is not a master.
  ASSERT_EQ(grantpt(master.get()), 0);
  ASSERT_EQ(unlockpt(master.get()), 0);
  UniqueFd terminal(open(ptsname(master.get()), O_RDWR | O_NOCTTY));
  ASSERT_GE(terminal.get(), 0);
  master.close();
  EXPECT_EQ(holds_pty_master(self), std::optional(false));
  EXPECT_EQ(holds_pty_master(0), std::nullopt);
  EXPECT_EQ(holds_pty_master(int64_t{1} << 40), std::nullopt);
}

}  // namespace
}  // namespace hm::posix
