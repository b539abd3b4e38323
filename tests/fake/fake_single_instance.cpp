/*
 * Keeps one mutex-guarded table of instances keyed by identifier. Each Start from open_start
 * either takes an identifier whose row is absent or not alive, or forwards its command line to the
 * row's delivery callback. Tests plant rows with hold, hold_deaf or leave_killed. A Start's
 * destructor erases the rows it owns.
 */
#include "fake/fake_single_instance.h"

#include <utility>

namespace hm::fake {

class FakeInstanceTable::Start final : public fw::SingleInstanceBackend {
 public:
  explicit Start(FakeInstanceTable& table) : table_(table) {}
  // Rows planted by hold, hold_deaf or leave_killed have no owner, so a Start's end never removes
  // them.
  ~Start() override { table_.release(*this); }
  fw::Result<bool> acquire_or_forward(const std::string& identifier,
                                      const std::vector<std::string>& args, const std::string& cwd,
                                      SecondStart on_second_start) override {
    return table_.acquire(*this, identifier, args, cwd, std::move(on_second_start));
  }

 private:
  FakeInstanceTable& table_;
};

std::unique_ptr<fw::SingleInstanceBackend> FakeInstanceTable::open_start() {
  return std::make_unique<Start>(*this);
}

void FakeInstanceTable::hold(const std::string& identifier,
                             fw::SingleInstanceBackend::SecondStart deliver) {
  std::lock_guard lock(mutex_);
  rows_[identifier] = Row{nullptr, std::move(deliver), true, true};
}

void FakeInstanceTable::hold_deaf(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  rows_[identifier] = Row{nullptr, {}, true, false};
}

void FakeInstanceTable::leave_killed(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  rows_[identifier] = Row{nullptr, {}, false, false};
}

fw::Result<bool> FakeInstanceTable::acquire(
    const Start& start, const std::string& identifier, const std::vector<std::string>& args,
    const std::string& cwd, fw::SingleInstanceBackend::SecondStart on_second_start) {
  fw::SingleInstanceBackend::SecondStart deliver;
  {
    std::lock_guard lock(mutex_);
    auto it = rows_.find(identifier);
    // An absent or dead row is taken over; that is how a start after leave_killed becomes the
    // running instance.
    if (it == rows_.end() || !it->second.alive) {
      rows_[identifier] = Row{&start, std::move(on_second_start), true, true};
      return true;
    }
    if (!it->second.takes) {
      return fw::Error::make(fw::errc::kPlatform,
                             "another instance is running but takes no command line");
    }
    // The callback is copied out so it can run after the lock is released.
    deliver = it->second.deliver;
  }
  // Called without the lock: the running instance may start or end others from it.
  if (deliver) deliver(args, cwd);
  return false;
}

void FakeInstanceTable::release(const Start& start) {
  std::lock_guard lock(mutex_);
  // Only rows whose owner is this Start are erased; other rows stay.
  std::erase_if(rows_, [&](const auto& row) { return row.second.owner == &start; });
}

}  // namespace hm::fake
