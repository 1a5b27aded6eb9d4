// The current layer's crop rectangle over the Action viewer: its corner handles picked under
// the pointer, and nothing to pick without a crop.
#include "action/layerImage.h"
#include "action_fixture.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "shell/viewer.h"

namespace {

class LayerCrop : public ActionFixture {
 protected:
  static void pointAt(int16_t x, int16_t y) {
    irisgl::detail::pushEvent(MOUSEX, x);
    irisgl::detail::pushEvent(MOUSEY, y);
  }
};

TEST_F(LayerCrop, TheCornerUnderThePointerIsPicked) {
  // The viewer shows the middle of the frame at the middle of the window, whatever size its
  // layout gives the frame.
  const int16_t centre[2] = {MenuFrameCenterX, MenuFrameCenterY};
  ViewingSetViewer(ActionCurrentViewer());
  int16_t mx = 0, my = 0;
  ViewingImageToWindow(32, 24, &mx, &my);
  MenuFrameCenterX = int16_t(MenuFrameCenterX + 320 - mx), MenuFrameCenterY = int16_t(MenuFrameCenterY + 240 - my);
  ViewingSetViewer(ActionCurrentViewer());
  ActionLayerRecord(0, NewClip(5), NewClip(5));
  ActionLayerSetCurrent(0, nullptr, nullptr, nullptr);
  ActionLayer* layer = ActionLayerGetCurrentPointer();
  ASSERT_NE(layer, nullptr);
  layer->CropMode = 1;
  const float margins[4] = {10, 20, 5, 8};  // left, right, bottom, top of 64 x 48
  for (int k = 0; k < 4; ++k) ActionLayerSetAttribute(0, ActionLayerCropLeft + k, margins[k], 0, 1.0f);

  const float image[4][2] = {{10, 5}, {44, 5}, {10, 40}, {44, 40}};
  for (int32_t corner = 0; corner < 4; ++corner) {
    int16_t x = 0, y = 0;
    ViewingImageToWindow(image[corner][0], image[corner][1], &x, &y);
    pointAt(x, y);
    EXPECT_EQ(ActionLayerCropPick(), corner) << x << "," << y;
  }
  int16_t x = 0, y = 0;
  ViewingImageToWindow(27, 22, &x, &y);
  pointAt(x, y);
  EXPECT_EQ(ActionLayerCropPick(), -1) << "inside the rectangle";

  ViewingImageToWindow(10, 5, &x, &y);
  pointAt(x, y);
  layer->CropMode = 0;
  EXPECT_EQ(ActionLayerCropPick(), -1) << "no crop, no handles";
  ActionLayerResetCrop(0);
  MenuFrameCenterX = centre[0], MenuFrameCenterY = centre[1];
  ViewingSetViewer(ActionCurrentViewer());
}

}  // namespace
