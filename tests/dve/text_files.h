// Whole-file reads and writes for the setup-file tests, a setup's text without its dates, and the
// checks that a setup whose channel, whose correction's channel or whose motion path cannot be
// written keeps the old files.
#pragma once

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "channels/chPath.h"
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

// The first leaf under `root`, in the order the tree is walked.
inline ChannelStruct* firstLeaf(ChannelStruct* root) {
  int32_t depth = 0;
  ChannelStruct* leaf = root;
  while (leaf && ChIsGroup(leaf)) leaf = ChGetNext(root, leaf, &depth);
  return leaf;
}

// The bytes of each file directly in `folder` whose name begins with `prefix`, by name.
inline std::map<std::string, std::string> filesIn(const std::filesystem::path& folder, const std::string& prefix) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (entry.is_regular_file() && name.starts_with(prefix)) files[name] = readFile(entry.path());
  }
  return files;
}

// Saves the setup as "kept" into `file`, spoils it with `spoil`, and checks the save is then
// refused with EINVAL, every file in `folder` (the setup and the files saved with it) stays as
// it was, and the setup loads again.
inline void expectRefusedSaveKeepsTheFiles(const std::string& folder, const std::string& file,
                                           const std::function<int32_t(const char*)>& save,
                                           const std::function<int32_t(const char*)>& load,
                                           const std::function<void()>& spoil) {
  ASSERT_EQ(save("kept"), 0);
  ASSERT_TRUE(std::filesystem::exists(file));
  const std::string saved = readFile(file);
  const std::set<std::string> names = namesIn(folder);
  const std::string setup = std::filesystem::path(file).filename();
  const std::map<std::string, std::string> files = filesIn(folder, setup);
  spoil();
  EXPECT_EQ(save("kept"), EINVAL);
  EXPECT_EQ(readFile(file), saved);
  EXPECT_EQ(namesIn(folder), names) << "nothing left beside the setup, nothing taken from it";
  EXPECT_EQ(filesIn(folder, setup), files) << "the setup and every file saved with it are kept whole";
  ASSERT_EQ(load("kept"), 0);
}

// Keys the leaf `leafOf` gives (made hermite) at two frames, saves it as "kept" into `file`,
// spoils it each way of kUnwritableChannels and checks the save is refused, every file in
// `folder` (the setup and the correction files saved with it) stays as it was, and the load
// gives back the keys saved before. `leafOf` is asked again after each load: a leaf of a
// correction is made anew by the load.
inline void expectUnwritableChannelKeepsTheOldFile(const std::function<ChannelStruct*()>& leafOf,
                                                   const std::string& folder, const std::string& file,
                                                   const std::function<int32_t(const char*)>& save,
                                                   const std::function<int32_t(const char*)>& load) {
  const AltHeld alt;
  for (const UnwritableChannel& c : kUnwritableChannels) {
    SCOPED_TRACE(c.what);
    ChannelStruct* leaf = leafOf();
    ASSERT_NE(leaf, nullptr);
    ChSetInterpType(leaf, ChInterpHermite);
    for (const auto& [frame, v] : {std::pair{1.0f, 0.25f}, {6.0f, 0.75f}}) {
      ChSetValue(leaf, v);
      ChKey(leaf, frame, 1);
    }
    expectRefusedSaveKeepsTheFiles(folder, file, save, load, [&] { c.spoil(leaf); });
    if (::testing::Test::HasFatalFailure()) return;
    leaf = leafOf();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(ChGetSize(leaf), 2) << "the keys saved before are kept";
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(leaf, 6), 0.75f);
  }
}

// Ways to spoil a path holding keys so that no setup reader takes it.
struct UnwritablePath {
  const char* what;
  void (*spoil)(ChPathStruct* path);
};
inline const UnwritablePath kUnwritablePaths[] = {
    {"positions scaled past the float range",
     [](ChPathStruct* path) {
       const float factors[3] = {3e38f, 3e38f, 3e38f};
       ChPathScale(path, factors);
     }},
    {"positions moved past the float range",
     [](ChPathStruct* path) {
       const float offset[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
       ChPathTranslate(path, offset);
       ChPathTranslate(path, offset);
     }},
    {"a key added at no number",
     [](ChPathStruct* path) {
       const float p[3] = {0, std::nanf(""), 0};
       ChPathAddKey(path, 9, p);
     }},
};

// Keys `path` at two frames, saves the setup as "kept" into `file`, spoils the path each way of
// kUnwritablePaths and checks the save is refused, every file in `folder` stays as it was, and
// the load gives back the path's keys saved before.
inline void expectUnwritablePathKeepsTheOldFile(ChPathStruct* path, const std::string& folder,
                                                const std::string& file,
                                                const std::function<int32_t(const char*)>& save,
                                                const std::function<int32_t(const char*)>& load) {
  const AltHeld alt;
  for (const UnwritablePath& c : kUnwritablePaths) {
    SCOPED_TRACE(c.what);
    ChPathClear(path);
    const float a[3] = {10, 20, 30}, b[3] = {-30, 5, 100};
    ChPathAddKey(path, 1, a);
    ChPathAddKey(path, 6, b);
    expectRefusedSaveKeepsTheFiles(folder, file, save, load, [&] { c.spoil(path); });
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(ChPathGetSize(path), 2) << "the keys saved before are kept";
    EXPECT_FLOAT_EQ(ChPathGetLastKey(path)->pos[1], 5.0f);
  }
}
