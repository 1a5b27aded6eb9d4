// Whole-file reads and writes for the setup-file tests, a setup's text without its dates, a
// folder's names, and the channels a setup cannot hold.
#pragma once

#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>

#include "channels/channel.h"

inline const std::string kDveData = std::string(ZELKO_SOURCE_DIR) + "/tests/dve/data/";

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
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

// The names in a folder.
inline std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Ways to put by hand, into a hermite leaf holding two keys, a number no setup reader takes.
struct UnwritableChannel {
  const char* what;
  void (*spoil)(ChannelStruct* leaf);
};
inline const UnwritableChannel kUnwritableChannels[] = {
    {"a key value that is no number",
     [](ChannelStruct* leaf) { ChGetKeyFromIndex(leaf, 1)->value = std::numeric_limits<float>::quiet_NaN(); }},
    {"a key frame at infinity",
     [](ChannelStruct* leaf) { ChGetKeyFromIndex(leaf, 1)->frame = std::numeric_limits<float>::infinity(); }},
    {"a slope at infinity",
     [](ChannelStruct* leaf) { ChGetKeyFromIndex(leaf, 0)->rightSlope = -std::numeric_limits<float>::infinity(); }},
    {"a current value that is no number",
     [](ChannelStruct* leaf) { leaf->value = std::numeric_limits<float>::quiet_NaN(); }},
};
