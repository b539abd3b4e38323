#include "platform/posix/unix_socket_single_instance.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "contract/single_instance_contract.h"
#include "fake/virtual_clock.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using posix::UnixSocketSingleInstance;
using Message = contract::StartInbox::Message;

constexpr const char* kId = "com.harrowmint.app";

using Inbox = contract::StartInbox;

// A socket bound at `path`: listening (and never accepting) or closed again at once.
int bind_socket(const fs::path& path, bool listening) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
  if (listening) {
    EXPECT_EQ(::listen(fd, 4), 0);
    return fd;
  }
  ::close(fd);
  return -1;
}

class UnixSocketSingleStart : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hm-single-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    base = pattern;
    clock.set_auto_advance(true);
  }
  void TearDown() override {
    for (int fd : fds)
      ::close(fd);
    fs::remove_all(base);
  }

  std::unique_ptr<UnixSocketSingleInstance> make(fw::Clock& with) {
    return std::make_unique<UnixSocketSingleInstance>(base, with);
  }
  std::unique_ptr<UnixSocketSingleInstance> make() { return make(clock); }

  // Another process's running instance, stopped: it holds the lock (and, when asked, a socket
  // that it never serves).
  void hung_instance(bool with_socket) {
    fs::create_directories(dir());
    fs::permissions(dir(), fs::perms::owner_all);
    const int lock = ::open((dir() / "instance.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    fds.push_back(lock);
    if (with_socket) fds.push_back(bind_socket(dir() / "instance.sock", true));
  }

  fs::path dir() const { return base / kId; }

  fs::path base;
  fake::VirtualClock clock;
  std::vector<int> fds;
};

// The hand-over itself and what an ended instance leaves are in the shared contract below.
TEST_F(UnixSocketSingleStart, RunningInstanceKeepsItsFolderToItself) {
  for (const auto perms : {fs::perms::none, fs::perms::all}) {
    if (perms != fs::perms::none) {
      // A folder left open to others is closed and taken.
      fs::create_directories(dir());
      fs::permissions(dir(), perms);
    }
    Inbox inbox;
    auto running = make()->acquire_or_forward(kId, {}, "/", inbox.receiver());
    ASSERT_TRUE(running.ok()) << running.error().message;
    EXPECT_TRUE(*running);
    EXPECT_EQ(fs::status(dir()).permissions() & fs::perms::all, fs::perms::owner_all);
  }
}

TEST_F(UnixSocketSingleStart, RunningInstanceThatHangsDoesNotHoldUpALaterStart) {
  hung_instance(/*with_socket=*/true);
  const auto before = clock.now();
  auto second = make()->acquire_or_forward(kId, {"harrowmint-desktop"}, "/", {});
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_FALSE(*second) << "the message waits in the socket for the running instance";
  EXPECT_EQ(clock.now(), before) << "waited for the running instance";
}

// The contract asks for an error soon; this channel keeps trying for its whole patience first.
TEST_F(UnixSocketSingleStart, RunningInstanceThatNeverListensFailsTheLaterStartAfterItsPatience) {
  hung_instance(/*with_socket=*/false);
  const auto before = clock.now();
  auto second = make()->acquire_or_forward(kId, {"harrowmint-desktop"}, "/", {});
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().code, fw::errc::kPlatform) << "must not run as a second instance";
  EXPECT_GE(clock.now() - before, UnixSocketSingleInstance::kPatience);
  EXPECT_LE(clock.now() - before, UnixSocketSingleInstance::kPatience + std::chrono::seconds(1));
}

TEST_F(UnixSocketSingleStart, LaterStartWaitsForARunningInstanceThatIsStillStarting) {
  hung_instance(/*with_socket=*/false);
  clock.set_auto_advance(false);
  std::optional<fw::Result<bool>> second;
  std::thread starting([&] { second = make()->acquire_or_forward(kId, {"x"}, "/", {}); });
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  fds.push_back(bind_socket(dir() / "instance.sock", true));  // now it listens
  clock.advance(std::chrono::milliseconds(100));
  starting.join();
  ASSERT_TRUE(second.has_value() && second->ok());
  EXPECT_FALSE(**second);
}

