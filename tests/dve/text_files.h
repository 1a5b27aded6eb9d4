// Whole-file reads and writes for the setup-file tests, and a setup's text without its dates.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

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
