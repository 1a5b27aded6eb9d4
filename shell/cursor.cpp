/*
 * Registers the cursor glyphs with the graphics library and switches between them. CursorInit
 * comes first: until it has run, the other functions leave the cursor alone. It copies CursorData
 * into the library once, so the records have to be filled before it. CursorChange and CursorBusy
 * keep track of the current and previous glyph, and both reach the screen through show, which
 * reloads the colour only when it differs from the last one loaded. CursorInit also wires the
 * cursor into ErrorHooks.
 */
#include "shell/cursor.h"

#include "platform/irisgl/gl.h"
#include "base/error.h"
#include "shell/graphics.h"

CursorRecord CursorData[CursorRecords];
int16_t CursorCurrent = 1, CursorPrevious = 1;
int32_t CursorInitialized = 0;
int32_t CursorChangeEnable = 1;
void (*CursorFunction)() = nullptr;
// The colour last loaded into the cursor map. No byte equals -1, so the first glyph shown always
// loads its colour.
int16_t CursorMappedRed = -1, CursorMappedGreen = -1, CursorMappedBlue = -1;

// An arrow with its tip at the top left, filled in plane 1 and outlined in plane 2.
const char* const ActionCursor[32] = {
    "22200000000000000000000000000000",
    "21220000000000000000000000000000",
    "21122000000000000000000000000000",
    "21112200000000000000000000000000",
    "21111220000000000000000000000000",
    "21111122000000000000000000000000",
    "21111112200000000000000000000000",
    "21111111220000000000000000000000",
    "21111111122000000000000000000000",
    "21111111112200000000000000000000",
    "21111111111220000000000000000000",
    "21111111111122000000000000000000",
    "21111111111112200000000000000000",
    "21111111111111220000000000000000",
    "21111111111111122000000000000000",
    "21111111111111112200000000000000",
    "21111111111111111200000000000000",
    "21111111122222222200000000000000",
    "22222222222111122000000000000000",
    "00000000002211112200000000000000",
    "00000000000221111220000000000000",
    "00000000000022111122000000000000",
    "00000000000002211112200000000000",
    "00000000000000221111220000000000",
    "00000000000000022111120000000000",
    "00000000000000002222220000000000",
    "00000000000000000000000000000000",
    "00000000000000000000000000000000",
    "00000000000000000000000000000000",
    "00000000000000000000000000000000",
    "00000000000000000000000000000000",
    "00000000000000000000000000000000",
};

namespace {

// Selects the glyph in the graphics library and loads its colour when it changed.
void show(int16_t glyph) {
  // Glyph -1 has no record in CursorData, so it must leave before the lookup below.
  if (glyph == -1) {
    setcursor(0, 0, 0);
    return;
  }
  setcursor(short(glyph + 1), 0, 0);
  const CursorRecord& c = CursorData[glyph];
  if (c.Red == CursorMappedRed && c.Green == CursorMappedGreen && c.Blue == CursorMappedBlue)
    return;
  // Makes mapcolor act on the cursor's own colour map; without the return to NORMALDRAW later
  // drawing would go there too.
  drawmode(CURSORDRAW);
  // Index 1 is plane 1 alone and 3 both planes. Index 2, the outline, is not touched.
  mapcolor(1, c.Red, c.Green, c.Blue);
  mapcolor(3, c.Red, c.Green, c.Blue);
  drawmode(NORMALDRAW);
  CursorMappedRed = c.Red;
  CursorMappedGreen = c.Green;
  CursorMappedBlue = c.Blue;
}

// Replaces only what is displayed; CursorCurrent still records the glyph asked for.
int16_t shown(int16_t glyph) { return CursorChangeEnable ? glyph : int16_t(1); }

}  // namespace

void CursorInit() {
  CursorRecord& action = CursorData[0];
  action.Name = "Action";
  action.HotX = 1;
  action.HotY = 30;
  action.DefRed = action.DefGreen = action.DefBlue = 255;
  for (int r = 0; r < 32; ++r) {
    // The text has its top row first and the planes their bottom row first, so the rows are
    // flipped.
    const char* line = ActionCursor[31 - r];
    action.Plane1[r][0] = action.Plane1[r][1] = 0;
    action.Plane2[r][0] = action.Plane2[r][1] = 0;
    for (int c = 0; c < 32; ++c) {
      // Column 0 gives 0x8000 in word 0, column 17 gives 0x4000 in word 1.
      uint16_t bit = uint16_t(1u << (15 - c % 16));
      if (line[c] == '1' || line[c] == '3') action.Plane1[r][c / 16] |= bit;
      if (line[c] == '2' || line[c] == '3') action.Plane2[r][c / 16] |= bit;
    }
  }
  // The gamma ramps must be filled by now.
  action.Red = uint8_t(GraphicsGammaRampInverseR[action.DefRed]);
  action.Green = uint8_t(GraphicsGammaRampInverseG[action.DefGreen]);
  action.Blue = uint8_t(GraphicsGammaRampInverseB[action.DefBlue]);

  curstype(getgdesc(GD_BITS_CURSOR) == 2 ? C32X2 : C32X1);
  glcompat(GLC_SLOWMAPCOLORS, 1);
  for (int n = 0; n < CursorGlyphs; ++n) {
    // Plane 1 takes the first 64 words, plane 2 the rest.
    unsigned short glyph[128];
    for (int r = 0; r < 32; ++r) {
      glyph[2 * r] = CursorData[n].Plane1[r][0];
      glyph[2 * r + 1] = CursorData[n].Plane1[r][1];
      glyph[64 + 2 * r] = CursorData[n].Plane2[r][0];
      glyph[64 + 2 * r + 1] = CursorData[n].Plane2[r][1];
    }
    defcursor(short(n + 1), glyph);
    curorigin(short(n + 1), CursorData[n].HotX, CursorData[n].HotY);
  }
  CursorInitialized = 1;
  // CursorCurrent starts as 1, so this is a real change. It leaves 1 as the previous glyph, which
  // the next line replaces.
  CursorChange(0);
  CursorPrevious = 0;
  ErrorHooks.cursorOn = CursorOn;
  ErrorHooks.cursorChange = [](int glyph) { CursorChange(int16_t(glyph)); };
}

int16_t CursorChange(int16_t n) {
  int16_t entry = CursorPrevious;
  if (!CursorInitialized) return entry;
  // Resolved before the tests, so the previous glyph is checked like any other. -2 never equals
  // the current glyph and so always reaches show.
  if (n == -3) n = CursorPrevious;
  if (n < -2 || n >= CursorGlyphs) return entry;
  if (n == CursorCurrent) return entry;
  if (n != -2) {
    // With current 5 and previous 0, asking for 7 leaves current 7, previous 5 and returns 0.
    CursorPrevious = CursorCurrent;
    CursorCurrent = n;
  }
  show(shown(CursorCurrent));
  return entry;
}

void CursorBusy() {
  if (!CursorInitialized) return;
  if (CursorCurrent < 21 || CursorCurrent > 24) {
    CursorChange(21);
    return;
  }
  // Steps 21, 22, 23, 24 and back to 21 without touching CursorPrevious, so CursorChange(-3) still
  // returns to the glyph shown before the animation.
  CursorCurrent = int16_t(CursorCurrent == 24 ? 21 : CursorCurrent + 1);
  show(shown(CursorCurrent));
}

void CursorOff() {
  if (CursorInitialized) cursoff();
}

void CursorOn() {
  if (CursorInitialized) curson();
}
