/*
 * Moves pictures between the frame store of a video board, four bytes a pixel, and the program's
 * own frames, three bytes a pixel. Opening connects to the board's provider and turns its
 * resolution code into a picture size and centred windows, which the conversions and comparisons
 * rely on, so it has to succeed before a transfer. A read fetches the board's picture into a
 * temporary buffer and converts it; a write converts first and then hands the picture over.
 * Failures travel upwards as status codes, and the messages about them appear only while debugging
 * is on. With the verify flag set, a write is followed by a read back and a chain of comparisons.
 */
#include "ddr/oscon.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/oscon/oscon_client.h"
#include "zevezazave/frameGeometry.h"

// OsconError walks this list until the null name, so that row must stay last. The array size
// counts it too and has to grow with a new row.
const OsconErrorRow OsconErrorList[14] = {
    {OSCON_S_FRAME_READ_MALLOC, "OSCON_S_FRAME_READ_MALLOC"},
    {OSCON_S_RESOLUTION_STATE, "OSCON_S_RESOLUTION_STATE"},
    {OSCON_S_FRAME_WRITE_MALLOC, "OSCON_S_FRAME_WRITE_MALLOC"},
    {OSCON_S_TEST_MALLOC, "OSCON_S_TEST_MALLOC"},
    {OSCON_S_SGI_MALLOC, "OSCON_S_SGI_MALLOC"},
    {OSCON_S_SGI_READ, "OSCON_S_SGI_READ"},
    {OSCON_S_IMAGE_MAGIC, "OSCON_S_IMAGE_MAGIC"},
    {OSCON_S_IMAGE_Z_NOT_3, "OSCON_S_IMAGE_Z_NOT_3"},
    {OSCON_S_IMAGE_MALLOC, "OSCON_S_IMAGE_MALLOC"},
    {OSCON_S_IMAGE_OPEN, "OSCON_S_IMAGE_OPEN"},
    {OSCON_S_IMAGE_READ, "OSCON_S_IMAGE_READ"},
    {OSCON_S_OPEN_ERROR, "OSCON_S_OPEN_ERROR"},
    {OSCON_S_IMAGE_WRITE, "OSCON_S_IMAGE_WRITE"},
    {0, nullptr}};

// Switches both the trace lines on stdout and the reports of OsconError on stderr.
int32_t OsconDebug = 0;
int32_t OsconDebugWriteVerify = 0;

namespace {

constexpr int32_t ResolutionValue = 2;
// Both tables are indexed by the board's resolution code: code 0 is 640 x 480, code 3 is 720 x
// 576. OsconGetResolution checks the range before it uses them.
const int32_t Widths[4] = {640, 720, 768, 720}, Heights[4] = {480, 480, 576, 576};

// Declared apart from its body to carry the format attribute, which lets the compiler check the
// arguments against the format.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace(const char* format, ...) {
  if (!OsconDebug) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stdout, format, ap);
  va_end(ap);
}

// The pixel counts of the buffers being compared, for the neighbourhood dumps.
int32_t PicturePixels = 0, FramePixels = 0;

// A frame of the store as the board's transfers fill it, three bytes a pixel, and no smaller
// than the store's own frames, which the transfers clear whole.
size_t systemFrameBytes() {
  // OsconImageToSgi clears FrameByteSize bytes but writes pixels by FrameWidth and FrameHeight, so
  // a buffer for it must hold the larger of the two. A negative FrameByteSize counts as zero,
  // since as a size_t it would become huge.
  return std::max(size_t(FrameWidth) * size_t(FrameHeight) * 3, size_t(std::max(FrameByteSize, 0)));
}

}  // namespace

// Only reports: the result is 0 whatever the status, so callers return their own status
// afterwards.
int32_t OsconError(OsconStruct*, int32_t status, const char* format, ...) {
  if (!OsconDebug) return 0;
  // Saved first, because the prints below may change errno themselves.
  const int saved = errno;
  std::fprintf(stderr, "OsconError: status(%d) [", status);
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
  std::fprintf(stderr, "]\n");
  for (const OsconErrorRow* row = OsconErrorList; row->name; ++row)
    if (row->code == status) std::fprintf(stderr, "description: %s\n", row->name);
  if (saved != 0) std::fprintf(stderr, "errno (%d) [%s]\n", saved, std::strerror(saved));
  return 0;
}

