/* The plug-in interface, version 1.0: what zelko looks up in an effect plug-in, the record it
 * passes to every entry point, the control objects a plug-in exports to show its parameters,
 * and the host services a plug-in may call. zelko and every plug-in are built from this one
 * header. Binding is by plain symbol name in both directions: zelko finds the entry points
 * and control objects with the dynamic linker, a plug-in resolves the services against zelko.
 *
 * A plug-in runs inside zelko's process, with zelko's memory and rights (zelko runs with
 * root's rights), so zelko loads only plug-ins it can trust with them. Nothing contains a
 * plug-in's faults: a plug-in that crashes, writes over memory, loops or exits takes zelko
 * with it. The checks zelko makes after each call catch only values a working plug-in gets
 * wrong (a control value out of range, a buffer that is not one of the frame buffers).
 *
 * Plug-ins are C: build them with exceptions enabled (-fexceptions) so that brivoError,
 * which never returns, can unwind through their frames back to zelko's main loop. */
#ifndef ZELKO_PLUGINHOST_BRIVO_H
#define ZELKO_PLUGINHOST_BRIVO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BRIVO_VERSION 1.0f

#define BRIVO_SETUP_PATH_SIZE 1024
#define BRIVO_PUP_TITLES 20
#define BRIVO_STRING_SIZE 200
#define BRIVO_CONTROL_SLOTS 64

/* Control flags of Int and Float controls (String uses only BRIVO_DISPLAY_ONLY). */
#define BRIVO_HORIZONTAL_SIZE 2 /* scales with the frame width when a setup is loaded */
#define BRIVO_VERTICAL_SIZE 4   /* scales with the frame height likewise */
#define BRIVO_NOT_ANIMATED 8    /* gets no animation channel */
#define BRIVO_DISPLAY_ONLY 16   /* the user cannot edit it; the plug-in calls brivoControlUpdate */

/* Modes BrivoInitialise returns; 0 refuses the load. */
#define BRIVO_MODE_PROCESS 1
#define BRIVO_MODE_INTERACTIVE 2
#define BRIVO_MODE_BOTH 3

/* The information record, passed by value: a plug-in's changes to its copy are never seen.
 * Buffers[0 .. ClipCount - 1] hold the current frame of each input during processing;
 * Buffers[ClipCount .. BufferCount - 1] are the plug-in's between calls; Buffers[BufferCount]
 * is zelko's viewer buffer and is never touched. Buffers belong to zelko. */
typedef struct BrivoInfoStruct {
  char SetupPath[BRIVO_SETUP_PATH_SIZE]; /* the plug-in file's path with ".setup" appended */
  int32_t OriginX;      /* window position of image pixel (0, 0): Interact and Overlay only */
  int32_t OriginY;
  int32_t BufferCount;  /* frame buffers the plug-in may use */
  int32_t ClipCount;    /* input clips: BrivoClips clamped to 0 .. BufferCount */
  int32_t PixelCount;   /* width x height */
  int32_t FrameBytes;
  uint8_t ModuleFlag;   /* 1 inside the plug-in's interactive module */
  int32_t CurrentFrame; /* 0-based frame being processed or shown */
  int32_t FrameCount;   /* frames of the longest input */
  int32_t Width;
  int32_t Height;
  int32_t Depth;        /* always 24 */
  uint8_t** Buffers;
  uint8_t Processors;
  uint8_t Page;         /* 0 setup, 1 first controls, 2 animation, 3 second controls */
} BrivoInfoStruct;

/* A control's callback: reason 1 when an edit is complete, 0 at the steps of a numeric drag;
 * returns a frame buffer to show, or null. */
typedef void* (*BrivoControlCallback)(int32_t reason, BrivoInfoStruct info);

/* Control objects, exported as "BrivoPup<slot>", "BrivoInt<slot>", "BrivoFloat<slot>",
 * "BrivoColor<slot>", "BrivoBoolean<slot>" and "BrivoString<slot>" for slots 0 .. 63; the first
 * of these names found for a slot is its control. Titles are printf formats of the value. */
typedef struct BrivoPupControl {
  int32_t value; /* chosen item, 0 .. count - 1 */
  int32_t count; /* at most 20 */
  BrivoControlCallback callback;
  char* titles[BRIVO_PUP_TITLES];
} BrivoPupControl;

typedef struct BrivoIntControl {
  int32_t value, minimum, maximum, increment;
  int32_t flags;
  char* title;
  BrivoControlCallback callback;
} BrivoIntControl;

