/*
 * Redraws the whole screen as one of a small table of screens: a plain background, the title
 * picture or the reels. DisplayScreen picks the entry and remembers it for later redraws. The
 * result ends up in the back buffer, either drawn there directly or built in the z-buffer as an
 * off-screen picture and copied over; no function here swaps the buffers itself. The title picture
 * is kept decoded between calls.
 */
#include "shell/screen.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "shell/neighbours.h"
#include "base/home.h"
#include "shell/menu.h"
#include "platform/image/sgiimage.h"

// The index is the screen number. Entry 0 has no function because 0 asks DisplayScreen for the
// current screen again; DisplayEntries has to match the number of rows before the null one.
const DisplayEntry DisplayList[] = {
    {"Current", nullptr},
    {"Initial", DisplayInitial},
    {"Blank", DisplayBlank},
    {"Reels", DisplayReels},
    {nullptr, nullptr},
};
int16_t DisplayCurrent = 1;
const char TitleFileName[] = "/bin/res/title";

namespace {

constexpr int32_t DitherOff = 0, DitherOn = 1;
constexpr uint32_t AllColourPlanes = 0xFFFFFF, AllPlanes = 0xFFFFFFFF;
constexpr int DisplayEntries = 4;

uint32_t background() { return MenuColors[0].Display; }

void backBufferOnly() {
  frontbuffer(FALSE);
  backbuffer(TRUE);
  zdraw(FALSE);
}

void zBufferOnly() {
  frontbuffer(FALSE);
  backbuffer(FALSE);
  zdraw(TRUE);
}

// Copies the whole screen from the z-buffer into the back buffer.
void copyZToBack() {
  backBufferOnly();
  readsource(SRC_ZBUFFER);
  rectcopy(0, 0, Screencoord(GraphicsMaxX), Screencoord(GraphicsMaxY), 0, 0);
  // The read source is lasting graphics state, so it is put back for later pixel reads and copies.
  readsource(SRC_AUTO);
}

}  // namespace

// A call with 3 shows the reels, and a following call with 0 redraws them. A number outside the
// table draws nothing.
void DisplayScreen(int16_t n) {
  if (n != 0) DisplayCurrent = n;
  if (DisplayCurrent < 0 || DisplayCurrent >= DisplayEntries) return;
  if (DisplayList[DisplayCurrent].Function) DisplayList[DisplayCurrent].Function();
}

void DisplayBlank() {
  GraphicsScreenMask();
  backBufferOnly();
  wmpack(AllPlanes);
  cpack(background());
  // Dithering would break the background colour into a pattern, so it is off for the clear and on
  // again afterwards.
  if (!GraphicsRGB) dither(DitherOff);
  clear();
  if (!GraphicsRGB) dither(DitherOn);
}

void DisplayInitial() {
  if (GraphicsRGB) {
    backBufferOnly();
    wmpack(AllColourPlanes);
    cpack(background());
    clear();
    DisplayLoadTitleImage();
    return;
  }
  zBufferOnly();
  wmpack(AllColourPlanes);
  cpack(background());
  clear();
  DisplayLoadTitleImage();
  // The z-buffer picture is copied with dithering off, so the copy itself adds no pattern.
  dither(DitherOff);
  copyZToBack();
  dither(DitherOn);
}

void DisplayReels() {
  const auto& reels = ShellNeighbours;
  if (!reels.ReelsVisible || !reels.ReelsVisible()) {
    DisplayBlank();
    return;
  }
  zBufferOnly();
  wmpack(AllColourPlanes);
  // A full redraw starts from a cleared z-buffer. Otherwise only changed reels are drawn over what
  // the z-buffer still holds from the previous call.
  if (NeighbourValue(reels.ReelReDraw)) {
    GraphicsScreenMask();
    cpack(background());
    clear();
    NeighbourCall(reels.ReelDisplayAll);
  } else {
    NeighbourCall(reels.ReelRedrawChanged);
  }
  backBufferOnly();
  GraphicsScreenMask();
  // The copy below writes colour planes only, so the alpha planes have to be cleared beforehand
  // with all planes enabled.
  if (GraphicsAlpha) {
    wmpack(AllPlanes);
    cpack(0);
    clear();
  }
  wmpack(AllColourPlanes);
  copyZToBack();
}

