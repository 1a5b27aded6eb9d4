// The graphics set-up's state, its configuration keywords and the gamma ramps: what start-up
// and the menu description reader use before the window is open.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/error.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "shell/neighbours.h"
#include "base/library_path.h"

// ---- State ----------------------------------------------------------------------------

int32_t GraphicsInitFlag = 0;
int32_t GraphicsMaxX = 0, GraphicsMaxY = 0;
int32_t DglHostID = 0;
int32_t WindowGID = 0;
// Stays -1 until the screen size is known.
int16_t MenuFrameCenterX = -1;

// Starts at -1, which is neither a table index nor the 12 that stands for no match.
int32_t GraphicsVersion = -1;
int32_t GraphicsZoom = 0;
int32_t GraphicsAcbuf = 0;
int32_t GraphicsAlpha = 0;
int32_t GraphicsRGB = 1;
int32_t GraphicsRead24 = 1;
int32_t GraphicsMultiSamples = 0;
int32_t GraphicsMultiSampleEnable = 0;
int32_t GraphicsILBuffers = 0;
int32_t GraphicsHardware = 1;
float GraphicsScreenAspectRatio = 1.0f;
float GraphicsPixelAspectRatio = 1.0f;

char LutDirectory[LutPathSize] = "lut";
char LutExtension[LutExtensionSize] = "lut";
// The default begins with a digit, so GraphicsCalculateGamma computes the ramps from GraphicsGamma
// and reads no LUT file.
char LutFileName[LutPathSize] = "1.0";
float GraphicsGamma = 1.0f;
int16_t GraphicsGammaRampR[256], GraphicsGammaRampG[256], GraphicsGammaRampB[256];
int16_t GraphicsGammaRampInverseR[256], GraphicsGammaRampInverseG[256],
    GraphicsGammaRampInverseB[256];

// The order fixes the meaning of GraphicsVersion. The hyphen closing each prefix keeps "GL4D-"
// from matching a "GL4DGT-" version, so no entry hides a later one.
const char* const GraphicsHardwareStrings[GraphicsHardwareCount] = {
    "GL4D-",    "GL4DGT-",  "GL4DGTX-", "GL4DVGX-", "GL4DVGXT-", "GL4DRE-",
    "GL4DPI2-", "GL4DPIT-", "GL4DPI-",  "GL4DLG-",  "GL4DXG-",   "GL4DNP-",
};

// Alternate bits, shifted by one from row to row, make a checkerboard that covers half the pixels.
const uint16_t FillPattern[16] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA,
                                  0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA,
                                  0x5555, 0xAAAA, 0x5555, 0xAAAA};
// Whole rows alternate here. This pattern and EvenFieldPattern are complements, so together they
// cover each pixel exactly once.
const uint16_t OddFieldPattern[16] = {0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0,
                                      0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0};
const uint16_t EvenFieldPattern[16] = {0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF,
                                       0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF};

namespace {

void copyText(char* out, size_t size, const char* text) {
  std::snprintf(out, size, "%s", text ? text : "");
}

// Results are cut to whole numbers, not rounded, so a ramp and its inverse may differ by a step.
// With gamma 2, the ramp (exponent 0.5) takes 64 to 127 and the inverse (exponent 2) takes 127
// back to 63.
void setGammaRamps(double exponent, int16_t* r, int16_t* g, int16_t* b) {
  for (int i = 0; i < 256; ++i) {
    int v = int(std::pow(i / 255.0, exponent) * 255.0) % 256;
    r[i] = g[i] = b[i] = int16_t(v);
  }
}

// The inverse of one ramp: for each wanted value the index whose ramp value is nearest,
// the lowest index on a tie.
void invertRamp(const int16_t* ramp, int16_t* inverse) {
  for (int j = 0; j < 256; ++j) {
    // 256 exceeds the distance between two values of 0 to 255, so for such a ramp index 0 is taken
    // first. The strict comparison below then keeps the lowest index on a tie.
    int best = 256, at = 0;
    for (int i = 0; i < 256; ++i) {
      int d = std::abs(ramp[i] - j);
      if (d < best) {
        best = d;
        at = i;
      }
    }
    inverse[j] = int16_t(at);
  }
}

}  // namespace

// ---- Configuration ----------------------------------------------------------------------

const ConfigCommand GraphicsConfigCommands[] = {
    {"Lut", 2, 0, LutPath},
    {"Gamma", 1, 0, GraphicsSetGamma},
    {nullptr, 0, 0, nullptr},
};

int GraphicsConfig(const char* line) { return ConfigParseCommands(line, GraphicsConfigCommands); }