// Centres the smaller extent in the larger one along one axis. Both ranges come out equally long,
// with the maximum exclusive. System 720 and board 640 give 40 to 680 in the frame and 0 to 640 on
// the board; system 486 and board 576 give 0 to 486 in the frame and 45 to 531 on the board.
void OsconSgiToOsconCoord(int32_t system, int32_t board, int32_t* sMin, int32_t* sMax, int32_t* oMin,
                          int32_t* oMax) {
  const int32_t d = system - board;
  const int32_t h = (d < 0 ? -d : d) / 2;
  if (d < 0) {
    *sMin = 0;
    *sMax = system;
    *oMin = h;
    *oMax = h + system;
  } else if (d == 0) {
    *sMin = *oMin = 0;
    *sMax = *oMax = system;
  } else {
    *oMin = 0;
    *oMax = board;
    *sMin = h;
    *sMax = h + board;
  }
  trace("OsconSgiToOsconCoord: s_xy(%d) s_min(%d) s_max(%d)\n", system, *sMin, *sMax);
}

int32_t OsconGetResolution(OsconStruct* o) {
  o->resolution = int32_t(SPROCKET_long(o->handle, 0, ResolutionValue, 0));
  const int32_t code = o->resolution;
  // A code outside the tables returns before the geometry is touched, so the size and windows keep
  // their earlier values, although the resolution field already holds the new code.
  if (code < 0 || code > 3) {
    OsconError(o, OSCON_S_RESOLUTION_STATE, "OsconGetResolution: OSCON_read is(%d)", code);
    return OSCON_S_RESOLUTION_STATE;
  }
  // The library copies pictures of the size it was last given: it gets this code's size, so
  // that its copies, the geometry and the picture buffers sized by frame_byte agree, also when
  // a transfer's opening reads a changed code again.
  OSCON_set_rez_warm(code);
  o->x = Widths[code];
  o->y = Heights[code];
  o->z = 4;
  // Bytes of one whole board picture, 1382400 for 720 x 480. The temporary pictures are allocated
  // by it.
  o->frame_byte = o->x * 4 * o->y;
  // The axes are independent, so a picture may be cropped in one and bordered in the other. A 720
  // x 576 frame on a 768 x 576 board uses columns 24 to 744 and all the rows.
  OsconSgiToOsconCoord(FrameWidth, o->x, &o->sx_min, &o->sx_max, &o->ox_min, &o->ox_max);
  OsconSgiToOsconCoord(FrameHeight, o->y, &o->sy_min, &o->sy_max, &o->oy_min, &o->oy_max);
  trace("OsconGetResolution: status(%d) resol(%d)(x,y,z)(%d,%d,%d) sz(%d)\n", 0, code, o->x, o->y, o->z,
        o->frame_byte);
  return 0;
}

int32_t OsconOpen(OsconStruct* o, int32_t) {
  // Clears the whole structure, so an open record must go through OsconClose first or its handle
  // is lost.
  std::memset(o, 0, sizeof *o);
  const int warm = OSCON_init_warm();
  o->handle = SPROCKET_use("photron", "photron_oscon");
  // Without the board's memory no picture can be copied: the same as no provider.
  if (!o->handle || warm != 0) {
    // The provider may have answered although the board's memory did not; its handle is then given
    // back here, and the null handle makes a later OsconClose harmless.
    if (o->handle) SPROCKET_goodbye(o->handle);
    o->handle = nullptr;
    OsconError(o, OSCON_S_OPEN_ERROR, "OsconOpen: OSCON_open.");
    return OSCON_S_OPEN_ERROR;
  }
  // The mask keeps the value within the four codes before it has been checked. A code of 5 would
  // set size 1 here, and OsconGetResolution would then reject the 5.
  OSCON_set_rez_warm(int(SPROCKET_long(o->handle, 0, ResolutionValue, 0) & 3));
  const int32_t status = OsconGetResolution(o);
  // On this failure the handle stays set, so OsconClose is still needed to release it.
  if (status) OsconError(o, status, "OsconOpen: OsconGetResolution");
  return status;
}

