// The mix and dissolve setup files: keyword tokens through the channels' token reader and
// writer, a version line, the creation date, then the body up to "End". A damaged body loads
// nothing: the module's settings and curve are given back as they were before the load.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "channels/chIO.h"
#include "channels/channel_io.h"
#include "effects/dissolve.h"
#include "effects/mix.h"
#include "base/error.h"
#include "base/library_path.h"
#include "base/message.h"
#include "platform/irisgl/gl.h"
#include "shell/library.h"
#include "shell/viewer.h"

char DissolveDirectory[DissolvePathSize] = "";
char DissolveExtension[DissolvePathSize] = "dissolve";
char DissolveFileName[DissolvePathSize] = "";
char MixDirectory[DissolvePathSize] = "";
char MixExtension[DissolvePathSize] = "mix";
long (*DissolveClock)() = [] { return long(std::time(nullptr)); };

constexpr int MessageSetupLoading = 783, MessageSetupSaving = 784;
constexpr int ErrorSetupNotReadable = 502;

namespace {

const char* const MixKeywords[] = {"Name", "Operator", "Field", "Value", "TotalFrames", "Animation", "End", nullptr};
enum { MixName_, MixOperator_, MixField_, MixValue_, MixTotalFrames_, MixAnimation_, MixEnd_ };
const char* const DissolveKeywords[] = {"Name",        "Operator", "Field",     "Value", "TotalFrames",
                                        "Rate",        "Animation", "End",      nullptr};
enum { DisName, DisOperator, DisField, DisValue, DisTotalFrames, DisRate, DisAnimation, DisEnd };

// What one dissolve setup holds, wherever it is kept: the editor's globals, or a
// transition's own values.
struct DissolveValues {
  char* name;
  int32_t* operation;
  int32_t* field;
  float* value;
  int32_t* rate;
  int32_t* totalFrames;
  bool frameMaximum;  // "TotalFrames" also sets the framework's current-frame maximum
  ChannelStruct* curve;
};

DissolveValues editorValues() {
  return {DissolveFileName,
          &DissolveOperation,
          &DissolveInfo.fieldMode,
          &DissolveMixParam.numeric.FloatValue,
          &DissolveRateNumeric.Value,
          &ModuleFramesNumeric.Value,
          true,
          DissolveChannels};
}

// A transition's setup as the clip model reads it back: kept apart from the editor.
struct TransitionSetup {
  char name[DissolvePathSize] = "";
  int32_t operation = 0, field = 0, rate = 0, totalFrames = 0;
  float value = 0.0f;
  ChannelStruct* curve = nullptr;
  DissolveValues values() { return {name, &operation, &field, &value, &rate, &totalFrames, false, curve}; }
};
TransitionSetup Transition;

char SavedName[DissolvePathSize];

// What a body read may change, taken before the read: given back when the body does not read.
// The curve's keys and settings are exchanged back into the module's own channel, which its
// menus and channel editor hold.
class KeptSetup {
 public:
  KeptSetup(const DissolveValues& v, char* setupName)
      : values(v), setupName(setupName), operation(*v.operation), field(*v.field), rate(v.rate ? *v.rate : 0),
        totalFrames(*v.totalFrames), frameMaximum(ModuleFrameNumeric.Max), value(*v.value),
        curve(v.curve ? ChCopy(v.curve) : nullptr) {
    std::snprintf(name, sizeof name, "%s", v.name);
    std::snprintf(shownName, sizeof shownName, "%s", setupName ? setupName : "");
  }
  KeptSetup(const KeptSetup&) = delete;
  KeptSetup& operator=(const KeptSetup&) = delete;
  ~KeptSetup() { ChDispose(&curve); }

  void restore() {
    std::snprintf(values.name, DissolvePathSize, "%s", name);
    if (setupName) std::snprintf(setupName, sizeof shownName, "%s", shownName);
    *values.operation = operation;
    *values.field = field;
    if (values.rate) *values.rate = rate;
    *values.totalFrames = totalFrames;
    ModuleFrameNumeric.Max = frameMaximum;
    *values.value = value;
    ChExchangeContents(values.curve, curve);
  }

