#include "framework/file_replace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "platform/posix/unique_fd.h"

namespace hm::fw {
namespace {

Error file_error(const std::filesystem::path& path, const std::string& what, int err) {
  return Error::make(errc::kPlatform, path.string() + ": " + what + ": " + std::strerror(err));
}

using Fd = posix::UniqueFd;

// A temporary file is named "<file>.tmp-<pid>-<counter>-<random>": the pid tells a later start
// whether its writer still runs.
constexpr std::string_view kTemporaryMark = ".tmp-";

// The writer's pid of a temporary file's name suffix "<pid>-<counter>-<random>"; none when the
// suffix is not of that form.
std::optional<pid_t> temporary_writer(std::string_view suffix) {
  long long fields[3] = {0, 0, 0};
  size_t field = 0;
  size_t digits = 0;
  for (const char c : suffix) {
    if (c >= '0' && c <= '9' && digits < 10) {
      fields[field] = fields[field] * 10 + (c - '0');
      ++digits;
    } else if (c == '-' && digits > 0 && field < 2) {
      ++field;
      digits = 0;
    } else {
      return std::nullopt;
    }
  }
  if (field != 2 || digits == 0 || fields[0] <= 0 || fields[0] > INT_MAX) return std::nullopt;
  return static_cast<pid_t>(fields[0]);
}

bool process_runs(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Opens a fresh temporary file beside `path`. O_EXCL with a per-call name keeps concurrent
// writers (other threads, other processes) off each other's temporary file; the mode follows
// the umask like an ordinary new file.
int open_temporary(const std::filesystem::path& path, std::string& temp_name) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_name = path.string() + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" +
                std::to_string(counter.fetch_add(1)) + "-" + std::to_string(random() % 1000000);
    const int fd = ::open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

Result<void> replace_file_contents(const std::filesystem::path& path, std::string_view contents) {
  std::string temp_name;
  Fd fd(open_temporary(path, temp_name));
  if (fd.get() < 0) return file_error(path, "cannot create a temporary file", errno);

  auto fail = [&](const std::string& what) -> Result<void> {
    const int err = errno;
    ::unlink(temp_name.c_str());  // the old file was never touched
    return file_error(path, what, err);
  };
  if (!write_all(fd.get(), contents)) return fail("cannot write the temporary file");
  if (::fsync(fd.get()) != 0) return fail("cannot flush the temporary file");
  if (fd.close() != 0) return fail("cannot close the temporary file");
  if (::rename(temp_name.c_str(), path.c_str()) != 0) return fail("cannot replace the file");

  // The new name is only durable once the directory is flushed too.
  const std::string dir = path.has_parent_path() ? path.parent_path().string() : ".";
  Fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() >= 0) {
    // The file is already replaced; a failed directory flush only weakens durability across a
    // power loss, which is no reason to report the write as failed.
    (void)::fsync(dir_fd.get());
  }
  return ok();
}

void remove_stale_temporary_files(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  const std::string prefix = path.filename().string() + std::string(kTemporaryMark);
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const pid_t self = ::getpid();
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const auto writer = temporary_writer(std::string_view(name).substr(prefix.size()));
    if (!writer || *writer == self || process_runs(*writer)) continue;
    std::error_code type_ec;
    // Links and directories are nobody's half-written file: left alone.
    if (!fs::is_regular_file(it->symlink_status(type_ec)) || type_ec) continue;
    // One that cannot be removed now is tried again at the next start.
    (void)::unlink(it->path().c_str());
  }
}

}  // namespace hm::fw
