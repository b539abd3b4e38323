#pragma once

#include <cstddef>
#include <string>

namespace hm::test {

// `piece` written `times` times: long texts for the cut and count rules.
inline std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i)
    out += piece;
  return out;
}

}  // namespace hm::test