 private:
  DissolveValues values;
  char* setupName;
  char name[DissolvePathSize], shownName[1024];
  int32_t operation, field, rate, totalFrames, frameMaximum;
  float value;
  ChannelStruct* curve;
};

void header(FILE* f, const char* keyword, const char* version) {
  ChSetIndentLevel(0);
  ChPutStringToken(f, keyword, version);
  const std::time_t now = std::time_t(DissolveClock());
  ChPutStringToken(f, "CreationDate", std::ctime(&now));
  ChPutCR(f);
}

int32_t readHeader(FILE* f, const char* keyword) {
  float version = 0;
  if (!ChGetFloatToken(f, keyword, &version)) return 0;
  ChGetLine(f);
  ChGetLine(f);
  return 1;
}

// False when the curve could not be written: the channel writer leaves an empty block for a
// channel holding a number no reader takes, and the body is still written to its end.
bool animation(FILE* f, ChannelStruct* curve) {
  ChPutString(f, "Animation");
  ChSetIndentOffset(1);
  const bool written = !curve || ChSaveGroupAscii(f, curve) != 0;
  ChSetIndentOffset(0);
  ChSetIndentLevel(0);
  ChPutString(f, "End");
  return written;
}

bool dissolveBody(FILE* f, const DissolveValues& v) {
  ChSetIndentOffset(0);
  ChSetIndentLevel(0);
  ChPutIntToken(f, "Field", *v.field);
  ChPutIntToken(f, "Operator", *v.operation);
  ChPutFloatToken(f, "Value", *v.value);
  ChPutIntToken(f, "Rate", *v.rate);
  ChPutIntToken(f, "TotalFrames", *v.totalFrames);
  return animation(f, v.curve);
}

bool mixBody(FILE* f) {
  ChSetIndentOffset(0);
  ChSetIndentLevel(0);
  ChPutIntToken(f, "Field", MixInfo.fieldMode);
  ChPutIntToken(f, "Operator", MixOperation);
  ChPutIntToken(f, "TotalFrames", ModuleFramesNumeric.Value);
  return animation(f, MixChannel);
}

int32_t totalFrames(FILE* f, int32_t* into, bool frameMaximum) {
  int32_t n = 0;
  if (!ChGetInt(f, &n)) return 0;
  *into = n;
  if (frameMaximum) ModuleFrameNumeric.Max = n;
  return 1;
}

int32_t dissolveToken(FILE* f, int index, const DissolveValues& v) {
  switch (index) {
    case DisName: return ChGetString(f, v.name, DissolvePathSize);
    case DisOperator: return ChGetInt(f, v.operation);
    case DisField: return ChGetInt(f, v.field);
    case DisValue: return ChGetFloat(f, v.value);
    case DisTotalFrames: return totalFrames(f, v.totalFrames, v.frameMaximum);
    case DisRate: return ChGetInt(f, v.rate);
    case DisAnimation: return v.curve ? ChReadGroupAscii(f, v.curve) : 0;
    default: return 0;
  }
}

// Tokens up to the table's "End" row: 1 there, 0 at the first damage. The channel group's
// reader leaves the group's closing "ChannelEnd" unread: after the curve it is passed over.
template <typename Apply>
int32_t readBody(FILE* f, const char* const* table, int end, int curve, Apply apply) {
  char word[100];
  if (!ChGetString(f, word)) return 0;
  int index = ChTokenParse(table, word);
  while (index != end) {
    if (index < 0 || !apply(f, index)) return 0;
    if (!ChGetString(f, word)) return 0;
    if (index == curve && std::strcmp(word, "ChannelEnd") == 0 && !ChGetString(f, word)) return 0;
    index = ChTokenParse(table, word);
  }
  return 1;
}

int32_t readDissolveBody(FILE* f, const DissolveValues& v) {
  return readBody(f, DissolveKeywords, DisEnd, DisAnimation,
                  [&](FILE* file, int i) { return dissolveToken(file, i, v); });
}

// A setup whose curve could not be written leaves the old file in place.
void finish(FILE* f, const char* path, bool written) {
  if (!written) {
    LibraryAbandonRefused(f);
    ErrorUnix("%s", path);
  }
  LibraryCloseStream(f, path);
  LibrarySetPermissions(path);
}

// The editor's length after a load: the one the curve read ends at (its end key lies a frame
// after the transition's last), so that a length entered next scales the curve from there.
// The "Rate" field keeps what the file gave.
void loadedLength() {
  const int32_t n = ChGetSize(DissolveChannels);
  if (n < 1) return;
  const double length = std::round(double(ChKeyGetFrame(ChGetKeyFromIndex(DissolveChannels, n - 1))) - 1.0 -
                                   double(DissolveStartFrame));
  if (length >= 1.0) DissolveLength = int32_t(std::min(length, double(INT32_MAX)));
}

// The proxy of a setup: the module's current result.
void saveProxy(const char* path, ModuleInfoStruct* info) {
  if (ModuleInfo != info || !info->result) return;
  ModuleCurrentFrame();
  LibrarySaveProxy(path, info->result);
}

}  // namespace

