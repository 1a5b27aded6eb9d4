// Reel frame cells: each frame of a desktop clip drawn as a small picture resampled from its
// proxy (or from the frame itself on a partition without proxies) read straight from the
// partition's blocks, with the edit marks, the label, the second text and the position bar.
// The last cell image stays in ProxyBuffer: drawing the same frame again reads nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/clip.h"
#include "model/clip_desktop.h"
#include "platform/irisgl/gl.h"
#include "base/eval.h"
#include "base/home.h"
#include "base/neighbours.h"
#include "shell/graphics.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "frames/frames.h"

namespace {

// FramesKelmariCellSize clamps to these limits, so a cell taken from it is at most 720 by 288
// pixels whatever the scale.
constexpr int16_t CellWidthMax = 720, CellHeightMax = 288;
// Packed colours carry red in the lowest byte, then green, then blue: 0xff is pure red, 0xff0000
// pure blue.
constexpr uint32_t Red = 0xff, Green = 0xff00, Blue = 0xff0000, Black = 0, TintActive = 0xffef,
                   TintIdle = 0xcfdf;

uint32_t colour(int index) { return MenuColors[index].Display; }

// Without a hook the gap is 0, and a gap of 0 turns off both the gap fills and the edit brackets.
int16_t reelGap(int16_t reel) {
  const auto gap = ShellNeighbours.ReelFrameGap;
  return gap ? gap(reel) : 0;
}

bool softEdit() { return NeighbourValue(ShellNeighbours.SoftEditMenuEnabled) != 0; }

uint8_t shape(int16_t button) { return uint8_t(button & 0xff); }

// Both corners are inclusive, which is why callers pass x + w - 1 for a rectangle w pixels wide.
void fill(int x1, int y1, int x2, int y2, uint32_t packed) {
  cpack(packed);
  rectfi(x1, y1, x2, y2);
}

void outline(int x, int y, int w, int h) {
  cpack(colour(4));
  recti(x, y, x + w - 1, y + h - 1);
}

// The gap beside a cell: after it (right, or above on a vertical reel) or before it.
void fillGap(int x, int y, int w, int h, int gap, bool vertical, bool after, uint32_t packed) {
  if (gap <= 0) return;
  if (!vertical) {
    // With x = 100, w = 90 and gap = 4 the strip covers 190 to 193 after the cell, or 96 to 99
    // before it.
    const int x1 = after ? x + w : x - gap;
    fill(x1, y, x1 + gap - 1, y + h - 1, packed);
  } else {
    const int y1 = after ? y + h : y - gap;
    fill(x, y1, x + w - 1, y1 + gap - 1, packed);
  }
}

// Rows of 24-bit pixels are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and so a row
// of 16. The resampler writes with this spacing and the sliver drawing reads with it, so the two
// must agree.
size_t rowBytes(int32_t w, int32_t bits) {
  const size_t bytes = size_t(w) * size_t(bits / 8);
  return bits == 24 ? (bytes + 3) / 4 * 4 : bytes;
}

// The source row for output row r (sy = r x ys in 8.8 fixed point), by the table of sources.
int32_t sourceRow(int32_t r, int32_t sy, int fromProxy, int32_t bits, int field, int32_t height) {
  int32_t row;
  if (fromProxy) {
    // In RGB mode a 32-bit proxy gives its even rows only: sy = 1280 (row 5.0) yields 2 * (1280 /
    // 512) = 4. Otherwise the fraction is simply dropped.
    row = bits == 32 && GraphicsRGB ? 2 * (sy / 512) : sy / 256;
  } else {
    // Field 2 interleaves: even output rows take even source rows, odd output rows odd ones. Field
    // 0 rounds down to an even row (5 becomes 4), field 1 up to an odd one (4 becomes 5), and
    // other values take the nearest row below.
    switch (field == 2 ? (r & 1) : field) {
      case 0: row = 2 * (sy / 512); break;
      case 1: row = (sy / 256) | 1; break;
      default: row = sy / 256; break;
    }
  }
  // An odd line below an odd-height picture would lie past its top.
  return std::min(row, height - 1);
}

int clampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The size the cell image in ProxyBuffer was resampled at: its rows are laid out for that
// width, so only a draw of the same frame at the same size can show it again.
int16_t cachedWidth = 0, cachedHeight = 0;

}  // namespace