void DisplayLoadTitleImage() {
  // Every redraw of the start screen shows the picture: it is decoded again only when its
  // file, the inverse gamma ramps or its place on the screen changed. Only the part that lands
  // on the screen is kept, so the memory follows the screen and not the sizes the file's
  // header claims. A row that cannot be read ends the picture.
  struct Title {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{}, changed{};
    int16_t ramps[3][256] = {};
    int32_t centerX = 0, centerY = 0, maxX = -1, maxY = -1;
    int32_t x = 0, y = 0;          // lower left corner of the part kept
    uint32_t width = 0, rows = 0;  // its width, and the rows read
    std::vector<uint32_t> pixels;  // frame-buffer memory, rows bottom first
  };
  static Title cached;
  const std::string path = std::string(BaseDirectory) + TitleFileName;
  struct stat st;
  // Without the file nothing is drawn, and the cached picture stays for when it returns unchanged.
  if (stat(path.c_str(), &st) != 0) return;
  const int16_t* ramps[3] = {GraphicsGammaRampInverseR, GraphicsGammaRampInverseG,
                             GraphicsGammaRampInverseB};
  auto same = [](const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  bool current = cached.path == path && cached.device == st.st_dev &&
                 cached.inode == st.st_ino && cached.size == st.st_size &&
                 same(cached.modified, st.st_mtim) && same(cached.changed, st.st_ctim) &&
                 cached.centerX == MenuFrameCenterX && cached.centerY == MenuFrameCenterY &&
                 cached.maxX == GraphicsMaxX && cached.maxY == GraphicsMaxY;
  // The inverse ramps are already applied to the kept pixels, so a gamma change makes them stale
  // even when the file is the same.
  for (int c = 0; c < 3 && current; ++c)
    current = std::equal(ramps[c], ramps[c] + 256, cached.ramps[c]);
  if (!current) {
    // The new key is stored before decoding. A file that cannot be opened therefore leaves zero
    // rows under a valid key, and is not tried again until something in the key changes.
    cached = Title{};
    cached.path = path;
    cached.device = st.st_dev;
    cached.inode = st.st_ino;
    cached.size = st.st_size;
    cached.modified = st.st_mtim;
    cached.changed = st.st_ctim;
    cached.centerX = MenuFrameCenterX;
    cached.centerY = MenuFrameCenterY;
    cached.maxX = GraphicsMaxX;
    cached.maxY = GraphicsMaxY;
    for (int c = 0; c < 3; ++c) std::copy(ramps[c], ramps[c] + 256, cached.ramps[c]);
    SgiImage title;
    if (title.open(path) == SgiStatus::Ok && title.channels() == 3) {
      // The picture is placed by its full size; the columns and rows kept are those between
      // the screen's edges.
      const int64_t width = title.width(), height = title.height();
      const int64_t x = MenuFrameCenterX - int32_t(width / 2);
      const int64_t y = MenuFrameCenterY - int32_t(height / 2);
      // For a picture 1600 wide on a screen with GraphicsMaxX 1279 and centre 640, x is -160, left
      // is 160 and right is 1440: 1280 columns are kept, starting at screen column 0.
      const int64_t left = std::max<int64_t>(0, -x);
      const int64_t right = std::min<int64_t>(width, int64_t(GraphicsMaxX) + 1 - x);
      const int64_t bottom = std::max<int64_t>(0, -y);
      const int64_t top = std::min<int64_t>(height, int64_t(GraphicsMaxY) + 1 - y);
      if (left < right && bottom < top) {
        // The row buffers span the picture's full width because whole rows are read; the cut to
        // the visible columns comes when they are packed.
        std::vector<uint8_t> red(width), green(width), blue(width);
        const size_t kept = size_t(right - left);
        cached.x = int32_t(x + left);
        cached.y = int32_t(y + bottom);
        cached.width = uint32_t(kept);
        cached.pixels.resize(kept * size_t(top - bottom));
        uint8_t* bytes = reinterpret_cast<uint8_t*>(cached.pixels.data());
        for (int64_t r = bottom; r < top; ++r) {
          if (title.readRow(uint32_t(r), 0, red.data()) != SgiStatus::Ok ||
              title.readRow(uint32_t(r), 1, green.data()) != SgiStatus::Ok ||
              title.readRow(uint32_t(r), 2, blue.data()) != SgiStatus::Ok)
            break;
          uint8_t* row = bytes + 4 * kept * size_t(r - bottom);
          for (size_t i = 0; i < kept; ++i) {
            const size_t c = size_t(left) + i;
            px::store32(row + 4 * i, px::pack(uint8_t(GraphicsGammaRampInverseR[red[c]]),
                                              uint8_t(GraphicsGammaRampInverseG[green[c]]),
                                              uint8_t(GraphicsGammaRampInverseB[blue[c]])));
          }
          // Counted only after all three channels of the row are in, so a failed read leaves the
          // rows below it drawable.
          cached.rows = uint32_t(r - bottom + 1);
        }
      }
    }
  }
  if (cached.rows == 0 || cached.width == 0) return;
  // The corners are inclusive, hence the -1. Only the rows read are passed on, though the buffer
  // may have room for more.
  lrectwrite(Screencoord(cached.x), Screencoord(cached.y),
             Screencoord(cached.x + int32_t(cached.width) - 1),
             Screencoord(cached.y + int32_t(cached.rows) - 1), cached.pixels.data());
}