TEST_F(UnixSocketSingleStart, SimultaneousStartsLeaveExactlyOneRunning) {
  constexpr int kStarts = 8;
  fw::SystemClock real;  // the starts race for real; nothing here is timed
  Inbox inbox;
  std::vector<std::unique_ptr<UnixSocketSingleInstance>> starts;
  for (int i = 0; i < kStarts; ++i)
    starts.push_back(make(real));
  std::atomic<int> ready{0};
  std::atomic<int> running{0};
  std::atomic<int> handed_over{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kStarts; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < kStarts)
        std::this_thread::yield();
      auto r = starts[i]->acquire_or_forward(kId, {std::to_string(i)}, "/", inbox.receiver());
      ASSERT_TRUE(r.ok()) << r.error().message;
      (*r ? running : handed_over).fetch_add(1);
    });
  }
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(running.load(), 1);
  EXPECT_EQ(handed_over.load(), kStarts - 1);
  EXPECT_EQ(inbox.wait_for(kStarts - 1).size(), static_cast<size_t>(kStarts - 1));
}

TEST_F(UnixSocketSingleStart, BrokenMessagesAreDroppedAndTheNextOneArrives) {
  Inbox inbox;
  auto first = make();
  ASSERT_TRUE(first->acquire_or_forward(kId, {}, "/", inbox.receiver()).ok());
  const std::string bad[] = {
      std::string("\xff\xff\xff\x7f", 4),         // larger than any command line
      std::string("\x05\x00\x00\x00/a\0b", 8),    // not ended by NUL
      std::string("\x09\x00\x00\x00/short", 10),  // cut short
  };
  for (const auto& bytes : bad) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, (dir() / "instance.sock").c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }
  ASSERT_TRUE(make()->acquire_or_forward(kId, {"good"}, "/", {}).ok());
  EXPECT_EQ(inbox.wait_for(1), (std::vector<Message>{{{"good"}, "/"}}));
}

TEST_F(UnixSocketSingleStart, IdentifiersAndPlacesThatCannotHoldTheChannel) {
  auto first = make();
  ASSERT_TRUE(first->acquire_or_forward(kId, {}, "/", [](auto, auto) {}).value_or(false));
  auto other = make()->acquire_or_forward("org.example.other", {}, "/", [](auto, auto) {});
  EXPECT_TRUE(other.ok() && *other) << "another application is not this one";

  // No channel where it would not be ours alone, or cannot be named: the program runs alone.
  fs::create_directories(base / "elsewhere");
  fs::create_directory_symlink(base / "elsewhere", base / "org.example.link");
  auto linked = make()->acquire_or_forward("org.example.link", {}, "/", {});
  ASSERT_FALSE(linked.ok());
  EXPECT_EQ(linked.error().code, fw::errc::kUnavailable);
  auto too_long = make()->acquire_or_forward(std::string(120, 'x'), {}, "/", {});
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(too_long.error().code, fw::errc::kUnavailable);
}

// The socket channel as the shared contract sees it: each start is a new object on one folder,
// as each start of the program is a new process.
struct PosixStarts {
  PosixStarts() {
    char pattern[] = "/tmp/hm-single-XXXXXX";
    EXPECT_NE(::mkdtemp(pattern), nullptr);
    base = pattern;
    waits.set_auto_advance(true);
  }
  ~PosixStarts() {
    for (int fd : fds)
      ::close(fd);
    fs::remove_all(base);
  }
  std::unique_ptr<fw::SingleInstanceBackend> start() {
    return std::make_unique<UnixSocketSingleInstance>(base, waits);
  }
  // A killed instance leaves its lock file (unlocked) and a socket that nobody serves.
  void leave_killed(const std::string& id) {
    fs::create_directories(base / id);
    fs::permissions(base / id, fs::perms::owner_all);
    ::close(::open((base / id / "instance.lock").c_str(), O_RDWR | O_CREAT, 0600));
    bind_socket(base / id / "instance.sock", false);
  }
  // Another process's instance, stuck before it listens: it holds the lock, with no socket.
  void hold_deaf(const std::string& id) {
    fs::create_directories(base / id);
    fs::permissions(base / id, fs::perms::owner_all);
    const int lock = ::open((base / id / "instance.lock").c_str(), O_RDWR | O_CREAT, 0600);
    EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    fds.push_back(lock);
  }
  fw::Clock& clock() { return waits; }

  fs::path base;
  fake::VirtualClock waits;
  std::vector<int> fds;
};

}  // namespace

namespace contract {
INSTANTIATE_TYPED_TEST_SUITE_P(Posix, SingleInstanceContract, PosixStarts);
}  // namespace contract
}  // namespace hm