// The width alone is corrected for the pixel aspect. Clamping comes before the cast because a
// float outside the int16_t range has no defined conversion. A scale of zero or less gives a size
// of 0, which FramesKelmariDisplay takes as nothing to draw.
void FramesKelmariCellSize(float scale, int16_t* w, int16_t* h) {
  const float a = ProxyAspectEnable ? GraphicsPixelAspectRatio : 1.0f;
  const float fw = float(ProxyWidth) * scale * a, fh = float(ProxyHeight) * scale;
  *w = int16_t(std::clamp(fw, 0.0f, float(CellWidthMax)));
  *h = int16_t(std::clamp(fh, 0.0f, float(CellHeightMax)));
}

int FramesKelmariFieldChoice() {
  int f = int(ProxyType);
  const bool pal = NeighbourVideoStandard() < 1;
  // Only choices 0 and 1 are swapped, and only when the two flags disagree. With standard 0 (pal
  // is 1) and dominance 0, choice 0 becomes 1; with dominance 1 it stays 0. Other values pass
  // unchanged.
  if ((f == 0 || f == 1) && int(pal) != int(NeighbourVideoFieldDominance() != 0)) f ^= 1;
  return f;
}

// Picks one source pixel for each output pixel, without filtering. The source rows are read
// tightly packed, while the output rows follow rowBytes, so `out` must hold h times rowBytes(w,
// bits) bytes. An unsupported depth or an empty size leaves `out` untouched.
void FramesKelmariResample(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t bits,
                           int fromProxy, uint8_t* out, int32_t w, int32_t h) {
  if ((bits != 24 && bits != 32) || w <= 0 || h <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
  const int32_t bpp = bits / 8;
  // Steps in 8.8 fixed point: a source 180 wide drawn 90 wide gives xs = 512, so output column 10
  // reads source column 10 * 512 / 256 = 20.
  const int32_t xs = sourceWidth * 256 / w, ys = sourceHeight * 256 / h;
  const size_t inRow = size_t(sourceWidth) * size_t(bpp), outRow = rowBytes(w, bits);
  const int field = fromProxy ? 0 : FramesKelmariFieldChoice();
  const bool dither = fromProxy && bits == 32 && !GraphicsRGB;
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* in = source + size_t(sourceRow(r, r * ys, fromProxy, bits, field, sourceHeight)) * inRow;
    uint8_t* o = out + size_t(r) * outRow;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t column = std::min(x * xs / 256, sourceWidth - 1);
      const uint8_t* p = in + size_t(column) * size_t(bpp);
      uint8_t* q = o + size_t(x) * size_t(bpp);
      std::memcpy(q, p, size_t(bpp));
      if (!dither) continue;
      // Groups of four along the row: odd rows lift the first and lower the second, even
      // rows the third and the fourth. Alpha (byte 0) stays.
      const int g = x % 4;
      // The two offsets in a group cancel out, so the average level holds except where a byte is
      // clamped. In row 1, columns 0 and 1 get +6 and -6 while columns 2 and 3 are copied as they
      // are.
      int delta = 0;
      if (r & 1) delta = g == 0 ? 6 : g == 1 ? -6 : 0;
      else delta = g == 2 ? 6 : g == 3 ? -6 : 0;
      // The sum is clamped before it is narrowed: 252 + 6 would otherwise wrap round to 2 and
      // leave a dark dot in a bright area.
      if (delta)
        for (int c = 1; c < 4; ++c) q[c] = uint8_t(clampByte(int(q[c]) + delta));
    }
  }
}

// Bits 2 to 4 of `mode` choose the label; the low two bits belong to FramesKelmariSecondText. The
// buffer must hold ClipTimeStampSize bytes. It is emptied first, so an unlisted mode gives an
// empty label unless `compact` asks for the frame number.
char* GetClipTimeStamp(ClipRecord* clip, int32_t index, int32_t mode, char* buffer, int compact) {
  buffer[0] = 0;
  const size_t n = ClipTimeStampSize;
  char source[24] = "", own[24] = "";
  // Leaves the text empty when there is no soft clip or the index is negative; the label is then
  // built around the empty part, as " - 00005" for index 4.
  auto timecode = [&](int kind, char* into) {
    into[0] = 0;
    if (!clip || !clip->SoftClip || index < 0) return;
    FrameCodeModes fcm = FCM_DEFAULT;
    softGetTimecode(clip->SoftClip, kind, long(index), into, &fcm);
  };
  // The index is checked before the entry is read; a missing entry counts as frame 0.
  const int32_t no = clip && clip->Frame && index >= 0 && index < clip->Frames ? clip->Frame[index].No : 0;
  switch (mode & 0x1c) {
    case 4:
      if (compact) std::snprintf(buffer, n, "       %d", int(index + 1));
      else if (Debug) std::snprintf(buffer, n, "%05d - %05d", int(index + 1), int(no));
      else std::snprintf(buffer, n, "%05d", int(index + 1));
      break;
    case 8:
    case 16:
      timecode((mode & 0x1c) == 8 ? 0 : 1, source);
      if (compact) std::snprintf(buffer, n, "%s", source);
      else std::snprintf(buffer, n, "%s - %05d", source, int(index + 1));
      break;
    case 24:
      timecode(0, source);
      timecode(1, own);
      if (compact) std::snprintf(buffer, n, "%s", source);
      else std::snprintf(buffer, n, "%s-%s", source, own);
      break;
    default:
      if (compact) std::snprintf(buffer, n, "       %d", int(index + 1));
      break;
  }
  return buffer;
}

