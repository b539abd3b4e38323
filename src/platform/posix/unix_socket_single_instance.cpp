#include "platform/posix/unix_socket_single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/posix/unique_fd.h"

namespace hm::posix {
namespace {

constexpr const char* kLockName = "instance.lock";
constexpr const char* kSocketName = "instance.sock";
constexpr auto kRetryPause = std::chrono::milliseconds(50);
// A sender or a peer that stalls longer than this is given up on.
constexpr int kIoTimeoutMs = 2000;
constexpr size_t kHeaderBytes = 4;

using Fd = posix::UniqueFd;

std::string describe(const std::string& what, int err) {
  return what + ": " + std::strerror(err);
}

fw::Error no_place(const std::string& what, int err) {
  return fw::Error::make(fw::errc::kUnavailable, "single start is unavailable on this system (" +
                                                     describe(what, err) + ")");
}

// Makes `dir` if needed and accepts it only when it is a real folder of this user that nobody
// else may enter; a folder of ours that others may enter is closed first.
fw::Result<void> use_private_folder(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir.parent_path(), ec);
  // A failure shows in the mkdir or the open below.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return no_place(dir.string(), errno);
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return no_place(dir.string(), errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return no_place(dir.string(), errno);
  if (st.st_uid != ::geteuid()) return no_place(dir.string() + " belongs to another user", EPERM);
  if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) {
    return no_place(dir.string(), errno);
  }
  return fw::ok();
}

// Waits until `fd` is ready for `events`; false on a time-out or an error.
bool wait_for(int fd, short events) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, kIoTimeoutMs);
    if (n > 0) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

// Sends the whole message to the running instance; false when nobody takes it.
bool send_to_running(const sockaddr_un& addr, const std::string& message) {
  Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (s.get() < 0) return false;
  // Refused or missing: a socket left behind, or the running instance is not listening yet;
  // EAGAIN: its queue is full.
  if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return false;
  size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t n = ::send(s.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!wait_for(s.get(), POLLOUT)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Reads exactly `size` bytes; false on end of stream, a time-out or an error.
bool read_exactly(int fd, char* into, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::recv(fd, into + got, size - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

bool same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

// The message: a 4-byte little-endian length, then the working directory and each argument,
// each ended by a NUL byte (which no argument can hold).
std::string encode(const std::vector<std::string>& args, const std::string& cwd) {
  std::string payload = cwd;
  payload.push_back('\0');
  for (const auto& arg : args) {
    payload += arg;
    payload.push_back('\0');
  }
  std::string message(kHeaderBytes, '\0');
  const auto size = static_cast<uint32_t>(payload.size());
  for (size_t i = 0; i < kHeaderBytes; ++i)
    message[i] = static_cast<char>((size >> (8 * i)) & 0xff);
  return message + payload;
}

// The payload after the length; false when it is not a whole message.
bool decode(const std::string& payload, std::vector<std::string>& args, std::string& cwd) {
  if (payload.empty() || payload.back() != '\0') return false;
  std::vector<std::string> fields;
  size_t start = 0;
  while (start < payload.size()) {
    const size_t end = payload.find('\0', start);
    fields.push_back(payload.substr(start, end - start));
    start = end + 1;
  }
  cwd = std::move(fields.front());
  args.assign(std::make_move_iterator(fields.begin() + 1), std::make_move_iterator(fields.end()));
  return true;
}

}  // namespace

UnixSocketSingleInstance::UnixSocketSingleInstance(std::filesystem::path base, fw::Clock& clock,
                                                   fw::Clock::Duration patience)
    : base_(std::move(base)), clock_(clock), patience_(patience) {}

UnixSocketSingleInstance::~UnixSocketSingleInstance() {
  if (listen_fd_ >= 0) {
    stopping_ = true;
    ::shutdown(listen_fd_, SHUT_RDWR);  // wakes the listener's accept
  }
  if (listener_.joinable()) listener_.join();
  if (listen_fd_ >= 0) {
    // Still under the lock: nobody else can have bound a socket of their own here.
    ::unlink(socket_path_.c_str());
    ::close(listen_fd_);
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

fw::Result<bool> UnixSocketSingleInstance::acquire_or_forward(const std::string& identifier,
                                                              const std::vector<std::string>& args,
                                                              const std::string& cwd,
                                                              SecondStart on_second_start) {
  const std::filesystem::path dir = base_ / identifier;
  if (auto r = use_private_folder(dir); !r) return r.error();
  const std::filesystem::path lock_path = dir / kLockName;
  const std::filesystem::path socket_path = dir / kSocketName;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socket_path.string().size() >= sizeof addr.sun_path) {
    return no_place(socket_path.string() + " is too long for a socket", ENAMETOOLONG);
  }
  std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.string().size());

  // Not inherited: a web engine helper or an installer must not keep the lock alive.
  Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.get() < 0) return no_place(lock_path.string(), errno);

  const std::string message = encode(args, cwd);
  const fw::Clock::Instant deadline = clock_.now() + patience_;
  for (;;) {
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return fw::Error::make(fw::errc::kPlatform, describe(lock_path.string(), errno));
    }
    if (send_to_running(addr, message)) return false;
    if (clock_.now() >= deadline) {
      return fw::Error::make(fw::errc::kPlatform,
                             "another instance is running but takes no command line");
    }
    clock_.sleep_for(kRetryPause);
  }

  // This is the running instance now. A socket left by one that ended is replaced.
  ::unlink(socket_path.c_str());
  Fd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listening.get() < 0) return fw::Error::make(fw::errc::kPlatform, describe("socket", errno));
  if (::bind(listening.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listening.get(), 16) != 0) {
    return fw::Error::make(fw::errc::kPlatform, describe(socket_path.string(), errno));
  }
  lock_fd_ = lock.release();
  listen_fd_ = listening.release();
  socket_path_ = socket_path;
  listener_ = std::thread([this, cb = std::move(on_second_start)] { serve(cb); });
  return true;
}

void UnixSocketSingleInstance::serve(const SecondStart& on_second_start) {
  for (;;) {
    Fd conn(::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC));
    if (stopping_) return;
    if (conn.get() < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors or memory for now; the waiting start stays queued.
        clock_.sleep_for(kRetryPause);
        continue;
      }
      return;
    }
    if (!same_user(conn.get())) continue;
    timeval timeout{kIoTimeoutMs / 1000, 0};
    ::setsockopt(conn.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    unsigned char header[kHeaderBytes];
    if (!read_exactly(conn.get(), reinterpret_cast<char*>(header), kHeaderBytes)) continue;
    uint32_t size = 0;
    for (size_t i = 0; i < kHeaderBytes; ++i)
      size |= static_cast<uint32_t>(header[i]) << (8 * i);
    if (size > kMaxMessage) continue;
    std::string payload(size, '\0');
    if (!read_exactly(conn.get(), payload.data(), size)) continue;
    std::vector<std::string> args;
    std::string cwd;
    if (!decode(payload, args, cwd)) continue;
    on_second_start(std::move(args), std::move(cwd));
  }
}

}  // namespace hm::posix