// ---- mix ----

void MixSaveHeader(FILE* f) { header(f, "MixFileVersion", "1.0"); }

void MixSaveSetup(FILE* f) { mixBody(f); }

int32_t MixReadHeader(FILE* f) { return readHeader(f, "MixFileVersion"); }

int32_t MixReadToken(FILE* f, int index) {
  switch (index) {
    case MixName_: return ChGetString(f, MixFileName);
    case MixOperator_: return ChGetInt(f, &MixOperation);
    case MixField_: return ChGetInt(f, &MixInfo.fieldMode);
    case MixValue_: return ChGetFloat(f, &MixParam.numeric.FloatValue);
    case MixTotalFrames_: return totalFrames(f, &ModuleFramesNumeric.Value, true);
    case MixAnimation_: return MixChannel ? ChReadGroupAscii(f, MixChannel) : 0;
    default: return 0;
  }
}

int32_t MixReadSetup(FILE* f) { return readBody(f, MixKeywords, MixEnd_, MixAnimation_, MixReadToken); }

void MixSaveFromLibrary(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(MixDirectory, MixExtension, name, path, sizeof path);
  if (!LibraryCheckOverwrite(path)) return;
  MessageDisplay(MessageSetupSaving, "MIX", path);
  FILE* f = LibraryCreateStream(path);
  std::snprintf(MixName, sizeof MixName, "%s", name ? name : "");
  MixSaveHeader(f);
  finish(f, path, mixBody(f));
  if (ModuleInfo == &MixInfo) {
    frontbuffer(0);
    backbuffer(1);
    wmpack(0xffffff);
    ViewingDraw(0);
    wmpack(0xffffffff);
  }
  saveProxy(path, &MixInfo);
}

void MixLoadFromLibrary(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(MixDirectory, MixExtension, name, path, sizeof path);
  MessageDisplay(MessageSetupLoading, "MIX", path);
  KeptSetup kept({MixFileName, &MixOperation, &MixInfo.fieldMode, &MixParam.numeric.FloatValue, nullptr,
                  &ModuleFramesNumeric.Value, true, MixChannel},
                 MixName);
  std::snprintf(MixName, sizeof MixName, "%s", "Untitled");
  FILE* f = std::fopen(path, "r");
  if (!f) ErrorUnix("%s", path);
  if (!MixReadHeader(f)) {
    std::fclose(f);
    return;
  }
  ModuleBackup(&MixInfo, 1);
  if (!MixReadSetup(f)) {
    std::fclose(f);
    kept.restore();
    Error(ErrorSetupNotReadable, "MIX", path);
  }
  if (ModuleInfo == &MixInfo) {
    MixUpdate();
    ModuleCurrentFrame();
    ModuleGetChannelValues(float(ModuleFrameNumeric.Value));
  }
  std::snprintf(MixName, sizeof MixName, "%s", name ? name : "");
  std::fclose(f);
}

// ---- dissolve ----

void DissolveSaveHeader(FILE* f) { header(f, "DissolveFileVersion", "2.0"); }
void DissolveSaveSetup(FILE* f) { dissolveBody(f, editorValues()); }
int32_t DissolveReadHeader(FILE* f) { return readHeader(f, "DissolveFileVersion"); }
int32_t DissolveReadToken(FILE* f, int index) { return dissolveToken(f, index, editorValues()); }
int32_t DissolveReadSetup(FILE* f) { return readDissolveBody(f, editorValues()); }

void DissolveSaveFromLibrary(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(DissolveDirectory, DissolveExtension, name, path, sizeof path);
  if (!LibraryCheckOverwrite(path)) return;
  FILE* f = LibraryCreateStream(path);
  DissolveSaveHeader(f);
  finish(f, path, dissolveBody(f, editorValues()));
  saveProxy(path, &DissolveInfo);
}

