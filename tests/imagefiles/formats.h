// Helpers shared by the format tests: planes with a picture painted in, files as bytes,
// and an independent reader's pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "imagefiles/im.h"

namespace formats {

inline std::string tmp(const std::string& name) { return std::string(ZELKO_TEST_TMP) + "/" + name; }

struct Planes {
  std::vector<uint8_t> data, alpha;
  IM_Image image;
  Planes(int w, int h, int channels, int compression = 0)
      : data(size_t(w * h * 3)), alpha(size_t(w * h * 3)) {
    image = {data.data(), alpha.data(), int16_t(w), int16_t(h), int16_t(channels), compression};
  }
  uint8_t& at(int x, int y, int byte) { return data[size_t(3 * (y * image.width + x) + byte)]; }
  uint8_t& a(int x, int y) { return alpha[size_t(3 * (y * image.width + x) + 2)]; }
  // Red, green, blue, alpha of a pixel as the layout sees them.
  uint8_t red(int x, int y) { return at(x, y, 2); }
};

// Runs of equal pixels beside noise, so every packet kind of an encoder occurs.
inline void paint(Planes& p, unsigned seed = 7) {
  std::mt19937 rng(seed);
  for (int y = 0; y < p.image.height; ++y)
    for (int x = 0; x < p.image.width; ++x) {
      bool run = (x / 9 + y) % 2 == 0;
      for (int b = 0; b < 3; ++b) p.at(x, y, b) = run ? uint8_t(40 * b + y) : uint8_t(rng());
      p.a(x, y) = run ? uint8_t(200) : uint8_t(x * 3 + y);
    }
}

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}
inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool have(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The pixels an independent tool reads from `path`: rows top first, `channels` values a
// pixel, from ImageMagick ("convert") or OpenImageIO ("oiiotool").
inline std::vector<int> magickPixels(const std::string& path, int channels) {
  const char* map = channels == 1 ? "gray" : channels == 3 ? "rgb" : "rgba";
  std::string raw = path + ".raw";
  std::remove(raw.c_str());
  if (std::system(("convert '" + path + "' -auto-orient -depth 8 " + map + ":'" + raw + "'").c_str()) != 0)
    return {};
  auto bytes = readFile(raw);
  return {bytes.begin(), bytes.end()};
}

inline std::vector<int> oiioPixels(const std::string& path) {
  std::istringstream in(run("timeout 60 oiiotool --iconfig oiio:UnassociatedAlpha 1 --dumpdata '" + path + "' 2>/dev/null"));
  std::vector<int> values;
  std::string line;
  while (std::getline(in, line)) {
    auto colon = line.find("):");
    if (line.find("Pixel (") == std::string::npos || colon == std::string::npos) continue;
    std::istringstream v(line.substr(colon + 2));
    std::string word;
    while (v >> word && word[0] != '(') values.push_back(std::atoi(word.c_str()));
  }
  return values;
}

// A 256-entry table per channel; `f(c, i)` gives entry i of channel c.
struct Lut {
  std::vector<int16_t> t[4];
  int16_t* tables[4];
  IMLut lut;
  template <typename F>
  Lut(int channels, int length, F f) {
    for (int c = 0; c < 4; ++c) {
      t[c].resize(size_t(length));
      for (int i = 0; i < length; ++i) t[c][size_t(i)] = int16_t(f(c, i));
      tables[c] = t[c].data();
    }
    lut = {channels, length, tables};
  }
};

// Random damage to a good file: a few bytes changed (mostly in the first `headerBytes`), or
// the file cut short. Every read of the result must give a code.
inline std::vector<uint8_t> damage(const std::vector<uint8_t>& good, std::mt19937& rng,
                                   size_t headerBytes, int round) {
  auto f = good;
  int hits = 1 + int(rng() % 6);
  for (int k = 0; k < hits; ++k) {
    size_t at = rng() % (round % 2 && headerBytes < f.size() ? headerBytes : f.size());
    f[at] = uint8_t(rng());
  }
  if (round % 7 == 0) f.resize(rng() % f.size());
  return f;
}

}  // namespace formats
