#include "paint/geometry_mode.h"
#include "paint/brush_library.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/tools.h"
#include "base/home.h"
#include "base/library_path.h"
#include "imgproc/ip_buffer.h"
#include "paint/alloc.h"
#include "paint/brushedit.h"
#include "paint/brushes.h"
#include "paint/display.h"
#include "paint/library_files.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "platform/bytes/bigendian.h"
#include "shell/library.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"

BrushRecord* Brushes = nullptr;
int16_t paintGeometryIconType = 8, PaintPaperSelection = 0;
ScrollButton BrushesButton = {&PaintBrush, PaintBrushPicked, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr};
ScrollButton GeometryButton = {&paintGeometryIconType, PaintGeometryTypePicked, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr};
ScrollButton PapersButton = {&PaintPaperSelection, PaintPaperPicked, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr};
char PaintBrushName[PaintBrushNameSize] = "";

// ---- the file layouts ----

void BrushRecordEncode(const BrushRecord& r, uint8_t out[BrushRecordBytes]) {
  std::memset(out, 0, BrushRecordBytes);
  be::put16(out, uint16_t(r.editor));
  for (int i = 0; i < BrushPressurePoints; ++i) be::put32(out + 4 + 4 * i, uint32_t(r.pressure[i]));
  for (int i = 0; i < BrushAttributes; ++i) be::put16(out + 408 + 2 * i, uint16_t(r.value[i]));
  for (int i = 0; i < BrushAttributes; ++i) be::put32(out + 424 + 4 * i, uint32_t(r.source[i]));
}

BrushRecord BrushRecordDecode(const uint8_t in[BrushRecordBytes]) {
  BrushRecord r{};
  r.editor = int16_t(be::get16(in));
  for (int i = 0; i < BrushPressurePoints; ++i) r.pressure[i] = int32_t(be::get32(in + 4 + 4 * i));
  for (int i = 0; i < BrushAttributes; ++i) r.value[i] = int16_t(be::get16(in + 408 + 2 * i));
  for (int i = 0; i < BrushAttributes; ++i) {
    const int32_t s = int32_t(be::get32(in + 424 + 4 * i));
    r.source[i] = s >= 0 && s < BrushSourceCount ? s : 0;
  }
  return r;
}

void BrushFileHeaderEncode(const BrushRecord& record, uint16_t side, uint8_t out[BrushFileHeaderBytes]) {
  std::memset(out, 0, BrushFileHeaderBytes);
  be::put16(out, BrushFileMagic);
  be::putf32(out + 4, BrushFileVersion);
  be::put16(out + 8, side);
  BrushRecordEncode(record, out + 12);
}

namespace {

// The files a library scan lists, as paths in scan order; none is fatal error `none`. A
// directory the configuration never gave is named by the keyword that gives it.
std::vector<std::string> scan(const char* directory, const char* extension, int none, const char* keyword) {
  if (!directory[0]) ErrorFatal(PaintErrorNoLibraryDirectory, keyword);
  const int16_t count = LibraryScanFiles(directory, extension, nullptr);
  std::vector<std::string> paths;
  for (LibraryEntry* e = LibraryFirstFile(); e && int(paths.size()) < count; e = LibraryNextFile())
    paths.push_back(std::string(ScanDirPath) + "/" + e->Name);
  if (paths.empty()) ErrorFatal(none, directory);
  return paths;
}

// The system error with the path: fatal for the library, an ordinary error for a file the user
// names.
[[noreturn]] void failedFile(const char* path, int fd, bool fatal = true) {
  const int e = errno ? errno : EIO;
  if (fd >= 0) close(fd);
  errno = e;
  if (fatal) ErrorUnixFatal("%s", path);
  ErrorUnix("%s", path);
}

// Reads exactly n bytes; a short read is the system error with the path.
void readAll(int fd, void* to, size_t n, const char* path, bool fatal = true) {
  auto* p = static_cast<uint8_t*>(to);
  while (n) {
    errno = 0;
    const ssize_t got = read(fd, p, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) failedFile(path, fd, fatal);
    p += got, n -= size_t(got);
  }
}

// The bytes left in the file after the header, so that a side read from the file is checked
// before anything that large is allocated.
void expectBytes(int fd, size_t header, size_t body, const char* path, bool fatal = true) {
  struct stat st {};
  if (fstat(fd, &st) != 0) failedFile(path, fd, fatal);
  if (S_ISREG(st.st_mode) && uint64_t(st.st_size) < uint64_t(header) + uint64_t(body)) {
    errno = EIO;
    failedFile(path, fd, fatal);
  }
}

// A FIFO or a device named like a library file is refused (EINVAL) instead of waiting for a
// writer.
int openFile(const char* path, bool fatal = true) {
  const int fd = FdOpenRegular(path);
  if (fd < 0) failedFile(path, -1, fatal);
  return fd;
}

void setEntry(IconRecord& icon, const char* path, uint16_t side) {
  p_free(&icon.name);
  icon.name = p_strdup(path);
  icon.width = icon.height = int16_t(side);
  icon.depth = 8;
  icon.shift = 24;
  icon.flag = 0;
}

void writeAll(int fd, const void* from, size_t n, const char* path) {
  const auto* p = static_cast<const uint8_t*>(from);
  while (n) {
    const ssize_t put = write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      ErrorUnix("%s", path);
    }
    p += put, n -= size_t(put);
  }
}

}  // namespace

