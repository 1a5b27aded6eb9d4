/* The host's test plug-in, built once for each row of the table in ../CMakeLists.txt: the
 * definitions leave out entry points, choose the version, the mode, the input count and the
 * buffer BrivoProcess returns, and which control records it exports. Every build inverts
 * buffer 0 into the first free buffer, counts its calls and records the identity each entry
 * point ran under; the test sets how many inputs it asks for and how many outputs it gives. */
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include "pluginhost/brivo.h"

#ifndef MODE
#define MODE 1
#endif
#ifndef CLIPS
#define CLIPS 1
#endif

enum { EntryInitialise, EntryClips, EntryProcessStart, EntryProcess, EntryUnInitialise, EntryInteract, EntryVersion,
       EntryOverlay, EntryCallback, EntryCount };

const char TestName[] = PLUGIN_NAME;
int32_t TestCalls[EntryCount];
int32_t TestUid[EntryCount], TestEuid[EntryCount];
BrivoInfoStruct TestLastInfo;
/* What BrivoProcessStart returns: 1 output for each input frame; at the last frame of the
 * inputs TestOutputsAtLast when it is not negative. */
int32_t TestOutputs = 1;
int32_t TestOutputsAtLast = -1;
/* What BrivoClips returns. */
int32_t TestClips = CLIPS;
/* Set by the test: BrivoProcessStart raises an error through brivoError. */
int32_t TestRaise = 0;
/* Set by the test: BrivoUnInitialise keeps the controls through brivoSaveSetup under this
 * name, as the delivered plug-ins that keep their controls do. */
char TestSaveAtClose[64];

static void enter(int entry) {
  ++TestCalls[entry];
  TestUid[entry] = (int32_t)getuid();
  TestEuid[entry] = (int32_t)geteuid();
}

/* The input frame of each BrivoProcessStart call, the first 64 since the test cleared it. */
int32_t TestStartFrames[64];
int32_t TestStartFrameCount = 0;

/* Set by the test: the entry points of the set bits (1 BrivoProcessStart, 2 BrivoProcess,
 * 4 BrivoOverlay) ask for a reprocess or a viewer redraw from inside themselves. The deepest
 * nesting of those entry points is kept; past depth 20 they ask no more, so a host that enters
 * them again fails the test instead of overflowing its stack. */
int32_t TestReprocessIn = 0, TestDrawIn = 0;
int32_t TestDepth = 0, TestMaxDepth = 0;

static void askFromInside(int32_t bit) {
  if (!((TestReprocessIn | TestDrawIn) & bit)) return;
  if (++TestDepth > TestMaxDepth) TestMaxDepth = TestDepth;
  if (TestDepth < 20) {
    if (TestReprocessIn & bit) brivoReprocess();
    if (TestDrawIn & bit) brivoViewingDraw();
  }
  --TestDepth;
}

/* The reasons of the last 64 control callbacks, and whether reason 0 returns no buffer. */
int32_t TestReasons[64];
int32_t TestReasonCount = 0;
int32_t TestNullAtReason0 = 0;

#if defined(CONTROLS_GOOD) || defined(CONTROLS_BAD)
static void* callback(int32_t reason, BrivoInfoStruct info) {
  enter(EntryCallback);
  TestLastInfo = info;
  if (TestReasonCount < 64) TestReasons[TestReasonCount++] = reason;
  if (reason == 0 && TestNullAtReason0) return 0;
  return info.Buffers[info.ClipCount];
}
#endif

#if defined(CONTROLS_GOOD)
BrivoPupControl BrivoPup0 = {1, 3, callback, {"Soft", "Medium", "Hard"}};
BrivoBooleanControl BrivoBoolean1 = {1, "Invert", callback};
BrivoStringControl BrivoString2 = {"name", "Name: %s", 0, callback};
BrivoIntControl BrivoInt6 = {5, 0, 100, 1, 0, "Blur: %d", callback};
BrivoFloatControl BrivoFloat7 = {0.5f, 0.0f, 1.0f, 0.1f, BRIVO_HORIZONTAL_SIZE, "Mix: %f", callback};
BrivoColorControl BrivoColor8 = {0x00FF8040u, callback, {0, 0}};
BrivoFloatControl BrivoFloat40 = {1.0f, 0.0f, 2.0f, 0.1f, BRIVO_NOT_ANIMATED, "Gain: %f", 0};
#if defined(DISPLAY_ONLY)
/* A value the plug-in shows and the user cannot edit. */
BrivoIntControl BrivoInt9 = {7, 0, 10, 1, BRIVO_DISPLAY_ONLY | BRIVO_NOT_ANIMATED, "Shown: %d", callback};
#endif
#elif defined(CONTROLS_LOW)
/* The highest slot is 20: one control page. Numeric controls in the setup slots 3 and 5,
 * which never animate; slot 3 scales with the frame width, slot 20 with its height. */
