// The keyer's current frame and frame count, what a frame change moves (the channels, the mask
// and the inputs), and the time-line rows: slider, first and last, steps, play both ways and
// the jumps to the previous and next key.
#include <algorithm>

#include "channels/chEdit.h"
#include "channels/channel.h"
#include "colour/colour.h"
#include "effects/filter.h"
#include "keyer/keyPipeline.h"
#include "platform/irisgl/gl.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"

namespace {
int32_t& Frame() { return KeyRows.frame.Value; }
int32_t Frames() { return std::max(1, KeyRows.frames.Value); }

void Jump() {
  KeySetFrame(float(Frame()), 0);
  KeyLoadInputs();
  MenuUpdate(&KeyRows.frame, 0);
}

// One frame of a slider drag or of playing.
void Show() {
  KeySetFrame(float(Frame()), 0);
  KeyLoadInputs();
  KeyRefreshFields();
  ViewingDraw(1);
}

// Ends a slider drag or play: the next drawing counts the histogram the workers skipped.
void StopPlaying() {
  KeyPlaying = 0;
  KeyDirty.matteStale = 1;
}

// A play or slider drag from start to end: it ends however the loop is left, a read that
// fails on the way too, so the histogram is counted again afterwards.
class Playing {
 public:
  Playing() { KeyPlaying = 1; }
  ~Playing() { StopPlaying(); }
  Playing(const Playing&) = delete;
  Playing& operator=(const Playing&) = delete;
};

// Steps towards the end of the clip (step 1, while below the count) or its start (step -1,
// while at 2 or more) until the pen is pressed.
void Play(int32_t step) {
  const Playing playing;
  while (step > 0 ? Frame() < Frames() : Frame() >= 2) {
    Frame() += step;
    Show();
    if (PointerRead()) break;
  }
}

void ToKey(bool next) {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  ChannelStruct* channel = k->setMenu == 1 && k->matteMenu == 3 ? k->channels.maskShapes
                                                                 : CeGetCurrentChannel(k->editor);
  if (!channel) return;
  float key = 0;
  const int32_t found = next ? ChNextKey(channel, float(Frame()), &key) : ChPreviousKey(channel, float(Frame()), &key);
  if (!found) return;
  // A previous key before frame 1 or a next key past the count goes to the count; any other
  // is truncated, and one just after the current frame is passed.
  int32_t f = Frames();
  if ((next ? key <= float(Frames()) : key >= 1.0f) && !ChStepToKey(channel, Frame(), next, 1, Frames(), &f))
    f = Frame();
  Frame() = f;
  Jump();
}
}  // namespace

void KeySetFrame(float frame, int32_t force) {
  KeyStruct* k = KeyCurrent;
  if (!k) return;
  CeSetCurrentFrame(k->editor, frame);
  if (!k->updateMode && !force) return;
  ChUpdateMotion(CeGetTopLevelChannel(k->editor), frame);
  KeyMaskShapeAtFrame();
  KeyFrameChanged();
}

void KeyFrameRow(int32_t code) {
  if (code != 0 && code != 1) {
    KeySetFrame(float(Frame()), 0);
    KeyLoadInputs();
  }
  MenuUpdate(reinterpret_cast<const void*>(&KeyChEditDisplay), 0);
}

void KeyFramesRow(int32_t code) {
  if (code != 0 && code != 1) {
    KeyRows.frame.Max = Frames();
    if (Frame() > Frames()) {
      Frame() = Frames();
      KeySetFrame(float(Frame()), 0);
      KeyLoadInputs();
    }
  }
  MenuUpdate(reinterpret_cast<const void*>(&KeyChEditDisplay), 0);
}

int32_t KeyTimeLineMarker(int32_t left, int32_t right, int32_t frame, int32_t count) {
  // From the canvas's left edge at the first frame to right - 3 at the last: the colour
  // module's marker over a width of right - left.
  return ColourTimeLineMarker(left, right - left, frame, count);
}

void KeyTimeLineDisplay() {
  const int32_t x = KeyTimeLineMarker(ButtonCanvasLeft, ButtonCanvasRight, Frame(), KeyRows.frames.Value);
  uint8_t colour = 0;
  if (MenuItem) colour = MenuItem->Status == 1 ? MenuItem->ActiveColor : MenuItem->InActiveColor;
  cpack(MenuColors[colour].Display);
  rectfi(x, ButtonCanvasBottom, x + 4, ButtonCanvasTop);
}

void KeyTimeLine() {
  const int32_t left = PickItem ? PickItem->ScreenX : 0, width = PickItem ? PickItem->Width : 1;
  const Playing playing;
  int16_t x = PointerX;
  while (PointerRead()) {
    if (PointerX == x) continue;
    x = PointerX;
    Frame() = FilterTimeLineFrame(x, left, width, Frames());
    Show();
    KeyLassoDraw();
  }
}

void KeyFirst() {
  Frame() = 1;
  Jump();
}

void KeyLast() {
  Frame() = Frames();
  Jump();
}

void KeyStepBackward() {
  Frame() = Frame() < 2 ? Frames() : Frame() - 1;
  Jump();
}

void KeyStepForward() {
  Frame() = Frame() >= Frames() ? 1 : Frame() + 1;
  Jump();
}

void KeyBackward() {
  PointerWaitOff();
  if (Frame() < 2) Frame() = Frames();
  Play(-1);
}

void KeyForward() {
  PointerWaitOff();
  if (Frame() >= Frames()) Frame() = 1;
  Play(1);
}

void KeyPreviousKey() { ToKey(false); }
void KeyNextKey() { ToKey(true); }
