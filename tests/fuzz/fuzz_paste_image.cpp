// Paste pictures (cut-outs and the pictures beside geometry files) read by path into a new
// paste and by descriptor into a member of a sequence, over a list holding one paste. A
// refused file leaves the list and the current paste as they were (a channel count other
// than 3 or 4 keeps the paste made for it, empty); a paste read is cut to the frame, and
// written out it reads back the same.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "base/error.h"
#include "paint/paste.h"
#include "paint/paste_image.h"
#include "platform/image/image.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace {

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  FrameWidth = 64, FrameHeight = 48, FrameDepth = 4;
  i_seterror([](const char*) {});
}

std::string names() {
  std::string s;
  for (const PaintPaste* p = paintPasteList; p; p = p->next) {
    s += p->name ? p->name : "?";
    for (const PaintPaste* m = p->members; m; m = m->next) s += std::string(" [") + (m->name ? m->name : "?") + "]";
    s += ";";
  }
  return s;
}

bool samePixels(const PaintPaste* a, const PaintPaste* b) {
  return a->width == b->width && a->height == b->height && a->depth == b->depth && a->origin_x == b->origin_x &&
         a->origin_y == b->origin_y &&
         std::memcmp(a->data, b->data, size_t(a->width) * size_t(a->height) * size_t(a->depth)) == 0;
}

// Reads the file into a new paste `name`; false when it was refused.
bool readInto(const char* name, const std::string& path, PaintPaste* sequence) {
  const std::string before = names();
  PaintPaste* const current = paintCurrentPaste;
  try {
    if (sequence) {
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) FuzzFail("the scratch file does not open");
      struct Closer {
        int fd;
        ~Closer() { close(fd); }
      } closer{fd};
      return p_readPasteImageFrom(name, fd, path.c_str(), sequence, 1) == 1;
    }
    return p_readPasteImage(name, path.c_str(), nullptr, 0) == 1;
  } catch (const ErrorUnwind& e) {
    if (e.number == PaintErrorPasteChannels) return false;
    if (names() != before) FuzzFail("a refused file changed the paste list");
    if (paintCurrentPaste != current) FuzzFail("a refused file changed the current paste");
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  p_deleteAllPaste();
  paintCurrentPaste = p_addPaste(0, 0, 2, 2, 4, PaintPasteSingle, "kept");
  const std::string path = FuzzFile(data, size, "fuzz.sgi");
  uint32_t w = 0, h = 0;
  if (IMAGE* image = iopen(path.c_str(), "r")) {
    w = image->xsize, h = image->ysize;
    iclose(image);
  }
  if (readInto("fuzz", path, nullptr)) {
    PaintPaste* paste = p_getPasteByName("fuzz");
    if (!paste || paintCurrentPaste != paste) FuzzFail("a paste read is not the current paste");
    if (uint32_t(paste->width) != std::min<uint32_t>(w, uint32_t(FrameWidth)) ||
        uint32_t(paste->height) != std::min<uint32_t>(h, uint32_t(FrameHeight)))
      FuzzFail("a paste read is not the file cut to the frame");
    const std::string written = FuzzFile(nullptr, 0, "written.sgi");
    try {
      p_writePasteImage(paste, written.c_str());
      if (p_readPasteImage("again", written.c_str(), nullptr, 0) != 1) FuzzFail("a written paste does not read");
    } catch (const ErrorUnwind&) {
      FuzzFail("a paste that was read does not write and read back");
    }
    const PaintPaste* again = p_getPasteByName("again");
    if (!again || !samePixels(paste, again)) FuzzFail("a written paste reads back otherwise");
  }
  PaintPaste* sequence = p_addPaste(0, 0, 0, 0, 4, PaintPasteSequence, "seq");
  if (readInto("seq", path, sequence)) {
    const PaintPaste* member = p_getPasteBySequenceName("seq", 1);
    if (!member || paintCurrentPaste != sequence) FuzzFail("a member read is not in its sequence");
  }
  p_deleteAllPaste();
  paintCurrentPaste = nullptr;
  return 0;
}
