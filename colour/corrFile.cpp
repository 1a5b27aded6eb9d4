#include "colour/corrFile.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/library_path.h"
#include "channels/chIO.h"
#include "channels/channel_io.h"

long (*CorrClock)() = [] { return long(std::time(nullptr)); };

namespace {

const char* const CorrKeywords[] = {
    "Name",        "Negative",    "Monochrome",     "RedSuppress", "GreenSuppress",
    "BlueSuppress", "CyanSuppress", "MagentaSuppress", "YellowSuppress", "RangeMin",
    "RangeMax",    "BlackSlope",  "WhiteSlope",     "CropBox",     "CropLeft",
    "CropRight",   "CropBottom",  "CropTop",        "RedRewire",   "GreenRewire",
    "BlueRewire",  "LuminanceCurve", "RedCurve",    "GreenCurve",  "BlueCurve",
    "Animation",   "InvertMatte", "FrameWidth",     "FrameHeight", "End",
    nullptr};
enum {
  KwName, KwNegative, KwMonochrome, KwRedSuppress, KwGreenSuppress, KwBlueSuppress,
  KwCyanSuppress, KwMagentaSuppress, KwYellowSuppress, KwRangeMin, KwRangeMax, KwBlackSlope,
  KwWhiteSlope, KwCropBox, KwCropLeft, KwCropRight, KwCropBottom, KwCropTop, KwRedRewire,
  KwGreenRewire, KwBlueRewire, KwLuminanceCurve, KwRedCurve, KwGreenCurve, KwBlueCurve,
  KwAnimation, KwInvertMatte, KwFrameWidth, KwFrameHeight, KwEnd
};

const char* const SuppressKeywords[6] = {"RedSuppress",  "GreenSuppress",   "BlueSuppress",
                                         "CyanSuppress", "MagentaSuppress", "YellowSuppress"};
const char* const RewireKeywords[3] = {"RedRewire", "GreenRewire", "BlueRewire"};
const char* const CurveKeywords[4] = {"LuminanceCurve", "RedCurve", "GreenCurve", "BlueCurve"};

// The record being read and the frame size its file was written at (-1 when not given).
Correction* Reading = nullptr;
int32_t FileWidth = -1;
int32_t FileHeight = -1;

// The name is one word of any length the token reader gives (at most 1023 characters), kept
// whole.
constexpr size_t NameSize = 1024;

int ReadName(FILE* file) {
  char word[NameSize];
  // A word that starts with a NUL byte would be an empty name, written back as no word at all
  // (the next keyword then read as the name): no file of ours holds one, and it fails the file.
  if (!ChGetString(file, word) || word[0] == '\0') return -1;
  char* copy = strdup(word);
  if (!copy) return -1;
  std::free(Reading->name);
  Reading->name = copy;
  return 0;
}

int ReadBoolean(FILE* file, int32_t* value) { return ChGetBoolean(file, value) ? 0 : -1; }
int ReadInt(FILE* file, int32_t* value) { return ChGetInt(file, value) ? 0 : -1; }
// A value that is no finite number ("nan", "inf") fails the file: the slopes become weights
// that are converted to levels.
int ReadFloat(FILE* file, float* value) {
  float v = 0;
  if (!ChGetFloat(file, &v) || !std::isfinite(v)) return -1;
  *value = v;
  return 0;
}

// A rewire value is a channel index of the pixel: anything but 0, 1 or 2 fails the file.
int ReadRewire(FILE* file, int32_t* value) {
  int32_t v = 0;
  if (!ChGetInt(file, &v) || v < 0 || v > 2) return -1;
  *value = v;
  return 0;
}

int ReadChannels(FILE* file, ChannelStruct* channel) {
  return ChReadGroupAscii(file, channel) ? 0 : -1;
}

int ReadKeyword(FILE* file, int index) {
  Correction* c = Reading;
  switch (index) {
    case KwName: return ReadName(file);
    case KwNegative: return ReadBoolean(file, &c->negative);
    case KwMonochrome: return ReadBoolean(file, &c->monochrome);
    case KwRedSuppress:
    case KwGreenSuppress:
    case KwBlueSuppress:
    case KwCyanSuppress:
    case KwMagentaSuppress:
    case KwYellowSuppress: return ReadBoolean(file, &c->suppress[index - KwRedSuppress]);
    case KwRangeMin: return ReadInt(file, &c->blackPoint);
    case KwRangeMax: return ReadInt(file, &c->whitePoint);
    case KwBlackSlope: return ReadFloat(file, &c->blackSlope);
    case KwWhiteSlope: return ReadFloat(file, &c->whiteSlope);
    case KwCropBox: return ReadBoolean(file, &c->cropBox);
    case KwCropLeft: return ReadInt(file, &c->cropLeft);
    case KwCropRight: return ReadInt(file, &c->cropRight);
    case KwCropBottom: return ReadInt(file, &c->cropBottom);
    case KwCropTop: return ReadInt(file, &c->cropTop);
    case KwRedRewire:
    case KwGreenRewire:
    case KwBlueRewire: return ReadRewire(file, &c->rewire[index - KwRedRewire]);
    case KwLuminanceCurve:
    case KwRedCurve:
    case KwGreenCurve:
    case KwBlueCurve: return ReadChannels(file, c->curve[index - KwLuminanceCurve]);
    case KwAnimation: return ReadChannels(file, c->root);
    case KwInvertMatte: return ReadBoolean(file, &c->invertMatte);
    case KwFrameWidth: return ReadInt(file, &FileWidth);
    case KwFrameHeight: return ReadInt(file, &FileHeight);
    case KwEnd: return 1;
    default: return 0;
  }
}

// A margin times the ratio of the sizes, truncated toward zero; a product beyond the int32
// range (only from a damaged file) stops at its end.
int32_t ScaleMargin(int32_t margin, float scale) {
  const float v = static_cast<float>(margin) * scale;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// A channel's value read as it stands, not through a key, is held to the channel's range as
// every value set is: a file may hold any number, and the correction's rendering takes the
// ranges as given.
void HoldValues(ChannelStruct* top) {
  int32_t depth = 0;
  for (ChannelStruct* channel = top; channel; channel = ChGetNext(top, channel, &depth))
    if (!ChIsGroup(channel)) ChSetValue(channel, ChGetCurrentValue(channel));
}

// Margins follow the frame size when the file was written at another one. A size that is not
// positive (never set, or damaged) leaves them as read.
void RescaleCrop(Correction* c) {
  if (FileWidth <= 0 || FileHeight <= 0 || CorrCurrentWidth <= 0 || CorrCurrentHeight <= 0)
    return;
  const float sx = static_cast<float>(CorrCurrentWidth) / static_cast<float>(FileWidth);
  const float sy = static_cast<float>(CorrCurrentHeight) / static_cast<float>(FileHeight);
  if (FileWidth != CorrCurrentWidth) {
    c->cropLeft = ScaleMargin(c->cropLeft, sx);
    c->cropRight = ScaleMargin(c->cropRight, sx);
  }
  if (FileHeight != CorrCurrentHeight) {
    c->cropBottom = ScaleMargin(c->cropBottom, sy);
    c->cropTop = ScaleMargin(c->cropTop, sy);
  }
}

// False when a channel could not be written: the channel writer leaves an empty block for a
// channel holding a number no reader takes, and the rest of the file is still written.
bool WriteCorrection(FILE* f, Correction* c) {
  ChSetIndentOffset(0);
  ChSetIndentLevel(0);
  ChPutStringToken(f, "CorrectionFileVersion", "1.0");
  const std::time_t now = static_cast<std::time_t>(CorrClock());
  char date[64];
  if (!ctime_r(&now, date)) std::strcpy(date, "\n");
  // The date text ends in its own newline; one more closes the header.
  ChPutStringToken(f, "CreationDate", date);
  ChPutCR(f);

  ChPutStringToken(f, "Name", c->name);
  ChPutIntToken(f, "FrameWidth", CorrCurrentWidth);
  ChPutIntToken(f, "FrameHeight", CorrCurrentHeight);
  ChPutBooleanToken(f, "Negative", c->negative);
  ChPutBooleanToken(f, "Monochrome", c->monochrome);
  for (int i = 0; i < 6; ++i) ChPutBooleanToken(f, SuppressKeywords[i], c->suppress[i]);
  ChPutIntToken(f, "RangeMin", c->blackPoint);
  ChPutIntToken(f, "RangeMax", c->whitePoint);
  ChPutFloatToken(f, "BlackSlope", c->blackSlope);
  ChPutFloatToken(f, "WhiteSlope", c->whiteSlope);
  ChPutBooleanToken(f, "CropBox", c->cropBox);
  ChPutIntToken(f, "CropLeft", c->cropLeft);
  ChPutIntToken(f, "CropRight", c->cropRight);
  ChPutIntToken(f, "CropBottom", c->cropBottom);
  ChPutIntToken(f, "CropTop", c->cropTop);
  ChPutBooleanToken(f, "InvertMatte", c->invertMatte);
  for (int i = 0; i < 3; ++i) ChPutIntToken(f, RewireKeywords[i], c->rewire[i]);

  ChannelStruct* const blocks[5] = {c->curve[0], c->curve[1], c->curve[2], c->curve[3], c->root};
  bool written = true;
  for (int i = 0; i < 5; ++i) {
    ChSetIndentLevel(0);
    ChPutString(f, i < 4 ? CurveKeywords[i] : "Animation");
    ChSetIndentOffset(1);
    written = ChSaveGroupAscii(f, blocks[i]) != 0 && written;
    ChSetIndentOffset(0);
  }
  ChSetIndentLevel(0);
  ChPutString(f, "End");
  return written;
}

}  // namespace

int32_t CorrSaveFile(const char* path, Correction* c) {
  if (!c || !path) return 0;
  FILE* f = LibraryCreateFile(path);
  if (!f) return 0;
  // A record whose channels could not all be written leaves the old file in place.
  if (!WriteCorrection(f, c)) {
    LibraryAbandonRefused(f);
    return 0;
  }
  // A full disk must not pass for a saved file.
  return LibraryCloseFile(f) ? 1 : 0;
}

int32_t CorrReadFile(const char* path, Correction* c) {
  if (!c || !path) return 0;
  FILE* f = std::fopen(path, "r");
  if (!f) return 0;
  float version = 0;
  if (!ChGetFloatToken(f, "CorrectionFileVersion", &version)) {
    std::fclose(f);
    return 0;
  }
  ChGetLine(f);  // the rest of the version line
  ChGetLine(f);  // the creation date
  CorrReset(c);
  Reading = c;
  FileWidth = -1;
  FileHeight = -1;
  const int32_t result = ChTokenParseFile(f, CorrKeywords, ReadKeyword) == 1 ? 1 : 0;
  HoldValues(c->root);
  HoldValues(c->curves);
  RescaleCrop(c);
  Reading = nullptr;
  std::fclose(f);
  return result;
}
