#include "platform/posix/native_thread.h"

#include <pthread.h>

#include <cstring>

namespace hm::posix {
namespace {

struct Start {
  std::string name;
  std::function<void()> body;
};

void* thread_main(void* arg) {
  std::unique_ptr<Start> start(static_cast<Start*>(arg));
  // Linux limits thread names to 15 bytes; an unnamed thread keeps the process's name.
  if (!start->name.empty()) pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
  start->body();
  return nullptr;
}

class PosixThread final : public fw::JoinableThread {
 public:
  explicit PosixThread(pthread_t id) : id_(id) {}
  ~PosixThread() override {
    if (!joined_) pthread_detach(id_);
  }
  void join() override {
    if (joined_) return;
    pthread_join(id_, nullptr);
    joined_ = true;
  }

 private:
  pthread_t id_;
  bool joined_ = false;
};

}  // namespace

fw::Result<std::unique_ptr<fw::JoinableThread>> start_native_thread(std::string name,
                                                                    size_t stack_bytes,
                                                                    std::function<void()> body) {
  pthread_attr_t attr;
  if (int e = pthread_attr_init(&attr); e != 0) {
    return fw::Error::make(fw::errc::kPlatform, std::strerror(e));
  }
  int e = stack_bytes == fw::kDefaultStack ? 0 : pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t id{};
  auto start = std::make_unique<Start>(Start{std::move(name), std::move(body)});
  if (e == 0) e = pthread_create(&id, &attr, &thread_main, start.get());
  pthread_attr_destroy(&attr);
  if (e != 0) return fw::Error::make(fw::errc::kPlatform, std::strerror(e));
  start.release();  // owned by the thread now
  return std::unique_ptr<fw::JoinableThread>(std::make_unique<PosixThread>(id));
}

}  // namespace hm::posix
