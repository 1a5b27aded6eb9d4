// Reports as the error buffer holds them. A report longer than the buffer is cut, and one that
// names a file below the scratch folder can reach that length where the tree lies deep: a test
// compares against the text cut the same way, so it passes wherever the tree is.
#pragma once

#include <string>

#include "base/error.h"

namespace error_text {

// `whole` as the error buffer would hold it.
inline std::string Held(const std::string& whole) {
  return whole.size() < size_t(ErrorBufferSize) ? whole : whole.substr(0, ErrorBufferSize - 1);
}

// Whether the report `text` names `name`: it holds it whole, or it was cut inside it.
inline bool Names(const std::string& text, const std::string& name) {
  if (text.find(name) != std::string::npos) return true;
  if (text.size() < size_t(ErrorBufferSize - 1)) return false;
  for (size_t k = name.size(); k-- > 1;)
    if (text.size() >= k && text.compare(text.size() - k, k, name, 0, k) == 0) return true;
  return false;
}

}  // namespace error_text