// These settings matter when LutFileName names a file. Reading the keyword leaves the ramps as
// they are until GraphicsCalculateGamma runs.
void LutPath() {
  copyText(LutDirectory, sizeof LutDirectory, EvalChar[1]);
  copyText(LutExtension, sizeof LutExtension, EvalChar[2]);
}

// Keeps the one argument both as text and as a number, because its first character decides later
// which of the two is used.
void GraphicsSetGamma() {
  copyText(LutFileName, sizeof LutFileName, EvalChar[1]);
  GraphicsGamma = EvalFloat[1];
}

// ---- Gamma ------------------------------------------------------------------------------

void GraphicsRampsFromTable(int channels, const int16_t* const tables[]) {
  // Any channel count other than 3 uses the first table for red, green and blue alike, and reads
  // no further table pointer.
  const int16_t* r = tables[0];
  const int16_t* g = channels == 3 ? tables[1] : tables[0];
  const int16_t* b = channels == 3 ? tables[2] : tables[0];
  for (int i = 0; i < 256; ++i) {
    GraphicsGammaRampR[i] = r[i];
    GraphicsGammaRampG[i] = g[i];
    GraphicsGammaRampB[i] = b[i];
  }
  invertRamp(GraphicsGammaRampR, GraphicsGammaRampInverseR);
  invertRamp(GraphicsGammaRampG, GraphicsGammaRampInverseG);
  invertRamp(GraphicsGammaRampB, GraphicsGammaRampInverseB);
}

void GraphicsCalculateGamma() {
  // A leading digit means a gamma value, as in "2.2"; anything else is a file name. A LUT file
  // name therefore must not begin with a digit.
  if (std::isdigit(static_cast<unsigned char>(LutFileName[0]))) {
    double gamma = GraphicsGamma;
    // The ramps raise to 1 / gamma and to gamma: only a finite gamma above 0 gives values.
    if (!(std::isfinite(gamma) && gamma > 0)) Error(7, LutFileName);
    // The inverse of a power curve is the power with the reciprocal exponent, so no nearest-value
    // search is needed here.
    setGammaRamps(1.0 / gamma, GraphicsGammaRampR, GraphicsGammaRampG, GraphicsGammaRampB);
    setGammaRamps(gamma, GraphicsGammaRampInverseR, GraphicsGammaRampInverseG,
                  GraphicsGammaRampInverseB);
    return;
  }
  // The full path replaces the name in LutFileName, so the error messages below show the path.
  LibraryMakePath(LutDirectory, LutExtension, LutFileName, LutFileName, sizeof LutFileName);
  IMLut* table = nullptr;
  int line = 0;
  const auto& n = ShellNeighbours;
  // The reader is reached through function pointers. Unless all three are set, the code is -1 and
  // ends in the default case.
  int code = n.IMLutGet && n.IMLutFree && n.IMLutTable ? n.IMLutGet(LutFileName, &table, &line)
                                                       : -1;
  // Only case 0 breaks. The error calls must not return, or a failed read would fall into the next
  // case.
  switch (code) {
    case 0: break;
    case 1: Error(650, LutFileName);
    case 2: ErrorUnix("%s", LutFileName);
    case 3: Error(651, LutFileName);
    case 4: Error(652, line, LutFileName);
    default: Error(653, LutFileName);
  }
  int32_t channels = 0, length = 0;
  const int16_t* tables[3] = {n.IMLutTable(table, 0, &channels, &length), nullptr, nullptr};
  // GraphicsRampsFromTable reads exactly 256 entries of each table, so another length must be
  // turned away first. The table is freed before Error for the same reason as above: control does
  // not come back.
  if ((channels != 1 && channels != 3) || length != 256) {
    n.IMLutFree(&table);
    Error(654, LutFileName);
  }
  if (channels == 3) {
    tables[1] = n.IMLutTable(table, 1, nullptr, nullptr);
    tables[2] = n.IMLutTable(table, 2, nullptr, nullptr);
  }
  GraphicsRampsFromTable(channels, tables);
  // The ramps hold copies by now, so the table can go.
  n.IMLutFree(&table);
}

int32_t GraphicsHardwareIndex(const char* version) {
  for (int i = 0; i < GraphicsHardwareCount; ++i) {
    const char* prefix = GraphicsHardwareStrings[i];
    // Only the prefix length is compared, so whatever follows it is ignored: "gl4dgt-6" gives
    // index 1.
    if (strncasecmp(version, prefix, std::strlen(prefix)) == 0) return i;
  }
  return GraphicsHardwareCount;
}

