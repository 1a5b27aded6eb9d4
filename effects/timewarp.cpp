#include "effects/timewarp.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "channels/chIO.h"
#include "channels/channel_io.h"
#include "base/error.h"
#include "base/library_path.h"

char TimewarpDirectory[TimewarpPathSize] = "";
char TimewarpExtension[TimewarpPathSize] = "timewarp";
char TimewarpSetupName[TimewarpPathSize] = "None";

int32_t TimewarpConstantSpeed = 1;
int32_t TimewarpLength = 30;
int32_t TimewarpFrames = 10;
int32_t TimewarpFrameMax = 10;
float TimewarpMix = 2.0f;
int32_t TimewarpFieldMode = 0;
int32_t TimewarpTrailMode = 0;
int32_t TimewarpDirty = 0;
int32_t TimewarpSourceLength = 0;
ClipFrame* TimewarpSourceFrames = nullptr;
ChannelStruct* TimewarpChannels[TimewarpChannelCount] = {};

namespace {

char SavedName[TimewarpPathSize];

const char* const BodyKeywords[] = {"Fields", "Frames", "Trail", "Animation", "End", nullptr};
enum { KeyFields, KeyFrames, KeyTrail, KeyAnimation, KeyEnd };

void constantCurve(ChannelStruct* c, float value) {
  ChClear(c);
  ChSetEaseInOut(c, 0);
  ChSetInterpType(c, ChInterpLinear);
  ChSetExtrapType(c, ChExtrapConstant);
  ChSetValue(c, value);
}

void keyAt(ChannelStruct* c, float frame, float value) {
  ChSetValue(c, value);
  ChKey(c, frame, 1);
  if (ChKeyStruct* k = ChGetKeyFromFrame(c, frame)) {
    ChKeySetDeleteLock(k, 1);
    ChKeySetFrameLock(k, 1);
  }
}

void writeSetup(FILE* f) {
  ChSetIndentOffset(0);
  ChSetIndentLevel(0);
  ChPutStringToken(f, "TimewarpFileVersion", "1.0");
  std::time_t now = std::time(nullptr);
  ChPutStringToken(f, "CreationDate", std::ctime(&now));
  ChPutCR(f);
  ChPutIntToken(f, "Fields", TimewarpFieldMode);
  ChPutIntToken(f, "Frames", TimewarpFrames);
  ChPutStringToken(f, "Trail", TimewarpTrailMode ? "yes" : "no");
  ChPutString(f, "Animation");
  ChSetIndentOffset(1);
  ChSaveGroupAscii(f, TimewarpChannels[0]);
  ChSetIndentOffset(0);
  ChSetIndentLevel(0);
  ChPutString(f, "End");
}

// 1 once "End" is read; 0 when a value cannot be read or the file ends first.
int readBody(FILE* f) {
  char word[100];
  while (ChGetString(f, word)) {
    switch (ChTokenParse(BodyKeywords, word)) {
      case KeyFields:
        if (!ChGetInt(f, &TimewarpFieldMode)) return 0;
        break;
      case KeyFrames:
        if (!ChGetInt(f, &TimewarpFrames)) return 0;
        TimewarpFrameMax = TimewarpFrames;
        break;
      case KeyTrail:
        if (!ChGetString(f, word)) return 0;
        TimewarpTrailMode = std::strcmp(word, "yes") == 0;
        break;
      case KeyAnimation:
        if (!ChReadGroupAscii(f, TimewarpChannels[0])) return 0;
        break;
      case KeyEnd: return 1;
      default: break;  // unknown words are skipped
    }
  }
  return 0;
}

ChannelStruct* timingLeaf(ChannelStruct* timing) {
  if (ChannelStruct* c = timing ? ChGetByName(timing, "Timing") : nullptr) return c;
  return TimewarpChannels[1];
}

ChannelStruct* ActiveTiming = nullptr;

}  // namespace

void TimewarpMakeChannels() {
  if (TimewarpChannels[0]) return;
  static const char* const Names[TimewarpChannelCount] = {"TimeWarp", "Timing",    "Mix",        "Mix",
                                                          "Trail",    "Pre_Trail", "Post_Trail", "Pre_Weight",
                                                          "Post_Weight"};
  static const int Fathers[TimewarpChannelCount] = {-1, 0, 0, 2, 0, 4, 4, 4, 4};
  for (int i = 0; i < TimewarpChannelCount; ++i) {
    TimewarpChannels[i] = ChAllocate(Names[i]);
    if (Fathers[i] >= 0) ChSetFather(TimewarpChannels[i], TimewarpChannels[Fathers[i]]);
  }
  TimewarpResetChannels();
}

void TimewarpResetChannels() {
  TimewarpMakeChannels();
  constantCurve(TimewarpChannels[5], 1.0f);
  constantCurve(TimewarpChannels[6], 1.0f);
  constantCurve(TimewarpChannels[3], 2.0f);
  constantCurve(TimewarpChannels[7], 100.0f);
  constantCurve(TimewarpChannels[8], 100.0f);
  ChannelStruct* t = TimewarpChannels[1];
  constantCurve(t, 0.0f);
  float L = float(TimewarpSourceLength), F = float(TimewarpFrames > 0 ? TimewarpFrames : 1);
  keyAt(t, 0.5f, float(double(L) * 0.5 / F));
  keyAt(t, F + 0.5f, float((double(F) + 0.5) * L / F));
  ChSetValue(t, 1.0f);
}