// Builds the name or length from the low two bits of `mode`, then gathers the marks of the frame's
// state in one pair of brackets. Name "A", mode 1, state 0x280, transition index 2 and length 8
// give "A (C D3/8)".
void FramesKelmariSecondText(const ClipRecord* clip, int32_t index, int32_t mode, char* out, size_t size) {
  std::string text;
  // The name may fill its field with no terminating zero, so its length is bounded by the field.
  const std::string name = clip ? std::string(clip->Name, strnlen(clip->Name, sizeof clip->Name)) : "";
  const int frames = clip ? int(clip->Frames) : 0;
  switch (mode & 3) {
    case 1: text = name; break;
    case 2: text = std::to_string(frames); break;
    case 3: text = name.empty() ? std::to_string(frames) : name + " - " + std::to_string(frames); break;
    default: break;
  }
  // Without a valid entry the state is 0, so no mark is added and the transition branch below
  // never follows a null `entry`.
  const ClipFrame* entry = clip && clip->Frame && index >= 0 && index < clip->Frames ? &clip->Frame[index] : nullptr;
  const int32_t state = entry ? entry->State : 0;
  bool open = false;
  auto mark = [&](const char* what) {
    if (!open) text += " (";
    open = true;
    text += what;
  };
  if (state & 0x400) mark(" ][ ");
  if (state & 0x200) mark("C");
  if (state & 0x100) mark("TW");
  if (state & 0x80) {
    text += open ? " " : " (";
    open = true;
    text += "D" + std::to_string(entry->TransitionIndex + 1) + "/" + std::to_string(entry->TransitionLength);
  }
  if (open) text += ")";
  // Must come before the subtraction: size - 1 on an unsigned zero would wrap to a huge count.
  // Longer text is cut and still terminated.
  if (size == 0) return;
  const size_t keep = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), keep);
  out[keep] = 0;
}

void FramesKelmariNumberDisplay(ClipRecord* clip, int32_t index, int16_t reel, int32_t vertical, int16_t x,
                                int16_t y, int16_t w, int16_t h, int32_t role, int32_t slip) {
  if (!clip || !clip->Frame || index < 0 || index >= clip->Frames) return;
  const ClipFrame& entry = clip->Frame[index];
  const int32_t state = entry.State;
  // An active frame keeps its colour even in a locked clip, because the state bit is tested first.
  const uint8_t text = uint8_t(state & 0x1    ? MenuFrameActiveColor
                               : clip->Lock ? MenuFrameLockedColor
                                            : MenuFrameInActiveColor);
  const int gap = reelGap(reel);
  const bool soft = softEdit();
  if (state & 0x40) fillGap(x, y, w, h, gap, vertical != 0, !soft, colour(103));

  // Edit brackets: a bar along one side and two arms along the top and bottom edges.
  if (gap > 0) {
    cpack(colour(106));
    for (int32_t bit : {0x8, 0x10}) {
      if (!(state & bit)) continue;
      // Bit 0x8 marks the far side and bit 0x10 the near one; soft edit swaps them. A frame with
      // both bits gets a bracket on each side.
      const bool far = (bit == 0x8) != soft;
      if (!vertical) {
        // The arm is a quarter of the cell but never shorter than the bar is thick. With x = 100,
        // w = 90 and gap = 4 the arm is 22, so a far bracket has its bar at 186 to 189 and its
        // arms at 168 to 189.
        const int arm = std::max(w / 4, gap);
        const int x1 = far ? x + w - gap : x, ax1 = far ? x + w - arm : x;
        rectfi(x1, y, x1 + gap - 1, y + h - 1);
        rectfi(ax1, y + h - gap, ax1 + arm - 1, y + h - 1);
        rectfi(ax1, y, ax1 + arm - 1, y + gap - 1);
      } else {
        const int arm = std::max(h / 4, gap);
        const int y1 = far ? y + h - gap : y, ay1 = far ? y + h - arm : y;
        rectfi(x, y1, x + w - 1, y1 + gap - 1);
        rectfi(x, ay1, x + gap - 1, ay1 + arm - 1);
        rectfi(x + w - gap, ay1, x + w - 1, ay1 + arm - 1);
      }
    }
  }

  char label[ClipTimeStampSize];
  GetClipTimeStamp(clip, index, NeighbourValue(ShellNeighbours.ClipDisplayMode), label, 0);
  MenuDrawItem(shape(vertical ? MenuVerticalFrameTcodeButton : MenuHorizontalFrameTcodeButton), 0, x, y, w, h,
               label, 0, 0, text, 0x80);
  char second[2 * ClipNameSize + 64];
  FramesKelmariSecondText(clip, index, NeighbourValue(ShellNeighbours.ClipDisplayMode), second, sizeof second);
  MenuDrawItem(shape(vertical ? MenuVerticalNameButton : MenuHorizontalNameButton), 0, x, y, w, h, second, 0, 0,
               uint8_t(MenuFrameInActiveColor), 0x80);
  if (role >= 2) MenuPrintAt(MenuCurrentFont, x, y + 3 * h / 4, "%+d", int(slip));
  if (entry.No == FrameBlack) MenuPrintAt(MenuCurrentFont, x + 10, y + h / 2, "Unrendered Frame");
}

