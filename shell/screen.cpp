#include "shell/screen.h"

#include <string>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/base/eval.h"
#include "shell/graphics.h"
#include "shell/neighbours.h"
#include "shell/base/home.h"
#include "shell/menu.h"
#include "shell/sgiimage.h"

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
  readsource(SRC_AUTO);
}

}  // namespace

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
  if (GraphicsAlpha) {
    wmpack(AllPlanes);
    cpack(0);
    clear();
  }
  wmpack(AllColourPlanes);
  copyZToBack();
}

void DisplayLoadTitleImage() {
  SgiImage title;
  if (title.open(std::string(BaseDirectory) + TitleFileName) != SgiStatus::Ok) return;
  if (title.channels() != 3) return;
  size_t width = title.width();
  std::vector<uint8_t> red(width), green(width), blue(width);
  std::vector<uint32_t> row(width);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(row.data());
  Screencoord x = Screencoord(MenuFrameCenterX - int32_t(width) / 2);
  Screencoord y = Screencoord(MenuFrameCenterY - int32_t(title.height()) / 2);
  for (uint32_t r = 0; r < title.height(); ++r) {
    if (title.readRow(r, 0, red.data()) != SgiStatus::Ok ||
        title.readRow(r, 1, green.data()) != SgiStatus::Ok ||
        title.readRow(r, 2, blue.data()) != SgiStatus::Ok)
      return;
    for (size_t i = 0; i < width; ++i)
      px::store32(bytes + 4 * i, px::pack(uint8_t(GraphicsGammaRampInverseR[red[i]]),
                                        uint8_t(GraphicsGammaRampInverseG[green[i]]),
                                        uint8_t(GraphicsGammaRampInverseB[blue[i]])));
    Screencoord top = Screencoord(y + int32_t(r));
    lrectwrite(x, top, Screencoord(x + int32_t(width) - 1), top, row.data());
  }
}