// ---- the brush library ----

void PaintBrushLibraryLoad() {
  const std::vector<std::string> paths = scan(BrushDirectory, BrushExtension, PaintErrorNoBrushes, "Brush");
  const size_t n = paths.size();
  Brushes = static_cast<BrushRecord*>(p_calloc(n, sizeof(BrushRecord)));
  auto* entries = static_cast<IconRecord*>(p_calloc(n, sizeof(IconRecord)));
  if (!Brushes || !entries) ErrorFatal(PaintErrorBrushMemory);
  BrushesButton.icons = entries;
  BrushesButton.count = int16_t(n);
  double total = 0;
  for (size_t i = 0; i < n; ++i) {
    entries[i].pixels = nullptr;
    total += PaintBrushFileRead(paths[i].c_str(), int32_t(i));
  }
  if (Debug) std::printf("Paint Brush Icon Memory %.2f MB\n", total / 1048576);
}

int32_t PaintBrushFileRead(const char* path, int32_t index, bool fatal) {
  IconRecord& icon = BrushesButton.icons[index];
  const int fd = openFile(path, fatal);
  uint8_t header[BrushFileHeaderBytes];
  readAll(fd, header, sizeof header, path, fatal);
  const uint16_t side = be::get16(header + 8);
  const size_t bytes = size_t(side) * side;
  expectBytes(fd, BrushFileHeaderBytes, bytes, path, fatal);
  // The whole file is read before the entry changes: a file that fails leaves it as it was.
  auto* pixels = static_cast<uint32_t*>(p_malloc(bytes ? bytes * sizeof(uint32_t) : 1));
  if (!pixels) {
    close(fd);
    ErrorFatal(PaintErrorBrushMemory);
  }
  try {
    readAll(fd, pixels, bytes, path, fatal);
  } catch (...) {
    p_free(&pixels);
    throw;
  }
  close(fd);
  // The bytes widen to pixels in place, from the last: pixel i starts at or past byte i.
  const auto* raw = reinterpret_cast<const uint8_t*>(pixels);
  for (size_t i = bytes; i-- > 0;) pixels[i] = raw[i];
  setEntry(icon, path, side);
  Brushes[index] = BrushRecordDecode(header + 12);
  p_free(&icon.pixels);
  icon.pixels = pixels;
  return int32_t(bytes);
}

void PaintBrushFileWrite(const char* path, int32_t index) {
  const IconRecord& icon = BrushesButton.icons[index];
  LibraryReplacement file(path, 0660);
  const int fd = file.fd();
  if (fd < 0) ErrorUnix("%s", path);
  const uint16_t side = uint16_t(icon.width);
  uint8_t header[BrushFileHeaderBytes];
  BrushFileHeaderEncode(Brushes[index], side, header);
  writeAll(fd, header, sizeof header, path);
  std::vector<uint8_t> image(size_t(side) * side);
  for (size_t i = 0; i < image.size(); ++i) image[i] = icon.pixels ? uint8_t(icon.pixels[i]) : 0;
  writeAll(fd, image.data(), image.size(), path);
  if (!file.commit()) ErrorUnix("%s", path);
}