int32_t OsconClose(OsconStruct* o) {
  trace("OsconClose.\n");
  if (o->handle) SPROCKET_goodbye(o->handle);
  o->handle = nullptr;
  return 0;
}

int32_t OsconGetImage(OsconStruct* o, int32_t selector, int32_t slot, uint8_t* picture) {
  trace("OsconGetImage: framebuffer(%d) frame(%d)\n", selector, slot);
  // The copy call takes no slot, so the slot is selected beforehand. With another selector the
  // slot has no effect.
  if (selector == OsconFrameStore) OSCON_fb3_index(slot);
  // A picture the board did not hand over is no picture: the buffer holds nothing of it.
  if (OSCON_W_get_image(o->handle, selector, picture) != 0) {
    OsconError(o, OSCON_S_IMAGE_READ, "OsconGetImage: OSCON_W_get_image");
    return OSCON_S_IMAGE_READ;
  }
  return 0;
}

// The counterpart of OsconGetImage: for the frame store the slot has to be selected before the
// picture is handed over.
int32_t OsconPutImage(OsconStruct* o, int32_t selector, int32_t slot, const uint8_t* picture) {
  if (selector == OsconFrameStore) {
    trace("OsconPutImage: calling OSCON_fb3_index(%d)\n", slot);
    OSCON_fb3_index(slot);
  }
  // A picture the board did not take is no saved frame: the write fails.
  if (OSCON_W_put_image(o->handle, selector, picture) != 0) {
    OsconError(o, OSCON_S_IMAGE_WRITE, "OsconPutImage: OSCON_W_put_image");
    return OSCON_S_IMAGE_WRITE;
  }
  return 0;
}

int32_t OsconImageToSgi(OsconStruct* o, uint8_t* frame, const uint8_t* picture) {
  // Frame pixels outside the window are not written below, so this clearing is what makes them
  // black when the board's picture is smaller.
  std::memset(frame, 0, size_t(FrameByteSize));
  const int32_t rows = o->oy_max - o->oy_min, cols = o->ox_max - o->ox_min;
  for (int32_t r = 0; r < rows; ++r) {
    // Both pointers start at the window's corner in their own buffer. With a 640-wide board, a
    // 720-wide frame and equal heights, row 1 starts at byte 640 x 4 = 2560 of the picture and at
    // byte (720 + 40) x 3 = 2280 of the frame.
    const uint8_t* p = picture + (size_t(o->oy_min + r) * size_t(o->x) + size_t(o->ox_min)) * 4;
    uint8_t* s = frame + (size_t(o->sy_min + r) * size_t(FrameWidth) + size_t(o->sx_min)) * 3;
    for (int32_t c = 0; c < cols; ++c, p += 4, s += 3) {
      // Byte 0 of a board pixel has no place in the frame and is dropped; the three colours keep
      // their order.
      s[0] = p[1];
      s[1] = p[2];
      s[2] = p[3];
    }
  }
  return 0;
}

int32_t OsconImageToOscon(OsconStruct* o, uint8_t* picture, const uint8_t* frame) {
  // Blackens the border around a smaller frame and also sets byte 0 of each pixel to zero, which
  // the loop leaves alone.
  std::memset(picture, 0, size_t(o->frame_byte));
  const int32_t rows = o->oy_max - o->oy_min, cols = o->ox_max - o->ox_min;
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* p = picture + (size_t(o->oy_min + r) * size_t(o->x) + size_t(o->ox_min)) * 4;
    const uint8_t* s = frame + (size_t(o->sy_min + r) * size_t(FrameWidth) + size_t(o->sx_min)) * 3;
    for (int32_t c = 0; c < cols; ++c, p += 4, s += 3) {
      p[1] = s[0];
      p[2] = s[1];
      p[3] = s[2];
    }
  }
  return 0;
}

