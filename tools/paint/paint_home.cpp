// Writes the paint libraries the program cannot start without into a home directory: the
// round brushes of the brush library (paint/brush/*.brush) and the icons of the eight geometry
// primitives (paint/geometry/*.geomicon), named so that a library scan lists them in the
// order of the geometry strip. The files in the source tree's home/ are its output.
//
//   paint-home HOME
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/library_path.h"
#include "paint/brush_library.h"
#include "platform/bytes/bigendian.h"

namespace {

using Image = std::vector<uint8_t>;  // side x side values, rows bottom to top

// Replaces `path` whole or not at all: a write that fails leaves the previous file as it was.
// A failure is reported with the path and its own error.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // A pipe or device at the name would take the bytes in place of the file, which the
  // program's libraries then never find: only a regular file (or none) is replaced.
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    std::fprintf(stderr, "%s: not a regular file\n", path.c_str());
    return false;
  }
  LibraryReplacement file(path.c_str(), 0644);
  bool ok = file.fd() >= 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = write(file.fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      ok = false;
    } else {
      done += size_t(n);
    }
  }
  if (ok) ok = file.commit();
  if (!ok) std::perror(path.c_str());
  return ok;
}

// The record of a brush made with the brush editor's New: every attribute 100 but the noise,
// sources constant size and rate, pressure from the pen, direction from the stroke; the
// pressure curve rises evenly to full strength.
BrushRecord newBrushRecord() {
  BrushRecord r{};
  for (int i = 0; i < BrushPressurePoints; ++i) r.pressure[i] = int32_t(uint32_t(i * 255 / 100) << 24);
  const int16_t values[BrushAttributes] = {100, 100, 100, 0, 100, 100, 100, 100};
  const int32_t sources[BrushAttributes] = {1, 1, 2, 0, 0, 3, 0, 0};
  for (int i = 0; i < BrushAttributes; ++i) r.value[i] = values[i], r.source[i] = sources[i];
  return r;
}

// A round brush filling its square: hard with a one-pixel soft rim, or soft, falling off
// smoothly from the centre to the rim.
Image roundBrush(int side, bool soft) {
  Image image(size_t(side) * side);
  const double c = (side - 1) / 2.0, r = side / 2.0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const double d = std::hypot(x - c, y - c);
      double v;
      if (soft) {
        const double t = std::max(0.0, 1.0 - (d / r) * (d / r));
        v = t * t;
      } else {
        v = std::clamp(r - d, 0.0, 1.0);
      }
      image[size_t(y) * side + size_t(x)] = uint8_t(std::lround(v * 255));
    }
  return image;
}

std::vector<uint8_t> brushFile(const Image& image, int side) {
  std::vector<uint8_t> bytes(BrushFileHeaderBytes);
  BrushFileHeaderEncode(newBrushRecord(), uint16_t(side), bytes.data());
  bytes.insert(bytes.end(), image.begin(), image.end());
  return bytes;
}

// ---- the geometry icons: white outlines on black, 40 x 40 ----

constexpr int IconSide = 40;

struct Canvas {
  Image px = Image(size_t(IconSide) * IconSide, 0);
  void dot(int x, int y) {
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) {
        const int u = x + dx, v = y + dy;
        if (u >= 0 && v >= 0 && u < IconSide && v < IconSide) px[size_t(v) * IconSide + size_t(u)] = 255;
      }
  }
  void line(double x0, double y0, double x1, double y1) {
    const int n = int(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1;
    for (int i = 0; i <= n; ++i) {
      const double t = double(i) / n;
      dot(int(std::lround(x0 + (x1 - x0) * t)), int(std::lround(y0 + (y1 - y0) * t)));
    }
  }
  void polygon(const std::vector<std::pair<double, double>>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
      const auto& a = p[i];
      const auto& b = p[(i + 1) % p.size()];
      line(a.first, a.second, b.first, b.second);
    }
  }
  void ellipse(double cx, double cy, double rx, double ry, bool filled) {
    for (int y = 0; y < IconSide; ++y)
      for (int x = 0; x < IconSide; ++x) {
        const double e = std::hypot((x - cx) / rx, (y - cy) / ry);
        const double width = 1.6 / std::min(rx, ry);
        if (filled ? e <= 1.0 : std::fabs(e - 1.0) <= width / 2) px[size_t(y) * IconSide + size_t(x)] = 255;
      }
  }
  void block(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) px[size_t(y) * IconSide + size_t(x)] = 255;
  }
};

Image geometryIcon(int primitive) {
  Canvas c;
  switch (primitive) {
    case 0: c.line(6, 6, 33, 33); break;                                      // line
    case 1: c.polygon({{6, 10}, {33, 10}, {33, 29}, {6, 29}}); break;          // rectangle
    case 2: c.ellipse(19.5, 19.5, 14, 14, false); break;                      // circle
    case 3: c.ellipse(19.5, 19.5, 16, 9, false); break;                       // ellipse
    case 4: c.polygon({{5, 7}, {34, 7}, {19.5, 32}}); break;                  // triangle
    case 5: c.polygon({{6, 8}, {22, 5}, {34, 16}, {27, 33}, {10, 28}}); break;  // polygon
    case 6:                                                                   // fill
      c.polygon({{6, 8}, {22, 5}, {34, 16}, {27, 33}, {10, 28}});
      c.ellipse(19, 18, 7, 7, true);
      break;
    default:  // text: a capital T
      c.block(8, 29, 31, 32);
      c.block(18, 6, 21, 30);
      break;
  }
  return c.px;
}

std::vector<uint8_t> geometryIconFile(const Image& image) {
  std::vector<uint8_t> bytes(GeometryIconHeaderBytes, 0);
  be::put16(bytes.data() + 10, uint16_t(IconSide));
  for (uint8_t v : image) bytes.insert(bytes.end(), {v, v, v});
  return bytes;
}

int usage() {
  std::fprintf(stderr, "usage: paint-home HOME\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // HOME must name an existing directory: an empty one would put the libraries under the root.
  if (argc != 2 || !argv[1][0]) return usage();
  struct stat st {};
  const bool found = stat(argv[1], &st) == 0;
  if (!found || !S_ISDIR(st.st_mode)) {
    if (found) errno = ENOTDIR;
    std::perror(argv[1]);
    return usage();
  }
  const std::string home = argv[1], brushes = home + "/paint/brush", geometry = home + "/paint/geometry";
  for (const std::string& dir : {home + "/paint", brushes, geometry})
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) std::perror(dir.c_str());
  bool ok = true;
  for (const char* kind : {"hard", "soft"})
    for (int side : {8, 16, 32, 64, 128}) {
      char name[64];
      std::snprintf(name, sizeof name, "/round_%s_%03d.brush", kind, side);
      ok &= writeFile(brushes + name, brushFile(roundBrush(side, kind[0] == 's'), side));
    }
  const char* const names[8] = {"line", "rectangle", "circle", "ellipse", "triangle", "polygon", "fill", "text"};
  for (int i = 0; i < 8; ++i) {
    const std::string path = geometry + "/" + std::to_string(i) + "_" + names[i] + ".geomicon";
    ok &= writeFile(path, geometryIconFile(geometryIcon(i)));
  }
  return ok ? 0 : 1;
}