typedef struct BrivoFloatControl {
  float value, minimum, maximum, increment;
  int32_t flags;
  char* title;
  BrivoControlCallback callback;
} BrivoFloatControl;

typedef struct BrivoColorControl {
  uint32_t value; /* red in bits 0-7, green 8-15, blue 16-23 */
  BrivoControlCallback callback;
  uint32_t reserved[2];
} BrivoColorControl;

typedef struct BrivoBooleanControl {
  uint8_t value; /* 0 or 1 */
  char* title;
  BrivoControlCallback callback;
} BrivoBooleanControl;

typedef struct BrivoStringControl {
  char value[BRIVO_STRING_SIZE]; /* NUL-terminated, at most 199 characters */
  char* title;
  int32_t flags;
  BrivoControlCallback callback;
} BrivoStringControl;

/* Entry points a plug-in defines; the first five are required. */
int32_t BrivoInitialise(BrivoInfoStruct info); /* the mode, 0 refuses */
int32_t BrivoClips(void);                      /* input clips wanted */
int32_t BrivoProcessStart(BrivoInfoStruct info); /* outputs for this input frame, 0: next input */
void* BrivoProcess(BrivoInfoStruct info);      /* one output: one of the frame buffers */
void BrivoUnInitialise(BrivoInfoStruct info);
void* BrivoInteract(BrivoInfoStruct info, int32_t screenX, int32_t screenY, float pressure, float imageX,
                    float imageY, float zoom);
float BrivoVersionInfo(void); /* BRIVO_VERSION; 0.0 is taken as 1.0 */
void BrivoOverlay(BrivoInfoStruct info, float zoom);

typedef int32_t (*BrivoInitialiseFunction)(BrivoInfoStruct info);
typedef int32_t (*BrivoClipsFunction)(void);
typedef int32_t (*BrivoProcessStartFunction)(BrivoInfoStruct info);
typedef void* (*BrivoProcessFunction)(BrivoInfoStruct info);
typedef void (*BrivoUnInitialiseFunction)(BrivoInfoStruct info);
typedef void* (*BrivoInteractFunction)(BrivoInfoStruct info, int32_t screenX, int32_t screenY, float pressure,
                                       float imageX, float imageY, float zoom);
typedef float (*BrivoVersionInfoFunction)(void);
typedef void (*BrivoOverlayFunction)(BrivoInfoStruct info, float zoom);

/* A worker run by brivoMpFork on every processor; it takes the fork's word-sized arguments
 * and may call only brivoMpInfo and the pixel services. */
typedef void (*BrivoMpFunction)(void);

/* Host services zelko exports. */
void brivoSetPermissions(const char* path);
#ifdef __cplusplus
[[noreturn]]
#else
__attribute__((noreturn))
#endif
void brivoError(const char* text); /* null: abandon silently */
void brivoMessage(const char* text);
void brivoCursorBusy(void);
void brivoControlUpdate(int32_t slot);
void brivoReprocess(void);
void brivoViewingDraw(void);
void brivoViewingCursor(int32_t cursor);
/* count (0 .. 6) further arguments, each a word: an intptr_t or a pointer. */
void brivoMpFork(BrivoMpFunction function, int32_t count, ...);
void brivoMpInfo(int32_t* offset, int32_t* count);
int32_t brivoGetFrame(int32_t clip, int32_t index, void* buffer);
void brivoRGBtoYUV(int32_t r, int32_t g, int32_t b, int32_t* y, int32_t* u, int32_t* v);
void brivoYUVtoRGB(int32_t y, int32_t u, int32_t v, int32_t* r, int32_t* g, int32_t* b);
void brivoRGBtoHLS(int32_t r, int32_t g, int32_t b, int32_t* h, int32_t* l, int32_t* s);
void brivoHLStoRGB(int32_t h, int32_t l, int32_t s, int32_t* r, int32_t* g, int32_t* b, int32_t shift);
void brivoToYUV(const void* source, void* destination);
void brivoFromYUV(const void* source, void* destination);
void BrivoToHLS(const void* source, void* destination);
void BrivoFromHLS(const void* source, void* destination, int32_t shift);
void brivoMonochrome(const void* source, void* destination);
void brivoNegative(const void* source, void* destination);
void brivoComposite(const void* front, const void* back, const void* matte, void* result);
void brivoBlur(const void* source, void* destination, int32_t sizeX, int32_t sizeY, int32_t mode);
void brivoResizeBuffer(const void* source, int32_t sourceSize, void* destination, int32_t destinationSize);
void brivoCopyBuffer(const void* source, void* destination);
void brivoCopyChannel(const void* source, int32_t sourceChannel, int32_t sourceSize, void* destination,
                      int32_t destinationChannel, int32_t destinationSize);
