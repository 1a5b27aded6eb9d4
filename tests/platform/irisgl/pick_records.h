// The hit records that endpick leaves in a pick buffer, as text: one "depth:name,name" entry
// a record, separated by spaces ("" for no hit). A negative count (overflow) lists the
// records that fitted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline std::string PickRecordsText(const std::vector<short>& buffer, int32_t hits) {
  std::string out;
  size_t at = 0;
  for (int32_t h = 0; h < (hits < 0 ? -hits : hits) && at < buffer.size(); ++h) {
    const int depth = buffer[at++];
    out += (out.empty() ? "" : " ") + std::to_string(depth) + ":";
    for (int i = 0; i < depth && at < buffer.size(); ++i)
      out += (i ? "," : "") + std::to_string(buffer[at++]);
  }
  return out;
}