// Draws from the back forwards: gap, picture, outline, position bar, slivers, then the texts, so
// that each later part lies over the earlier ones. The slivers reuse the resampled image left in
// ProxyBuffer.
void FramesKelmariDisplay(ClipRecord* clip, int32_t index, int16_t reel, int32_t vertical, float scale, int16_t x,
                          int16_t y, int32_t role, int32_t slip) {
  if (!clip || !clip->Frame || index < 0 || index >= clip->Frames) return;
  int16_t w = 0, h = 0;
  FramesKelmariCellSize(scale, &w, &h);
  if (w <= 0 || h <= 0) return;
  const ClipFrame& entry = clip->Frame[index];
  const int32_t frame = entry.No;
  const int gap = reelGap(reel);

  // The gap is filled when the previous frame has bit 0x10 and soft edit is on, or when neither
  // holds. The index test keeps the first frame from reading before the array.
  if (index > 0 && ((clip->Frame[index - 1].State & 0x10) != 0) == softEdit())
    fillGap(x, y, w, h, gap, vertical != 0, true, colour(1));

  // Returns before a block address is computed, so a frame number outside the partition never
  // reaches the disk read.
  if (frame < 0 || frame >= FramesTotal) {
    fill(x, y, x + w - 1, y + h - 1, Red);
    outline(x, y, w, h);
    MenuDrawItem(shape(vertical ? MenuVerticalFrameNumberButton : MenuHorizontalFrameNumberButton), 0, x, y, w, h,
                 "Illegal", 0, 0, uint8_t(MenuFrameInActiveColor), 0x80);
    return;
  }

  // These states are drawn as a plain colour without a read, and leave the cached image as it was.
  if (entry.State & 0x1800) {
    fill(x, y, x + w - 1, y + h - 1, entry.State & 0x800 ? colour(1) : colour(4));
  } else if (ProxyBuffer && IP_Buffer) {
    bool shown = true;
    if (frame != CurrentKelmariProxy || w != cachedWidth || h != cachedHeight) {
      const bool proxies = Proxys != 0;
      // Widened to 64 bits so that frame times block size cannot overflow; the read is then given
      // the low 32 bits. A start of 1000 with 50 blocks a picture puts frame 20 at block 2000.
      const int64_t start = proxies ? int64_t(ProxyStartBlock) + int64_t(frame) * ProxyBlockSizeIO
                                    : int64_t(FrameStartBlock) + int64_t(frame) * FrameBlockSizeIO;
      const int r = FramesBlockRead(0, proxies ? ProxyStepSize : FrameStepSize, IP_Buffer, int32_t(uint32_t(start)),
                                    proxies ? ProxyBlockSizeIO : FrameBlockSizeIO);
      if (r == -1) {
        std::printf("ERROR : Proxy Read %d.\n", int(frame));
        // No frame that passed the range check equals -1, so the next draw tries the read again
        // instead of showing an old image.
        CurrentKelmariProxy = -1;
        fill(x, y, x + w - 1, y + h - 1, Red);
        shown = false;
      } else {
        // Without proxies the source is the frame, at its own size (the proxy width of such a
        // partition is the frame's rounded up to 4 pixels).
        FramesKelmariResample(static_cast<const uint8_t*>(IP_Buffer), proxies ? ProxyWidth : FrameWidth,
                              proxies ? ProxyHeight : FrameHeight, PIX_PS, proxies, static_cast<uint8_t*>(ProxyBuffer),
                              w, h);
        CurrentKelmariProxy = frame;
        cachedWidth = w;
        cachedHeight = h;
      }
    }
    if (shown) {
      pixmode(PM_SIZE, PIX_PS);
      lrectwrite(x, y, int16_t(x + w - 1), int16_t(y + h - 1), static_cast<const uint32_t*>(ProxyBuffer));
      // The pixel size is lasting graphics state, so it goes back to 32 bits for whatever draws
      // next.
      pixmode(PM_SIZE, 32);
    }
  }
  outline(x, y, w, h);

  // The position bar: how far along the clip this frame lies.
  const int32_t count = clip->Frames;
  // More than one frame is required because the bar's length divides by count - 1.
  if (count > 1 && ((clip->Display & 0x4) || role != 0)) {
    // With w = 90 and 11 frames, index 5 gives 88 * 5 / 10 = 44 pixels, half the bar.
    const int length = int(float(w - 2) * float(index) / float(count - 1));
    if (!vertical) {
      const uint32_t tints[] = {TintIdle, TintActive, Red, Blue, Green};
      // The role is checked against the table's range before it is used as an index; any role
      // outside 1 to 4 gets the idle tint.
      cpack(role >= 1 && role <= 4 ? tints[role] : TintIdle);
      rectfi(x + 1, y + h - 3, x + 1 + length, y + h - 2);
      if (role != 0 && (entry.State & 0x400)) {
        cpack(Black);
        // Ticks use the same scale as the bar and stop at this frame, so they stay on the drawn
        // part of it.
        for (int32_t j = 0; j <= index; ++j) {
          if (!(clip->Frame[j].State & 0x20)) continue;
          const int at = x + 1 + int(float(w - 2) * float(j) / float(count - 1));
          rectfi(at - 1, y + h - 3, at + 1, y + h - 2);
        }
      }
    } else {
      cpack(role == 0 ? TintIdle : TintActive);
      rectfi(x + 1, y + 1, x + 1 + length, y + 2);
    }
  }

  // The stacked-cards edge of a collapsed clip: slivers of the cell image beside it.
  if (clip->Display & 0x4) {
    // One sliver for each frame behind the first, up to five: a clip of 3 frames shows two, a clip
    // of 1 frame none.
    const int slivers = std::min(count - 1, 5);
    pixmode(PM_SIZE, PIX_PS);
    // The stride counts 32-bit words from one image row to the next. A sliver is narrower than the
    // image, so without it the rows would be read as if packed at the sliver's width. For 24 bits
    // and w = 90 it is 273 / 4 = 68 words, the 272 bytes rowBytes gives.
    pixmode(PM_STRIDE, PIX_PS == 24 ? (3 * w + 3) / 4 : w);
    const size_t row = rowBytes(w, PIX_PS);
    for (int k = 0; k < slivers; ++k) {
      int x1, y1, x2, y2;
      if (!vertical) {
        // Each sliver is 5 pixels wide and lies beyond the last: x - 4 to x for the first, x - 9
        // to x - 5 for the second.
        x1 = x - 5 * k - 4;
        x2 = x - 5 * k;
        y1 = y;
        y2 = y + h - 2 - k;
      } else {
        x1 = x;
        x2 = x + w - 2 - k;
        y1 = y - 5 * k - 4;
        y2 = y - 5 * k;
      }
      // A very small cell can shrink a sliver to nothing, which would give reversed corners.
      if (x2 < x1 || y2 < y1) continue;
      // Sliver k starts k rows into the image. On a horizontal reel it is also k rows shorter, so
      // its last row is always image row h - 2 and the read stays inside the image.
      lrectwrite(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2),
                 reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(ProxyBuffer) + size_t(k) * row));
      setpattern(1);
      fill(x1, y1, x2, y2, colour(1));
      // Back to the solid pattern, or later fills would be drawn patterned too.
      setpattern(0);
      cpack(colour(4));
      recti(x1, y1, x2, y2);
    }
    // Both modes are put back, since a stride left set would skew the next image written at
    // another width.
    pixmode(PM_STRIDE, 0);
    pixmode(PM_SIZE, 32);
  }

  FramesKelmariNumberDisplay(clip, index, reel, vertical, x, y, w, h, role, slip);
}
