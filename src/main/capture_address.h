#pragma once

#include <string>

#include "main/capture_result.h"

namespace hm {

// The capture page's address without the capture: the web origin and "/capture?source=desktop".
std::string capture_base_url();

// The base address followed by the capture's query parameters (its text cut to 2,000
// characters).
std::string capture_url(const CaptureResult& capture);

}  // namespace hm
