// The drawing side of the clip player: its four viewers, the frame on show (plain, or a
// dissolve previewed by blending its two sources through the destination alpha plane, one
// weight on each field), the single-frame redraws, the frame, count and rate fields, the
// time line with its scrub, and the layout and soft-edit switches.
#include <algorithm>
#include <cstdio>

#include "desktop/play.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "base/home.h"
#include "base/neighbours.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "shell/vu.h"

// Draws one clip frame at a time, either from the read-ahead ring or by reading it straight from
// the frame store into IP_Buffer. The ring path waits for a loaded list and draws its current
// slot; the refresh and the scrub read the store instead and restart the read-ahead afterwards, so
// that the ring again starts at the frame field. Both paths decide between a plain draw and a
// dissolve from the PlayMixA and PlayMixB tables. PlayFrameNumeric.Value is the shared position:
// it must be set before a draw, since the dissolve looks up its weights and sources by it.
int32_t PlaySoftEditWasOn = 0, PlaySoftEditFirst = 1;

namespace {

constexpr int16_t SoftReelIndex = 19;
// A swipe that starts below this height while the soft-edit menu is up is cancelled by PlaySwipe.
constexpr int16_t SoftEditAreaTop = 315;
int32_t SavedAudioDisplayEnable = 0;
// Tells a saved setting from none, so that switching soft edit on twice does not save the 0 that
// the first switch wrote.
bool AudioDisplaySaved = false;

// Clamps the frame field into the clip: with 100 frames a value of 100 gives 99 and -1 gives 0.
// With no frame count only the lower bound applies.
int32_t currentFrame() {
  const int32_t n = ViewFrames ? *ViewFrames : 0;
  const int32_t f = PlayFrameNumeric.Value;
  return f < 0 ? 0 : (n > 0 && f >= n) ? n - 1 : f;
}

// The exact comparison holds because the table rebuild writes the literal 1.0f into each plain
// entry.
bool plainFrame(int32_t f) { return !PlayMixA || PlayMixA[f] == 1.0f; }

// A null source leaves IP_Buffer as it was. Each call overwrites that one buffer, so a picture
// must be drawn before the next is read.
void readSource(const ClipFrame* source) {
  if (!source || !IP_Buffer) return;
  if (PlayHires) ReadFrame(source->No, IP_Buffer);
  else ReadProxy(source->No, IP_Buffer);
}

// In the dissolve table a plain frame has the clip's own frame as both sources, so this serves
// plain redraws as well.
const ClipFrame* sourceA(int32_t f) {
  if (PlayDissolveSources) return PlayDissolveSources[f].outgoing;
  return ViewFramePtr ? &ViewFramePtr[f] : nullptr;
}
const ClipFrame* sourceB(int32_t f) {
  if (PlayDissolveSources) return PlayDissolveSources[f].incoming;
  return ViewFramePtr ? &ViewFramePtr[f] : nullptr;
}

void drawFull(const void* buffer) { ViewingRectWriteBuffer(buffer, TileCurrent, PIX_FS); }

// Clips to the picture as the viewer shows it at a zoom of at most 1, panned, within the
// viewer's window, so that the alpha fill lies on the pixels the picture is drawn on. The far
// edge is the window pixel of the picture's last pixel: a reduced picture's partial last
// column is drawn too. A picture outside the window leaves an empty mask.
void maskToShownPicture() {
  int16_t l, b, r, t;
  ViewingImageToWindow(0, 0, &l, &b);
  ViewingImageToWindow(float(ViewingFrameWidth - 1), float(ViewingFrameHeight - 1), &r, &t);
  const int32_t x0 = ViewingFrameBufferX, x1 = ViewingFrameBufferXX;
  const int32_t y0 = ViewingFrameBufferY, y1 = ViewingFrameBufferYY;
  // Each near edge may go one past the window and each far edge one before it, which is how the
  // mask gets empty. With a window of 100 to 499, a picture at 600 to 700 gives left 500 and right
  // 499.
  scrmask(Screencoord(std::clamp<int32_t>(l, x0, x1 + 1)), Screencoord(std::clamp<int32_t>(r, x0 - 1, x1)),
          Screencoord(std::clamp<int32_t>(b, y0, y1 + 1)), Screencoord(std::clamp<int32_t>(t, y0 - 1, y1)));
}

uint32_t alphaOf(float w) {
  const float c = w < 0 ? 0 : w > 1 ? 1 : w;
  return uint32_t(c * 255.0f + 0.5f) << 24;
}

}  // namespace

