#include "platform/posix/posix_installer_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/unique_fd.h"

extern char** environ;

namespace hm::posix {
namespace {

constexpr const char* kFileName = "harrowmint-desktop-update.run";

fw::Error system_error(const std::string& what, int err) {
  return fw::Error::make(fw::errc::kPlatform, what + ": " + std::strerror(err));
}

using Fd = posix::UniqueFd;

fw::Result<void> write_all(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error("cannot write the installer", errno);
    }
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  return fw::ok();
}

fw::Result<void> spawn_detached(const std::string& path) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  // A session of its own, default signal handling and no signal blocked by our threads.
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Nothing of ours but the standard streams goes along.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  std::string passive = "--passive";
  std::string update = "--update";
  std::string program = path;
  char* argv[] = {program.data(), passive.data(), update.data(), nullptr};
  pid_t pid = 0;
  const int err = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) return system_error("cannot start the installer", err);
  return fw::ok();
}

}  // namespace

fw::UpdateTarget PosixInstallerLauncher::target() const {
#if defined(__x86_64__)
  return {"linux", "x86_64", "run"};
#elif defined(__aarch64__)
  return {"linux", "aarch64", "run"};
#else
  return {"linux", "unknown", "run"};
#endif
}

fw::Result<void> PosixInstallerLauncher::start_installer(std::span<const uint8_t> package) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
  dir += "/harrowmint-update-XXXXXX";
  // mkdtemp makes a new directory with mode 0700.
  if (::mkdtemp(dir.data()) == nullptr)
    return system_error("cannot create the update folder", errno);
  const std::string path = dir + "/" + kFileName;
  auto cleanup = [&] {
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
  };

  Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) {
    const int err = errno;
    cleanup();
    return system_error("cannot open the update folder", err);
  }
  Fd file(::openat(folder.get(), kFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   S_IRWXU));
  if (file.get() < 0) {
    const int err = errno;
    cleanup();
    return system_error("cannot create the installer file", err);
  }
  if (auto written = write_all(file.get(), package); !written) {
    cleanup();
    return written;
  }
  if (::close(file.release()) != 0) {
    const int err = errno;
    cleanup();
    return system_error("cannot write the installer", err);
  }
  if (auto started = spawn_detached(path); !started) {
    cleanup();
    return started;
  }
  return fw::ok();
}

}  // namespace hm::posix