BrivoIntControl BrivoInt3 = {4, 0, 1000, 1, BRIVO_HORIZONTAL_SIZE, "Width: %d", 0};
BrivoFloatControl BrivoFloat5 = {0.5f, 0.0f, 1.0f, 0.1f, 0, "Setup: %f", 0};
BrivoIntControl BrivoInt20 = {100, 0, 1000, 1, BRIVO_VERTICAL_SIZE, "Height: %d", 0};
#elif defined(CONTROLS_INT_AND_FLOAT)
BrivoIntControl BrivoInt9 = {3, 0, 10, 1, 0, "Int: %d", 0};
BrivoFloatControl BrivoFloat9 = {0.25f, 0.0f, 1.0f, 0.1f, 0, "Float: %f", 0};
#elif defined(CONTROLS_BAD)
/* Values a careless plug-in leaves; the host brings them back into range after every call. */
BrivoPupControl BrivoPup10 = {0, 25, callback, {"a", "b"}};
BrivoPupControl BrivoPup11 = {-1, 3, callback, {"a", "b", "c"}};
BrivoPupControl BrivoPup12 = {30, 3, callback, {"a", "b", "c"}};
BrivoStringControl BrivoString13 = {{0}, "Text: %s", 0, callback};
BrivoIntControl BrivoInt14 = {1, 0, 10, 1, 0, 0, callback};
BrivoBooleanControl BrivoBoolean15 = {7, "Flag", callback};
static char longTitle[301];
#elif defined(CONTROLS_64)
/* A control in every slot, a Pup, an Int, a Float and a Boolean in turn: the most checks a
 * call can be followed by. */
#define QUAD(p, i, f, b)                                              \
  BrivoPupControl BrivoPup##p = {0, 2, 0, {"a", "b"}};                 \
  BrivoIntControl BrivoInt##i = {1, 0, 10, 1, 0, "Int: %d", 0};        \
  BrivoFloatControl BrivoFloat##f = {0.5f, 0, 1, 0.1f, 0, "F: %f", 0}; \
  BrivoBooleanControl BrivoBoolean##b = {1, "B", 0};
QUAD(0, 1, 2, 3) QUAD(4, 5, 6, 7) QUAD(8, 9, 10, 11) QUAD(12, 13, 14, 15)
QUAD(16, 17, 18, 19) QUAD(20, 21, 22, 23) QUAD(24, 25, 26, 27) QUAD(28, 29, 30, 31)
QUAD(32, 33, 34, 35) QUAD(36, 37, 38, 39) QUAD(40, 41, 42, 43) QUAD(44, 45, 46, 47)
QUAD(48, 49, 50, 51) QUAD(52, 53, 54, 55) QUAD(56, 57, 58, 59) QUAD(60, 61, 62, 63)
#undef QUAD
#endif

#ifndef MISSING_INITIALISE
int32_t BrivoInitialise(BrivoInfoStruct info) {
  enter(EntryInitialise);
  TestLastInfo = info;
  /* The plug-in keeps no state of its own: a file at its setup path is one it cannot read,
   * and its initialisation fails as that of a plug-in whose state is damaged. */
  if (access(info.SetupPath, F_OK) == 0) brivoError("cannot read the state file");
#if defined(CONTROLS_BAD)
  memset(BrivoString13.value, 'x', sizeof BrivoString13.value);
  memset(longTitle, 't', 300);
  BrivoInt14.title = longTitle;
#endif
  return MODE;
}
#endif

#ifndef MISSING_CLIPS
int32_t BrivoClips(void) {
  enter(EntryClips);
  return TestClips;
}
#endif

#ifndef MISSING_PROCESSSTART
int32_t BrivoProcessStart(BrivoInfoStruct info) {
  enter(EntryProcessStart);
  TestLastInfo = info;
  if (TestStartFrameCount < 64) TestStartFrames[TestStartFrameCount++] = info.CurrentFrame;
  if (TestRaise) brivoError("raised by the plug-in");
  askFromInside(1);
#if defined(CONTROLS_BAD)
  BrivoPup12.value = 30;
  BrivoBoolean15.value = 5;
  BrivoString13.value[199] = 'x';
#endif
  if (TestOutputsAtLast >= 0 && info.CurrentFrame >= info.FrameCount - 1) return TestOutputsAtLast;
  return TestOutputs;
}
#endif

#if defined(CALLS_LACKING)
void brivoNoSuchService(void);
#endif

#ifndef MISSING_PROCESS
#if defined(RESULT_STATIC)
static uint32_t foreign[64];
#endif
void* BrivoProcess(BrivoInfoStruct info) {
  enter(EntryProcess);
  TestLastInfo = info;
#if defined(CALLS_LACKING)
  brivoNoSuchService();
#endif
  uint8_t* out = info.Buffers[info.ClipCount];
  brivoNegative(info.Buffers[0], out);
  askFromInside(2);
#if defined(RESULT_MISALIGNED)
  return out + 2;
#elif defined(RESULT_STATIC)
  return foreign;
#elif defined(RESULT_OFFSET)
  return info.Buffers[0] + 4;
#elif defined(RESULT_VIEWER)
  return info.Buffers[info.BufferCount];
#else
  return out;
#endif
}
#endif

#ifndef MISSING_UNINITIALISE
void BrivoUnInitialise(BrivoInfoStruct info) {
  enter(EntryUnInitialise);
  TestLastInfo = info;
  if (TestSaveAtClose[0]) brivoSaveSetup(TestSaveAtClose);
}
#endif

#ifdef VERSION
float BrivoVersionInfo(void) {
  enter(EntryVersion);
  return VERSION;
}
#endif

#ifdef INTERACTIVE
void* BrivoInteract(BrivoInfoStruct info, int32_t screenX, int32_t screenY, float pressure, float imageX,
                    float imageY, float zoom) {
  (void)screenX, (void)screenY, (void)pressure, (void)imageX, (void)imageY, (void)zoom;
  enter(EntryInteract);
  TestLastInfo = info;
  return 0;
}
void BrivoOverlay(BrivoInfoStruct info, float zoom) {
  (void)zoom;
  enter(EntryOverlay);
  TestLastInfo = info;
  askFromInside(4);
}
#endif