// Viewers 0 and 1 show proxies and take the shuttle, 2 and 3 show full frames. Within each pair
// PlaySwipe uses the even one while the menus are swiped away and the odd one otherwise.
void PlayOpenViewers() {
  // The viewers live as long as the program; a re-initialisation keeps them.
  if (PlayViewers[0]) return;
  for (int i = 0; i < 4; ++i) {
    Viewer* v = ViewingOpen();
    PlayViewers[i] = v;
    if (i < 2) {
      for (int k = 0; k < 2; ++k) v->ImageWidth[k] = ProxyWidth, v->ImageHeight[k] = ProxyHeight;
    }
    ViewingSetFrameBufferSilent(i % 2);
    ViewingSetDisplayFunction(PlayDisplayFrame);
    ViewingSetPostPanFunction(MenuDisplay);
    ViewingSetPCFunction(i < 2 ? PlayShuttle : nullptr);
    ViewingSetHomeZoom(1);
    ViewingZoomHome();
    v->Outline = 0;
    // The picture stands on the menus' own background, not on the viewers' default white.
    v->BackColor = MenuColors[0].Display;
  }
  PlayCurrentViewer = PlayViewers[0];
  ViewingSetViewer(PlayCurrentViewer);
}

// Picks stipple 2 or 3 for the field that gets the second weight. Dominance 0 gives 3 under
// standard 1 and 2 under the others; dominance 1 gives the reverse.
int16_t PlayDissolvePattern(int32_t standard, int32_t dominance) {
  return int16_t(standard == 1 ? 3 - dominance : dominance + 2);
}

void PlayDrawPlain(const void* buffer) {
  dither(0);
  ViewingGraphicsFrameMask();
  ViewingRectWriteBuffer(buffer, TileCurrent, PlayPixelSize);
  dither(1);
}

// Draws the slot at the ring's read position without moving on. The slot's own frame number, not
// the frame field, decides between plain and dissolve.
void PlayDisplayFrame() {
  if (PlayReadAheadPid.load(std::memory_order_acquire) == -1)
    StartPlayReadAhead(PlayReadAheadDir.load(std::memory_order_acquire));
  PlayFrameList* list = PlayWaitCurrentList();
  const int32_t slot = PlayRingWord(PlayReadSlot);
  const int32_t f = list->FrameNo[slot];
  if (plainFrame(f)) PlayDrawPlain(list->Frame[slot].Buffer);
  else PlayDrawDissolve(list->Frame[slot].Buffer, PlayMixA[f], PlayMixB[f], 2);
}

// Lays the weights into alpha, draws the outgoing picture, then blends the incoming one over it.
// Mode 0 finds the outgoing picture in the buffer and reads the incoming one, mode 1 takes both
// from the ring, and mode 2 reads both from the store and ignores the buffer.
void PlayDrawDissolve(void* buffer, float a, float b, int32_t mode) {
  const int32_t f = currentFrame();
  // Only the alpha plane is writable here, so the clears below lay down weights and leave the
  // colours alone.
  wmpack(0xff000000u);
  // In these modes the tables replace the arguments, which is why the redraws can pass zeros. Mode
  // 1 keeps the caller's weights.
  if ((mode == 0 || mode == 2) && PlayMixA && PlayMixB) a = PlayMixA[f], b = PlayMixB[f];
  if (VuGetZoom() <= 1.0f)
    maskToShownPicture();
  else
    ViewingGraphicsFrameMask();
  cpack(alphaOf(a));
  clear();
  // The first weight already covers the whole area; the second overwrites just the pixels the
  // pattern selects, and equal weights need no second pass.
  if (a != b) {
    setpattern(PlayDissolvePattern(NeighbourVideoStandard(), NeighbourVideoFieldDominance()));
    cpack(alphaOf(b));
    clear();
    setpattern(0);
  }
  // Alpha is now write-protected; otherwise the picture's own alpha bytes would replace the
  // weights before the blend reads them.
  wmpack(0xffffffu);
  if (mode == 2) {
    readSource(sourceA(f));
    drawFull(IP_Buffer);
  } else {
    drawFull(buffer);
  }
  // The result is incoming times alpha plus outgoing times one minus alpha: a weight of 0.25 shows
  // a quarter of the incoming picture.
  blendfunction(BF_DA, BF_MDA);
  if (mode == 1) {
    // The ring holds the incoming picture in the slot after the outgoing one, possibly the first
    // slot of the next list. Stepping may release the old list for refilling, so the outgoing
    // picture has to be drawn already, and the list is looked up only after the step.
    PlayForwardsIncrement();
    PlayFrameList* list = PlayFrameLists[PlayRingWord(PlayReadList)];
    drawFull(list->Frame[PlayRingWord(PlayReadSlot)].Buffer);
  } else {
    readSource(sourceB(f));
    drawFull(IP_Buffer);
  }
  // Back to plain replacement, or later drawing would still blend.
  blendfunction(BF_ONE, BF_ZERO);
}