// The frame is written only once the board has delivered its picture: after a failed allocation or
// fetch it still holds its former contents.
int32_t OsconFrameRead(OsconStruct* o, int32_t slot, uint8_t* frame) {
  trace("OsconFrameRead: frame(%d) frame_byte(%d)\n", slot, o->frame_byte);
  auto* picture = static_cast<uint8_t*>(std::malloc(size_t(o->frame_byte)));
  if (!picture) {
    OsconError(o, OSCON_S_FRAME_READ_MALLOC, "OsconFrameRead: malloc");
    return OSCON_S_FRAME_READ_MALLOC;
  }
  int32_t status = OsconGetImage(o, OsconFrameStore, slot, picture);
  if (status) {
    OsconError(o, status, "OsconFrameRead: OsconGetImage");
  } else if ((status = OsconImageToSgi(o, frame, picture)) != 0) {
    OsconError(o, status, "OsconFrameRead: OsconImageToSgi");
  }
  std::free(picture);
  return status;
}

int32_t OsconFrameWrite(OsconStruct* o, int32_t slot, const uint8_t* frame) {
  auto* picture = static_cast<uint8_t*>(std::malloc(size_t(o->frame_byte)));
  if (!picture) {
    OsconError(o, OSCON_S_FRAME_WRITE_MALLOC, "OsconFrameWrite: malloc");
    return OSCON_S_FRAME_WRITE_MALLOC;
  }
  int32_t status = OsconImageToOscon(o, picture, frame);
  if (status) {
    OsconError(o, status, "OsconFrameWrite: OsconImageToOscon");
  } else {
    status = OsconPutImage(o, OsconFrameStore, slot, picture);
    if (status) OsconError(o, status, "OsconFrameWrite: OsconPutImage");
    // The outcome of the check is not passed on: the caller gets the status of the put, and a
    // mismatch shows only in the printed text.
    if (OsconDebugWriteVerify) OsconWriteVerify(o, slot, frame, picture);
  }
  std::free(picture);
  return status;
}

int32_t OsconStateCheck(OsconStruct* o) {
  SPROCKET_check(o->handle);
  return 0;
}

// Only traces the change. The size and windows stay as they are until OsconGetResolution runs
// again.
void OsconStateChange(int32_t index, long oldValue, long newValue) {
  trace("OsconStateChange: index(%d) old(%ld,0x%lx) new(%ld,0x%lx)\n", index, oldValue,
        static_cast<unsigned long>(oldValue), newValue, static_cast<unsigned long>(newValue));
}

// ---- The write check of the debugging version ------------------------------------------

namespace {

// Prints the pixel at the index between its two neighbours, each as red, green, blue. A neighbour
// beyond either end of the buffer is shown as zeros instead of being read, as the one before index
// 0.
void dumpPixel(const char* name, const uint8_t* buffer, int32_t index, int32_t bytes, int32_t pixels) {
  auto rgb = [&](int32_t i, int32_t* r, int32_t* g, int32_t* b) {
    *r = *g = *b = 0;
    if (i < 0 || i >= pixels) return;
    const uint8_t* p = buffer + size_t(i) * size_t(bytes);
    const int32_t base = bytes == 4 ? 1 : 0;  // board pixels keep blue at byte 1
    *b = p[base];
    *g = p[base + 1];
    *r = p[base + 2];
  };
  int32_t v[9];
  rgb(index - 1, &v[0], &v[1], &v[2]);
  rgb(index, &v[3], &v[4], &v[5]);
  rgb(index + 1, &v[6], &v[7], &v[8]);
  std::printf("%s    before(%d,%d,%d) diff(%d,%d,%d) after(%d,%d,%d)\n", name, v[0], v[1], v[2], v[3], v[4], v[5],
              v[6], v[7], v[8]);
}

// Compares one colour of two pixels; prints the difference lines when they differ.
bool differs(const char* colour, int a, int b, int32_t oi, int32_t si, int32_t x, int32_t y, bool board) {
  if (a == b) return false;
  if (board)
    std::printf("%s diff: o_i(%d) s_i(%d) x,y(%d,%d)\n", colour, oi, si, x, y);
  else
    std::printf("%s diff: s_i(%d) x,y(%d,%d)\n", colour, si, x, y);
  return true;
}

}  // namespace

