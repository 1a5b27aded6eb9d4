// Whole-file reads and writes for the setup-file tests, a setup's text without its dates, and the
// check that a setup whose channel cannot be written keeps the old file.
#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "channels/channel.h"
#include "tests/support/unwritable_channel.h"

inline const std::string kDveData = std::string(ZELKO_SOURCE_DIR) + "/tests/dve/data/";

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// `text` without its lines that hold `word` (a setup's text as a writer without those lines
// would have made it).
inline std::string withoutLinesHolding(const std::string& text, const std::string& word) {
  std::istringstream in(text);
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (line.find(word) == std::string::npos) kept += line + "\n";
  return kept;
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The text without its "CreationDate" lines.
inline std::string undated(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line))
    if (line.find("CreationDate") == std::string::npos) out += line + "\n";
  return out;
}

// Keys `leaf` (made hermite) at two frames, saves it as "kept" into `file`, spoils it each way
// of kUnwritableChannels and checks the save is refused, `file` and its `folder` stay as they
// were, and the load gives back the keys saved before.
inline void expectUnwritableChannelKeepsTheOldFile(ChannelStruct* leaf, const std::string& folder,
                                                   const std::string& file,
                                                   const std::function<int32_t(const char*)>& save,
                                                   const std::function<int32_t(const char*)>& load) {
  ChSetInterpType(leaf, ChInterpHermite);
  const AltHeld alt;
  for (const UnwritableChannel& c : kUnwritableChannels) {
    SCOPED_TRACE(c.what);
    for (const auto& [frame, v] : {std::pair{1.0f, 15.0f}, {6.0f, -20.0f}}) {
      ChSetValue(leaf, v);
      ChKey(leaf, frame, 1);
    }
    ASSERT_EQ(save("kept"), 0);
    const std::string saved = readFile(file);
    const std::set<std::string> names = namesIn(folder);
    c.spoil(leaf);
    EXPECT_EQ(save("kept"), EINVAL);
    EXPECT_EQ(readFile(file), saved);
    EXPECT_EQ(namesIn(folder), names) << "nothing left beside the setup";
    ASSERT_EQ(load("kept"), 0);
    EXPECT_EQ(ChGetSize(leaf), 2) << "the keys saved before are kept";
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(leaf, 6), -20.0f);
  }
}