void brivoSaveSetup(const char* path);
void brivoLoadSetup(const char* path);

/* The layouts plug-ins are built against (LP64, each field at its natural alignment). */
#ifdef __cplusplus
#define BRIVO_STATIC_ASSERT static_assert
#else
#define BRIVO_STATIC_ASSERT _Static_assert
#endif
#define BRIVO_OFFSET(type, field) __builtin_offsetof(type, field)
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoInfoStruct, OriginX) == 1024, "BrivoInfoStruct layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoInfoStruct, OriginY) == 1028, "BrivoInfoStruct layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoInfoStruct, BufferCount) == 1032, "BrivoInfoStruct layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoInfoStruct, ClipCount) == 1036, "BrivoInfoStruct layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoInfoStruct, PixelCount) == 1040, "BrivoInfoStruct layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoInfoStruct, FrameBytes) == 1044, "BrivoInfoStruct layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoInfoStruct, ModuleFlag) == 1048, "BrivoInfoStruct layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoInfoStruct, CurrentFrame) == 1052, "BrivoInfoStruct layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoInfoStruct, FrameCount) == 1056, "BrivoInfoStruct layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoInfoStruct, Width) == 1060, "BrivoInfoStruct layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoInfoStruct, Height) == 1064, "BrivoInfoStruct layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoInfoStruct, Depth) == 1068, "BrivoInfoStruct layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoInfoStruct, Buffers) == 1072, "BrivoInfoStruct layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoInfoStruct, Processors) == 1080, "BrivoInfoStruct layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoInfoStruct, Page) == 1081, "BrivoInfoStruct layout");
BRIVO_STATIC_ASSERT(sizeof(BrivoInfoStruct) == 1088, "BrivoInfoStruct layout");

BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoPupControl, count) == 4, "BrivoPupControl layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoPupControl, callback) == 8, "BrivoPupControl layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoPupControl, titles) == 16, "BrivoPupControl layout");
BRIVO_STATIC_ASSERT(sizeof(BrivoPupControl) == 176, "BrivoPupControl layout");

BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoIntControl, minimum) == 4, "BrivoIntControl layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoIntControl, maximum) == 8, "BrivoIntControl layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoIntControl, increment) == 12, "BrivoIntControl layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoIntControl, flags) == 16, "BrivoIntControl layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoIntControl, title) == 24, "BrivoIntControl layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoIntControl, callback) == 32, "BrivoIntControl layout");
BRIVO_STATIC_ASSERT(sizeof(BrivoIntControl) == 40, "BrivoIntControl layout");

BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoFloatControl, minimum) == 4, "BrivoFloatControl layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoFloatControl, maximum) == 8, "BrivoFloatControl layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoFloatControl, increment) == 12, "BrivoFloatControl layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoFloatControl, flags) == 16, "BrivoFloatControl layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoFloatControl, title) == 24, "BrivoFloatControl layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoFloatControl, callback) == 32, "BrivoFloatControl layout");
BRIVO_STATIC_ASSERT(sizeof(BrivoFloatControl) == 40, "BrivoFloatControl layout");

BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoColorControl, callback) == 8, "BrivoColorControl layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoColorControl, reserved) == 16, "BrivoColorControl layout");
BRIVO_STATIC_ASSERT(sizeof(BrivoColorControl) == 24, "BrivoColorControl layout");

BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoBooleanControl, title) == 8, "BrivoBooleanControl layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoBooleanControl, callback) == 16, "BrivoBooleanControl layout");
BRIVO_STATIC_ASSERT(sizeof(BrivoBooleanControl) == 24, "BrivoBooleanControl layout");

BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoStringControl, title) == 200, "BrivoStringControl layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoStringControl, flags) == 208, "BrivoStringControl layout");
BRIVO_STATIC_ASSERT(BRIVO_OFFSET(BrivoStringControl, callback) == 216, "BrivoStringControl layout");
BRIVO_STATIC_ASSERT(sizeof(BrivoStringControl) == 224, "BrivoStringControl layout");
#undef BRIVO_OFFSET
#undef BRIVO_STATIC_ASSERT

#ifdef __cplusplus
}
#endif

#endif
