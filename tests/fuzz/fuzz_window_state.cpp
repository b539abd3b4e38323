// The window-state file reader over a real file: any bytes are read or refused, a refused file
// is left as it was, and the records read come back unchanged through the writer.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/plugins/window_state_file.h"
#include "fuzz_check.h"

namespace {

namespace fs = std::filesystem;

// One scratch directory per process under $TMPDIR (scripts/fuzz.sh points it at tmpfs: the
// writer flushes every file). libFuzzer may end without running exit handlers, so the script
// removes what is left.
const fs::path& scratch_dir() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "hm-fuzz-window-state-XXXXXX").string();
    HM_FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    std::atexit([] { fs::remove_all(scratch_dir()); });
    return fs::path(pattern);
  }();
  return dir;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const fs::path file = scratch_dir() / ".window-state.json";
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
  }
  const auto read = hm::fw::read_window_state_file(file);
  HM_FUZZ_CHECK(file_text(file) == text);
  if (!read) return 0;

  for (const auto& [label, record] : *read) {
    HM_FUZZ_CHECK(record.size.width >= 1 && record.size.height >= 1);
  }
  const fs::path copy = scratch_dir() / "copy.json";
  HM_FUZZ_CHECK(hm::fw::write_window_state_file(copy, *read).ok());
  const auto again = hm::fw::read_window_state_file(copy);
  HM_FUZZ_CHECK(again.ok() && *again == *read);
  return 0;
}