void RefreshViewer() {
  if (!ViewFramePtr) return;
  const int32_t f = currentFrame();
  readSource(sourceA(f));
  backbuffer(1);
  frontbuffer(0);
  wmpack(0xffffffffu);
  if (plainFrame(f)) PlayDrawPlain(IP_Buffer);
  else PlayDrawDissolve(IP_Buffer, 0, 0, 2);
  StartPlayReadAhead(1);
  swapbuffers();
}

// Maps the bar linearly to 0..max, in 64 bits so that the product cannot overflow. With left 100,
// width 200 and max 49, x 150 gives 12, x 299 gives 48 and x 300 gives 49.
int32_t PlayTimeLineFrame(int32_t x, int32_t left, int32_t width, int32_t max) {
  if (x < left) return 0;
  if (x >= left + width || width <= 0) return max;
  return int32_t(int64_t(max) * (x - left) / width);
}

void PlayTimeLine() {
  KillPlayReadAhead();
  const MenuItemRecord* item = PickItem;
  const int32_t left = item ? item->ScreenX : 0, width = item ? item->Width : 1;
  while (PointerRead()) {
    // A player without a clip has no frame to go to: its tables hold only a spare entry.
    if (PointerDeltaX == 0 || !ViewFramePtr) {
      PointerIdle();
      continue;
    }
    const int32_t f = PlayTimeLineFrame(PointerX, left, width, PlayFrameNumeric.Max);
    if (f == PlayFrameNumeric.Value) continue;
    // Set before drawing, because PlayDrawDissolve takes the frame from this field.
    PlayFrameNumeric.Value = f;
    readSource(sourceA(f));
    backbuffer(1);
    frontbuffer(0);
    wmpack(0xffffffu);
    if (plainFrame(f)) PlayDrawPlain(IP_Buffer);
    else PlayDrawDissolve(IP_Buffer, 0, 0, 0);
    MenuUpdate(&PlayFrameNumeric, 0);
    swapbuffers();
  }
  StartPlayReadAhead(1);
  SoftEditUpdateReel();
  SoftEditUpdateMenus();
}

void PlayDisplayTimeLine() {
  const int32_t left = ButtonCanvasLeft, bottom = ButtonCanvasBottom, top = ButtonCanvasTop;
  const int32_t W = ButtonCanvasRight - left - 3;
  const int32_t max = PlayFrameNumeric.Max;
  // A clip of one frame keeps its cursor at the left end.
  auto x = [&](int32_t i) { return max > 0 ? int32_t(double(i) / double(max) * W) : 0; };
  if (SoftEditMenuEnabled && ViewFramePtr && ViewFrames) {
    int32_t bandStart = -1;
    // Bounded by the clip's length as well as the field's maximum, so the state table is not read
    // past its end.
    const int32_t n = *ViewFrames < max + 1 ? *ViewFrames : max + 1;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t flags = ViewFramePtr[i].State;
      if ((flags & 0x20) && (flags & 0x40)) {
        cpack(MenuColors[34].Display);
        rectfi(left + x(i), bottom, left + x(i) + 1, top);
      } else if (flags & 0x20) {
        // Frames with 0x20 alone work in pairs: the first opens a band and the next closes it one
        // frame earlier. Marks at 10 and 20 draw 10 to 19.
        if (bandStart < 0) {
          bandStart = i;
        } else {
          cpack(0xFF22);
          rectfi(left + x(bandStart), bottom, left + x(i - 1) + 1, top);
          bandStart = -1;
        }
      }
    }
  }
  uint32_t colour;
  if (PlayDroppedFrames == 0) {
    const MenuItemRecord* item = MenuItem;
    const int index = item ? (item->Status == 1 ? item->ActiveColor : item->InActiveColor) : 12;
    colour = MenuColors[index].Display;
  } else {
    // The cursor alternates between green and blue with each further dropped frame.
    colour = (PlayDroppedFrames % 2 == 0) ? 0xFF00u : 0xFF0000u;
  }
  const int32_t cx = left + x(PlayFrameNumeric.Value);
  cpack(colour);
  rectfi(cx, bottom, cx + 4, top);
  if (Debug && PlayFrameLists && PlayFrameLists[0]) {
    const int32_t N = PlayFrameLists[0]->Rings;
    if (N > 1) {
      // Distance from the writing list to the reading list, kept in 0..N-1: with 4 lists, reading
      // 1 and writing 3 gives 2.
      const int32_t d = ((PlayRingWord(PlayReadList) - PlayRingWord(PlayWriteIndex)) % N + N) % N;
      int32_t pos = x(PlayFrameNumeric.Value) - d * W / (N - 1);
      if (pos < 0) pos += W;
      cpack(0xFF);
      rectfi(left + pos, bottom, left + pos + 4, top);
    }
  }
}