const char* DissolveSave(const char* name, const char* fallback, int silent) {
  const char* use = name && *name ? name : (fallback ? fallback : "");
  char path[LibraryPathSize];
  LibraryMakePath(DissolveDirectory, DissolveExtension, use, path, sizeof path);
  if (!silent) {
    if (!LibraryCheckOverwrite(path)) {
      use = fallback ? fallback : "";
      LibraryMakePath(DissolveDirectory, DissolveExtension, use, path, sizeof path);
    }
    MessageDisplay(MessageSetupSaving, "DISSOLVE", path);
  }
  std::snprintf(SavedName, sizeof SavedName, "%s", use);
  FILE* f = LibraryCreateStream(path);
  DissolveSaveHeader(f);
  finish(f, path, dissolveBody(f, editorValues()));
  saveProxy(path, &DissolveInfo);
  return SavedName;
}

ChannelStruct* DissolveLoadChannel(const char* name, int report) {
  char path[LibraryPathSize];
  LibraryMakePath(DissolveDirectory, DissolveExtension, name ? name : "", path, sizeof path);
  FILE* f = std::fopen(path, "r");
  if (!f) {
    if (report) ErrorUnix("%s", path);
    return nullptr;
  }
  ChannelStruct* result = nullptr;
  if (DissolveReadHeader(f)) {
    KeptSetup kept(editorValues(), nullptr);
    const int32_t interpolation = DissolveInfo.interpType, extrapolation = DissolveInfo.extrapType,
                  editMode = DissolveInfo.editMode;
    DissolveResetAll();
    if (DissolveReadSetup(f)) {
      result = DissolveChannels;
    } else {
      // A body that does not read loads nothing: the editor as it was, and no curve.
      kept.restore();
      DissolveInfo.interpType = interpolation;
      DissolveInfo.extrapType = extrapolation;
      DissolveInfo.editMode = editMode;
      if (report) {
        std::fclose(f);
        Error(ErrorSetupNotReadable, "DISSOLVE", path);
      }
    }
  }
  std::fclose(f);
  return result;
}

void DissolveLoadFromLibrary(char* name) {
  ModuleBackup(&DissolveInfo, 1);
  if (!DissolveLoadChannel(name, 1)) return;
  loadedLength();
  if (ModuleInfo != &DissolveInfo) return;
  ModuleUpdateSetup(&DissolveInfo);
  ModuleCurrentFrame();
  ModuleGetChannelValues(float(ModuleFrameNumeric.Value));
}

const char* DissolveSaveTransition(const char* name, DissolveTypes type, RenderingModes mode, long length,
                                   ChannelStruct* curve) {
  const char* use = name ? name : "";
  char path[LibraryPathSize];
  LibraryMakePath(DissolveDirectory, DissolveExtension, use, path, sizeof path);
  std::snprintf(SavedName, sizeof SavedName, "%s", use);
  int32_t operation = type, field = mode, n = int32_t(length);
  // The value field holds the curve at the first frame of the transition.
  float value = curve ? ChGetInterpolatedValue(curve->child ? curve->child : curve, 1.0f) : 0.0f;
  DissolveValues own = {SavedName, &operation, &field, &value, &n, &n, false, curve};
  FILE* f = LibraryCreateStream(path);
  DissolveSaveHeader(f);
  finish(f, path, dissolveBody(f, own));
  return SavedName;
}

ChannelStruct* DissolveLoadTransition(const char* name, int report) {
  char path[LibraryPathSize];
  LibraryMakePath(DissolveDirectory, DissolveExtension, name ? name : "", path, sizeof path);
  FILE* f = std::fopen(path, "r");
  if (!f) {
    if (report) ErrorUnix("%s", path);
    return nullptr;
  }
  ChannelStruct* result = nullptr;
  if (DissolveReadHeader(f)) {
    if (!Transition.curve) Transition.curve = ChAllocate("Dissolve");
    ChClear(Transition.curve);
    // The file does not hold the curve's value range: give it the editor's, so that a curve
    // overshooting between its keys still gives weights within 0..1.
    ChSetValueClipping(Transition.curve, 1, DissolveMixParam.numeric.FloatMin, DissolveMixParam.numeric.FloatMax);
    readDissolveBody(f, Transition.values());
    // A body that stops before its curve leaves no keys, which would render as a cut: no
    // curve, so that the S-curve is used.
    if (ChGetSize(Transition.curve) > 0) result = Transition.curve;
  }
  std::fclose(f);
  return result;
}
