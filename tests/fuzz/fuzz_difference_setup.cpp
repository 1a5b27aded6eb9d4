// Difference matte setup files (1,220 big-endian bytes) read into the module's settings, with
// no pictures loaded. A refused file must leave every setting as it was; an accepted one leaves
// each setting within its field's range, and the settings encoded, read and encoded again give
// the same bytes.
#include <cstdint>
#include <vector>

#include "base/error.h"
#include "keyer/difference.h"
#include "tests/fuzz/fuzz.h"

namespace {

std::vector<int32_t> settings() {
  std::vector<int32_t> s{DifferenceSpace};
  for (int c = 0; c < DiffChannels; ++c) s.push_back(DifferenceEnable[c]);
  for (const NumericRecord* group : {DifferenceTolerance, DifferenceSoftness})
    for (int c = 0; c < DiffChannels; ++c) s.push_back(group[c].Value);
  for (const NumericRecord* group : {DifferenceGain, DifferenceLift})
    for (int c = 0; c < 2; ++c) s.push_back(group[c].Value);
  return s;
}

bool withinRanges() {
  if (DifferenceSpace != 0 && DifferenceSpace != 1) return false;
  for (int c = 0; c < DiffChannels; ++c)
    if (DifferenceEnable[c] != 0 && DifferenceEnable[c] != 1) return false;
  const auto inside = [](const NumericRecord& r) { return r.Value >= r.Min && r.Value <= r.Max; };
  for (int c = 0; c < DiffChannels; ++c)
    if (!inside(DifferenceTolerance[c]) || !inside(DifferenceSoftness[c])) return false;
  for (int c = 0; c < 2; ++c)
    if (!inside(DifferenceGain[c]) || !inside(DifferenceLift[c])) return false;
  return true;
}

// 0 when the file at path was read, otherwise the error it raised.
int32_t load(const std::string& path) {
  try {
    DifferenceLoadFile(path.c_str());
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : -1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FuzzFile(data, size, "fuzz.diff");
  const std::vector<int32_t> before = settings();
  if (load(path) != 0) {
    if (settings() != before) FuzzFail("a refused setup changed the settings");
    return 0;
  }
  if (!withinRanges()) FuzzFail("a setting outside its range");
  const std::vector<uint8_t> first = DifferenceEncode();
  const std::string again = FuzzFile(first.data(), first.size(), "again.diff");
  if (load(again) != 0) FuzzFail("encoded settings do not read back");
  if (DifferenceEncode() != first) FuzzFail("settings read back encode to other bytes");
  return 0;
}