// A null name leaves out that side. The limits come from PicturePixels and FramePixels, which the
// comparison functions set; before one of them has run they are 0 and the pixels print as zeros.
void DebugVerifyPrintf(const char* pictureName, const uint8_t* picture, int32_t pictureIndex,
                       const char* frameName, const uint8_t* frame, int32_t frameIndex) {
  std::printf("DebugVerifyPrint: ");
  if (pictureName) dumpPixel(pictureName, picture, pictureIndex, 4, PicturePixels);
  if (frameName) dumpPixel(frameName, frame, frameIndex, 3, FramePixels);
  if (!pictureName && !frameName) std::printf("\n");
}

// Compares only the shared window, with the same index arithmetic as the conversions, so borders
// are not looked at. Returns 1 at the first differing pixel, 0 when all agree.
int32_t DebugCompareSgiOscon(OsconStruct* o, const uint8_t* frame, const uint8_t* picture) {
  PicturePixels = o->x * o->y;
  FramePixels = int32_t(FrameWidth) * int32_t(FrameHeight);
  for (int32_t r = 0; r < o->oy_max - o->oy_min; ++r)
    for (int32_t c = 0; c < o->ox_max - o->ox_min; ++c) {
      const int32_t oi = (o->oy_min + r) * o->x + o->ox_min + c;
      const int32_t si = (o->sy_min + r) * int32_t(FrameWidth) + o->sx_min + c;
      // A sign of progress at each 200th row and column: 12 lines for a window of 720 x 480.
      if (r % 200 == 0 && c % 200 == 0) std::printf("DebugCompareSgiOscon: o_i(%d) s_i(%d)\n", oi, si);
      const uint8_t* p = picture + size_t(oi) * 4;
      const uint8_t* s = frame + size_t(si) * 3;
      // The chain stops at the first colour that differs, so one line is printed and then the
      // neighbourhood. Byte 0 of the board pixel is not compared.
      if (differs("R", p[3], s[2], oi, si, c, r, true) || differs("G", p[2], s[1], oi, si, c, r, true) ||
          differs("B", p[1], s[0], oi, si, c, r, true)) {
        DebugVerifyPrintf("oscon", picture, oi, "fsgi", frame, si);
        return 1;
      }
    }
  return 0;
}

// Both buffers are program frames, so the frame's side of the window is used and one index serves
// for both. Pixels outside the board's area are skipped, as the board does not carry them.
int32_t DebugCompareSgiSgi(OsconStruct* o, const uint8_t* a, const uint8_t* b) {
  FramePixels = int32_t(FrameWidth) * int32_t(FrameHeight);
  for (int32_t r = 0; r < o->sy_max - o->sy_min; ++r)
    for (int32_t c = 0; c < o->sx_max - o->sx_min; ++c) {
      const int32_t si = (o->sy_min + r) * int32_t(FrameWidth) + o->sx_min + c;
      if (r % 200 == 0 && c % 200 == 0) std::printf("DebugCompareSgiSgi: s_i(%d)\n", si);
      const uint8_t* p = a + size_t(si) * 3;
      const uint8_t* q = b + size_t(si) * 3;
      if (differs("R", p[2], q[2], 0, si, c, r, false) || differs("G", p[1], q[1], 0, si, c, r, false) ||
          differs("B", p[0], q[0], 0, si, c, r, false)) {
        // The labels follow the argument position, whatever the caller passes: the first buffer is
        // "to_fsgi", the second "from_fsgi".
        DebugVerifyPrintf(nullptr, nullptr, 0, "to_fsgi", a, si);
        DebugVerifyPrintf(nullptr, nullptr, 0, "from_fsgi", b, si);
        return 1;
      }
    }
  return 0;
}