// ---- the geometry icons ----

void PaintGeometryIconLoad() {
  const std::vector<std::string> paths =
      scan(GeometryDirectory, GeometryIconExtension, PaintErrorNoGeometryIcons, "Geometry");
  const size_t n = paths.size();
  auto* entries = static_cast<IconRecord*>(p_calloc(n, sizeof(IconRecord)));
  if (!entries) ErrorFatal(PaintErrorGeometryIconMemory);
  GeometryButton.icons = entries;
  GeometryButton.count = int16_t(n);
  double total = 0;
  std::vector<uint8_t> own;
  for (size_t i = 0; i < n; ++i) {
    const char* path = paths[i].c_str();
    const int fd = openFile(path);
    uint8_t header[GeometryIconHeaderBytes];
    readAll(fd, header, sizeof header, path);
    const uint16_t side = be::get16(header + 10);
    const size_t pixels = size_t(side) * side, bytes = pixels * 3;
    expectBytes(fd, GeometryIconHeaderBytes, bytes, path);
    setEntry(entries[i], path, side);
    entries[i].pixels = static_cast<uint32_t*>(p_malloc(pixels ? pixels * sizeof(uint32_t) : 1));
    if (!entries[i].pixels) {
      close(fd);
      ErrorFatal(PaintErrorGeometryImageMemory);
    }
    // The 3-byte pixels pass through IP_Buffer when they fit it, else through their own block.
    uint8_t* through = static_cast<uint8_t*>(IP_Buffer);
    if (!through || bytes > size_t(uint32_t(FrameBufferSize))) {
      own.resize(bytes);
      through = own.data();
    }
    readAll(fd, through, bytes, path);
    close(fd);
    for (size_t p = 0; p < pixels; ++p) entries[i].pixels[p] = through[3 * p];
    total += double(pixels);
  }
  if (Debug) std::printf("Paint Geometry Icon Memory %.2f MB\n", total / 1048576);
}

int32_t PaintGeometryPrimitiveForIcon(int32_t icon) {
  static constexpr int32_t Primitive[8] = {8, 0, 1, 2, 4, 5, 3, 7};
  return icon >= 0 && icon < 8 ? Primitive[icon] : -1;
}

// ---- the strips in the menus ----

void PaintBrushPicked() {
  PaintSelectBrush();
  MenuDisplay();
}

void PaintGeometryTypePicked() {
  const int32_t primitive = PaintGeometryPrimitiveForIcon(paintGeometryIconType);
  if (primitive >= 0) {
    paintGeometryType = primitive;
    if (primitive == 8) paintGeometryDrawType = paintLineGeometryDrawType + 1;
    p_initGeometryType();
  }
  MenuDisplay();
}

void PaintBrushes() {
  const int16_t before = PaintBrush;
  if (!MenuPickScrollButton(&BrushesButton)) return;
  if (PaintBrush != before || PaintMenu != 0) return;
  // Picking the selected brush again swaps the palette for the brush editor and back; the
  // editor has a page of its own over the paint page.
  if (BrushMenu == 1) {
    PaintWindowCloseBrushEdit();
    BrushMenu = 0;
    PushMenu(-1);
  } else {
    PaintWindowClosePalette();
    BrushMenu = 1;
    PushMenuByName(BrushEditPage);
  }
  BrushEditInit();
  MenuDisplay();
}

void PaintBrushesDisplay() { MenuDisplayScrollButton(&BrushesButton); }

void PaintBrushesScroll() {
  MenuScrollScrollButton(&BrushesButton);
  SetupBackBuffer();
}

void PaintGeometryTypes() { MenuPickScrollButton(&GeometryButton); }

void PaintGeometryTypesDisplay() { MenuDisplayScrollButton(&GeometryButton); }

void PaintGeometryTypesScroll() {
  MenuScrollScrollButton(&GeometryButton);
  SetupBackBuffer();
}