void PlayFrameNC(int32_t reason) {
  // Restarting first makes the draw below wait for a ring refilled from the new frame.
  if (reason) StartPlayReadAhead(1);
  frontbuffer(0);
  backbuffer(1);
  GraphicsScreenMask();
  PlayDisplayFrame();
  swapbuffers();
  SoftEditUpdateReel();
  SoftEditUpdateMenus();
}

void DisplayPlayFrame() {
  char text[ClipTimeStampSize];
  text[0] = 0;
  if (ViewClipPtr) GetClipTimeStamp(ViewClipPtr, currentFrame(), ClipDisplayMode, text, 1);
  MenuDrawItemTitle(text);
}

void DisplayPlayFrames() {
  char text[128];
  MenuFormatTitleInt(text, sizeof text, MenuItem, PlayFrameNumeric.Max + 1);
  MenuDrawItemTitle(text);
}

void DisplayPlayFps() {
  char text[128];
  // The field's value is a row of the current swap table, so it must stay within the table's rows.
  const int32_t shown = SwapInterval[PlayFramesPerSecondNumeric.Value].Rate;
  MenuFormatTitleInt(text, sizeof text, MenuItem, shown);
  const NumericRecord* project = ShellNeighbours.FramesPerSecondNumeric;
  if (project && shown != project->Value) MenuDrawItemTitleActive(text);
  else MenuDrawItemTitle(text);
}

void PlayFpsNC(int32_t reason) {
  if (reason != 2 && reason != 3) return;
  int32_t& v = PlayFramesPerSecondNumeric.Value;
  if (v < 0) v = 0;
  if (v >= SwapIntervalRows) v = SwapIntervalRows - 1;
  // Snaps to the rate of the row: at 60 Hz a request of 29 becomes 28.
  v = SwapInterval[v].Rate;
}

void PlaySwipe() {
  if (MenuSwipeX) {
    if (SoftEditMenuEnabled && PointerY < SoftEditAreaTop) {
      MenuSwipeX = 0;
      return;
    }
    SoftEditMenuEnabled = 0;
    ReelBlank(SoftReelIndex);
    Reel[SoftReelIndex].Visible = 0;
    PlayCurrentViewer = PlayViewers[PlayHires ? 2 : 0];
    ViewingSetViewer(PlayCurrentViewer);
    if (SoftEditButtonOn) {
      PlaySoftEditWasOn = 1;
      // Cleared before the call because PlaySoftEditSwitch acts on this flag; PlaySoftEditWasOn
      // lets the swipe back restore it.
      SoftEditButtonOn = 0;
      PlaySoftEditSwitch();
    }
  } else {
    PlayCurrentViewer = PlayViewers[PlayHires ? 3 : 1];
    ViewingSetViewer(PlayCurrentViewer);
    if (PlaySoftEditWasOn) {
      PlaySoftEditWasOn = 0;
      SoftEditButtonOn = 1;
      Reel[SoftReelIndex].Visible = 1;
      PlayReelReDraw = 1;
      ReelReDraw = 1;
      PlaySoftEditSwitch();
    }
  }
}

// Brings the display in line with SoftEditButtonOn, which the caller sets first. The audio display
// is off during soft edit and gets its saved setting back afterwards.
void PlaySoftEditSwitch() {
  if (SoftEditButtonOn) {
    SoftEditLoadReel();
    if (!AudioDisplaySaved) SavedAudioDisplayEnable = AudioDisplayEnable;
    AudioDisplaySaved = true;
    AudioDisplayEnable = 0;
    SoftEditMenuEnabled = 1;
    PlayReelReDraw = 1;
    ReelReDraw = 1;
    // On first use the menus are drawn once with the reel hidden by default, before it is made
    // visible.
    if (PlaySoftEditFirst) {
      ReelSetDefaultVisibility(SoftReelIndex, 0);
      MenuDisplay();
      ReelSetDefaultVisibility(SoftReelIndex, 1);
      PlaySoftEditFirst = 0;
    }
    Reel[SoftReelIndex].Visible = 1;
    SoftEditUpdateReel();
    SoftEditUpdateMenus();
  } else {
    if (AudioDisplaySaved) AudioDisplayEnable = SavedAudioDisplayEnable;
    AudioDisplaySaved = false;
    SoftEditForceProcessMenuOff();
    SoftEditMenuEnabled = 0;
    Reel[SoftReelIndex].Visible = 0;
    ReelBlank(SoftReelIndex);
    MenuDisplay();
  }
}

void PlayDisplayViewer() { ViewingDisplay(); }