float TimewarpSourcePosition(float t) {
  double L = TimewarpSourceLength;
  float s;
  if (TimewarpConstantSpeed) {
    double n = TimewarpLength != 0 ? TimewarpLength : 1;
    s = std::floor(float((double(t) - 0.5) * L / n + 1.0));
  } else {
    ChannelStruct* c = ActiveTiming ? ActiveTiming : TimewarpChannels[1];
    s = std::trunc(ChGetInterpolatedValue(c, t + 0.5f) + 0.5f);
  }
  if (s < 1.0f) s = 1.0f;
  if (s > float(L + 1.0)) s = float(L + 1.0);
  return s;
}

const char* TimewarpSave(const char* name, const char* fallback, int quiet) {
  (void)quiet;  // the overwrite question belongs to the module's menus, not built yet
  TimewarpMakeChannels();
  const char* use = name && *name ? name : (fallback ? fallback : "");
  char path[LibraryPathSize];
  LibraryMakePath(TimewarpDirectory, TimewarpExtension, use, path, sizeof path);
  int fd = LibraryCreate(path);
  if (fd < 0) ErrorUnix("%s", path);
  FILE* f = fdopen(fd, "w");
  if (!f) {
    ::close(fd);
    ErrorUnix("%s", path);
  }
  std::snprintf(TimewarpSetupName, sizeof TimewarpSetupName, "%s", name ? name : "");
  writeSetup(f);
  std::fclose(f);
  std::snprintf(SavedName, sizeof SavedName, "%s", use);
  return SavedName;
}

ChannelStruct* TimewarpLoadChannel(const char* name, int verbose) {
  TimewarpMakeChannels();
  char path[LibraryPathSize];
  LibraryMakePath(TimewarpDirectory, TimewarpExtension, name ? name : "", path, sizeof path);
  FILE* f = std::fopen(path, "r");
  if (!f) {
    if (verbose) ErrorUnix("%s", path);
    return nullptr;
  }
  float version = 0;
  if (!ChGetFloatToken(f, "TimewarpFileVersion", &version)) {
    std::fclose(f);
    return nullptr;
  }
  ChGetLine(f);
  ChGetLine(f);
  TimewarpResetChannels();
  TimewarpDirty = 1;
  ChannelStruct* result = readBody(f) ? TimewarpChannels[0] : nullptr;
  std::fclose(f);
  return result;
}

int TimewarpDoProcess(ClipRecord* source, ClipRecord* destination, long length, float mix,
                      RenderingModes renderMode, ChannelStruct* timing, long start) {
  if (!source || !destination) return 0;
  TimewarpMakeChannels();
  // A press made before the render started does not stop it.
  if (ModelNeighbours.PointerGetUserInterrupt) ModelNeighbours.PointerGetUserInterrupt();
  bool reversed = length < 0;
  length = std::labs(length);
  int32_t keptSpeed = TimewarpConstantSpeed, keptLength = TimewarpLength, keptField = TimewarpFieldMode;
  float keptMix = TimewarpMix;
  if (timing) {
    TimewarpConstantSpeed = 0;
    ActiveTiming = timingLeaf(timing);
  } else {
    TimewarpConstantSpeed = 1;
    TimewarpLength = int32_t(length);
  }
  TimewarpMix = mix;
  TimewarpFieldMode = renderMode;
  int32_t L = source->Frames;
  TimewarpSourceLength = L;
  TimewarpSourceFrames = source->Frame;
  int result = 0;
  // Unblended at the input's own length, the result shares the input's frames.
  if (mix == 0.0f && length == L && L > 0 && length <= destination->Frames &&
      !(reversed && renderMode == RENDER_FIELDS)) {
    for (long i = 0; i < length; ++i) {
      long j = long(TimewarpSourcePosition(float(start + i) + 1.0f)) - 1;
      if (j > L - 1) j = L - 1;
      if (j < 0) j = 0;
      ClipFrame& e = destination->Frame[reversed ? length - 1 - i : i];
      e.No = clipstore::incFrameRef(source->Frame[j].No);
    }
    result = 1;
  }
  // Blended frames are the render engine's, which is not built yet: nothing is produced.
  TimewarpConstantSpeed = keptSpeed;
  TimewarpLength = keptLength;
  TimewarpFieldMode = keptField;
  TimewarpMix = keptMix;
  ActiveTiming = nullptr;
  return result;
}

void TimewarpSoftEditCurveInit() { TimewarpMakeChannels(); }

void TimewarpUpdateLastEditedLength(long length) {
  TimewarpLength = int32_t(length);
  TimewarpFrames = int32_t(length);
}

void TimewarpScaleChannel(long oldLength, long newLength) {
  if (oldLength <= 0 || !TimewarpChannels[1]) return;
  ChScaleFrames(TimewarpChannels[1], 0.0f, float(newLength) / float(oldLength));
}