// Compares two board pictures within the window. Only the picture's pixel count is set, since the
// dumps below leave out the frame side.
int32_t DebugCompareOsconOscon(OsconStruct* o, const uint8_t* a, const uint8_t* b) {
  PicturePixels = o->x * o->y;
  for (int32_t r = 0; r < o->oy_max - o->oy_min; ++r)
    for (int32_t c = 0; c < o->ox_max - o->ox_min; ++c) {
      const int32_t oi = (o->oy_min + r) * o->x + o->ox_min + c;
      if (r % 200 == 0 && c % 200 == 0) std::printf("DebugCompareOsconOscon: o_i(%d)\n", oi);
      const uint8_t* p = a + size_t(oi) * 4;
      const uint8_t* q = b + size_t(oi) * 4;
      if (differs("R", p[3], q[3], oi, 0, c, r, true) || differs("G", p[2], q[2], oi, 0, c, r, true) ||
          differs("B", p[1], q[1], oi, 0, c, r, true)) {
        DebugVerifyPrintf("to_oscon", a, oi, nullptr, nullptr, 0);
        DebugVerifyPrintf("from_oscon", b, oi, nullptr, nullptr, 0);
        return 1;
      }
    }
  return 0;
}

// Checks a write stage by stage, so that the first message of failure names the stage at fault:
// the conversion to the board's layout, the board's storage, the conversion back, and finally the
// whole OsconFrameRead path. Returns 0 only when every stage agrees, otherwise 1.
int32_t OsconWriteVerify(OsconStruct* o, int32_t slot, const uint8_t* frame, const uint8_t* picture) {
  std::printf("OsconWriteVerify: ");
  std::printf("... allocating buffer.\n");
  auto* back = static_cast<uint8_t*>(std::malloc(size_t(o->frame_byte)));
  if (!back) {
    std::printf("...malloc failed...exit.\n");
    return 1;
  }
  auto* toSgi = static_cast<uint8_t*>(std::malloc(systemFrameBytes()));
  auto* readSgi = static_cast<uint8_t*>(std::malloc(systemFrameBytes()));
  int32_t result = 1;
  // The lambda lets each stage leave early with a return and still reach the frees below, which
  // accept a null pointer from a failed allocation.
  [&] {
    if (!toSgi || !readSgi) {
      std::printf("...malloc 2 failed...exit.\n");
      return;
    }
    std::printf("....comparing from_sgi and to_oscon...\n");
    if (DebugCompareSgiOscon(o, frame, picture)) {
      std::printf("...DebugCompareSgiOscon failed... \n");
      return;
    }
    std::printf("...getting image from oscon...\n");
    if (int32_t s = OsconGetImage(o, OsconFrameStore, slot, back)) {
      OsconError(o, s, "...OsconGetImage failed...");
      return;
    }
    std::printf("...comparing to_oscon, from_oscon...\n");
    if (DebugCompareOsconOscon(o, picture, back)) {
      std::printf("...DebugCompareOsconOscon failed...\n");
      return;
    }
    std::printf("...converting to sgi...\n ");
    if (int32_t s = OsconImageToSgi(o, toSgi, back)) {
      OsconError(o, s, "...OsconImageToSgi failed...");
      return;
    }
    std::printf("...comparing to_sgi, from_sgi...\n");
    if (DebugCompareSgiSgi(o, toSgi, frame)) {
      std::printf("...DebugCompareSgiSgi...\n");
      return;
    }
    std::printf("...calling OsconFrameRead...\n");
    // Reads the slot a second time through the ordinary read function, so its own allocation and
    // conversion are tested as well.
    if (int32_t s = OsconFrameRead(o, slot, readSgi)) {
      OsconError(o, s, "...OsconFrameRead...");
      return;
    }
    std::printf("...comparing input frame with OsconFrameRead frame...\n");
    if (DebugCompareSgiSgi(o, frame, readSgi)) {
      std::printf("...DebugCompareSgiSgi...\n");
      return;
    }
    std::printf("...Verify succeeded!\n");
    result = 0;
  }();
  std::free(readSgi);
  std::free(toSgi);
  std::free(back);
  return result;
}
