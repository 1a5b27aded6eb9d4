// Reports and messages as their buffers hold them. A text longer than its buffer is cut, and one
// that names a file below the scratch folder can reach that length where the tree lies deep: a
// test compares against the text cut the same way, so it passes wherever the tree is.
#pragma once

#include <cctype>
#include <string>

#include "base/error.h"

namespace error_text {

// `whole` as a buffer of `size` bytes (the error buffer unless told) would hold it.
inline std::string Held(const std::string& whole, size_t size = ErrorBufferSize) {
  return whole.size() < size ? whole : whole.substr(0, size - 1);
}

// Whether the report `text`, held in a buffer of `size` bytes, names `name`: it holds it
// whole, or it was cut inside it. A cut name must begin where a word begins, so the tail of
// another path does not pass for it; a report cut before the part that tells two files in one
// folder apart cannot show which it names, and passes.
inline bool Names(const std::string& text, const std::string& name, size_t size = ErrorBufferSize) {
  if (text.find(name) != std::string::npos) return true;
  if (text.size() < size - 1) return false;
  auto inPath = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-';
  };
  for (size_t k = name.size(); k-- > 1;) {
    if (text.size() < k) continue;
    const size_t at = text.size() - k;
    if (at > 0 && inPath(text[at - 1])) continue;
    if (text.compare(at, k, name, 0, k) == 0) return true;
  }
  return false;
}

}  // namespace error_text
