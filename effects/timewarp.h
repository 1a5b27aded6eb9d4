// The timewarp effect: the module's render settings and channel tree, the engine that maps
// output time onto source frames and blends them through a cache of decoded frames, the setup
// files that keep a clip's curves, and the module's menus and curve editing.
#pragma once

#include <cstdint>
#include <ctime>

#include "base/numeric_record.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "model/clip_desktop.h"
#include "shell/menu.h"

constexpr int TimewarpPathSize = 1024;

extern char TimewarpDirectory[TimewarpPathSize];
extern char TimewarpExtension[TimewarpPathSize];
extern char TimewarpSetupName[TimewarpPathSize];

// Render settings.
extern int32_t TimewarpConstantSpeed;          // 1 constant speed, 0 animated by "Timing"
extern NumericRecord TimewarpLengthNumeric;    // result frames in constant mode (negative: reversed)
extern NumericRecord TimewarpFramesNumeric;    // result frames in animated mode
extern NumericRecord TimewarpFrameNumeric;     // current output frame, 1-based
extern NumericRecord TimewarpMixNumeric;       // blending window in output frames (float)
extern NumericRecord TimewarpPreTrailNumeric;  // trail lengths in output frames (float)
extern NumericRecord TimewarpPostTrailNumeric;
extern NumericRecord TimewarpPreWeightNumeric;  // weight in percent at a trail's far end
extern NumericRecord TimewarpPostWeightNumeric;
extern int32_t TimewarpFieldMode;  // 0 frames, 1 fields
extern int32_t TimewarpTrailMode;  // 1: animated windows from the trail curves
extern int32_t TimewarpDirty;      // the current frame's picture must be rendered again
extern int32_t TimewarpSourceLength;
extern ClipFrame* TimewarpSourceFrames;
// The edit page's source, kept as its record: the length and entries above are taken from it
// again before each read on the page, since the clip may be cut or deleted under the open
// page (a background load ending short or with nothing). `role` is the desktop role the
// record came from, or null: a record its role has let go has gone and reads as no frames.
// At most `length` frames are read; without a record the length is `length` itself.
void TimewarpSourceKeep(ClipRecord* clip, ClipRecord* const* role, int32_t length);
void TimewarpSourceRelease();  // the length and entries are the caller's own again
bool TimewarpSourceRefresh();  // false once the kept record has gone
extern int32_t TimewarpUpdateMode;  // moving the current frame moves the keyed curves

// The channel tree: [0] group "TimeWarp", [1] "Timing", [2] group "Mix", [3] "Mix",
// [4] group "Trail", [5] "Pre_Trail", [6] "Post_Trail", [7] "Pre_Weight", [8] "Post_Weight".
constexpr int TimewarpChannelCount = 9;
extern ChannelStruct* TimewarpChannels[TimewarpChannelCount];
extern ChannelEditorStruct* TimewarpEditor;
void TimewarpMakeChannels();
void TimewarpResetChannels();
void TimewarpDefaultKeys(int32_t all);

// The source-frame cache: 15 entries of decoded source frames.
constexpr int TimewarpCacheSize = 15;
struct TimewarpCacheEntry {
  float key;     // -1 empty; k source frame k (0-based); k + 0.5 the frame rebuilt from its second field
  uint32_t age;  // output frames rendered since last used
  uint8_t* buffer;
};
extern TimewarpCacheEntry TimewarpCache[TimewarpCacheSize];

float TimewarpSourcePosition(float t);
int32_t TimewarpWeightIndex(float p);
// The weight of each source field of the last render: index 2k, 2k + 1 for frame k's fields.
const float* TimewarpWeights();
uint8_t* TimewarpSourceFrame(float p);
// `exclude`: an entry that must not be chosen (the first field's while its frame is split).
int32_t TimewarpCacheVictim(int32_t exclude = -1);
float TimewarpTrailWeight(float total, float distance, float weightPercent);
void TimewarpRenderFrame(uint8_t* dest, float t);
void TimewarpRenderFields(int32_t n);
void TimewarpSetupRender();
void TimewarpResetCache();
void TimewarpFrameChanged(int32_t update);
void TimewarpRefreshValues();
// After a load: every field shown from a curve takes that curve's value, keyed or not.
void TimewarpTakeLoadedValues();
void TimewarpRenderCurrent();
// Result buffers A and B (bound at the first render set-up).
uint8_t* TimewarpResultA();
uint8_t* TimewarpResultB();

// Fills `destination` with `length` frames of `source` played through the timing (negative:
// in reverse order). Returns 1 when every frame was produced, 0 when nothing was done or the
// user interrupted.
int TimewarpDoProcess(ClipRecord* source, ClipRecord* destination, long length, float mix,
                      RenderingModes renderMode, ChannelStruct* timing, long start);

// Setup files.
const char* TimewarpSave(const char* name, const char* fallback, int quiet);
void TimewarpSaveFromLibrary(const char* name);
ChannelStruct* TimewarpLoadChannel(const char* name, int verbose);
// The clock of "CreationDate"; the system's unless a test fixes it.
extern std::time_t (*TimewarpClock)(std::time_t*);

// The module: length modes, selections, clip creation and the edit page.
extern int32_t TimewarpLengthMode;  // 0 frames, 1 percent, 2 seconds
extern NumericRecord TimewarpPercentNumeric;
extern NumericRecord TimewarpTimeNumeric;
extern NumericRecord TimewarpEntryNumeric;
extern int32_t TimewarpShow, TimewarpSourceMode, TimewarpMenuPage, TimewarpChModeValue;
extern int32_t TimewarpAutoKey;
extern MenuFunctionRecord TimewarpMenuFunctions[];
void TimewarpUpdateLengths();
void TimewarpLengthChanged(int16_t code);
void TimewarpPercentChanged(int16_t code);
void TimewarpTimeChanged(int16_t code);
void TimewarpProcess();
// What a timewarp clip is made from.
struct TWParams {
  MoClip* source = nullptr;  // the front clip's clip object
  float mix = 0.0f;
  int32_t length = 0;  // result frames, negative for reversed
  int32_t renderMode = 0;
  MoClip* clip = nullptr;  // the clip made
  int16_t destinationReel = 0;
  ChannelStruct* channel = nullptr;  // copy of the channel tree, or null
};
MoClip* TimewarpCreateClip(TWParams* params);
void TimewarpForceProcess();
void TimewarpChMode();
void TimewarpSelect();
void TimewarpSame();
void TimewarpEdit();
void TimewarpEnd();
void ReverseSelect();
void ReverseSame();
int32_t TimewarpEditing();
bool TimewarpViewerIsCurrent();

// What the soft edit calls when it edits a timewarp shot.
void TimewarpSoftEditCurveInit();
void TimewarpUpdateLastEditedLength(long length);
void TimewarpScaleChannel(long oldLength, long newLength);
