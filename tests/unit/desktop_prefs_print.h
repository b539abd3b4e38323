#pragma once

#include <ostream>

#include "main/desktop_prefs_record.h"

namespace hm {

// Failing comparisons show the record as its file text.
inline void PrintTo(const DesktopPrefs& prefs, std::ostream* os) {
  *os << serialize_prefs(prefs);
}

}  // namespace hm
