// Stabilizer contexts: a fixed set of trackers, each described by animation channels (a
// reference box, a search box, the measured shift and a user offset), with the image buffers,
// frame callbacks and settings that tracking works on. Owners open a context once, lend it
// their buffers and callbacks each time they enter one of its modes, and read the results from
// its channels. Then the tracker's reference capture, the FFT match of the reference in a frame
// and the sub-pixel refinement of a match, the choice of the reference for a frame, the
// tracking of a frame, and the stabilised or composited result image. Main loop only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "channels/chEdit.h"
#include "channels/channel.h"
#include "base/numeric_record.h"
#include "shell/viewer.h"
#include "stabilizer/rgbfft.h"

struct StabStruct;

// Blue mean, blue mean absolute deviation, green mean, green deviation, red mean, red deviation.
using ColourStatistics = std::array<float, 6>;
// Blue luminance, blue edge, green luminance, green edge, red luminance, red edge correlation.
using CorrelationValues = std::array<float, 6>;

// Loads the frame into the buffer: nonzero when a new picture was loaded, 0 when the buffer
// already held that frame.
using StabReadFrame = int32_t (*)(StabStruct* ctx, int32_t frame, uint8_t* buffer);
// Writes a result frame: nonzero on success.
using StabWriteFrame = int32_t (*)(StabStruct* ctx, int32_t frame, uint8_t* buffer);
using StabExitCallback = void (*)();

struct StabTrackerStruct {
  int32_t active;
  uint8_t* patchBuffer;
  ChannelStruct* channel;
  ChannelStruct* refChannel;
  ChannelStruct *refX, *refY;
  ChannelStruct *refWidth, *refHeight;
  ChannelStruct* trackChannel;
  ChannelStruct *trackX, *trackY;
  ChannelStruct *trackWidth, *trackHeight;
  ChannelStruct* shiftChannel;
  ChannelStruct *shiftX, *shiftY;
  ChannelStruct* offsetChannel;
  ChannelStruct *offsetX, *offsetY;
  ChannelStruct *refDx, *refDy;
  float refOffsetX, refOffsetY;
  int32_t fixedRef;
  int32_t fixedX, fixedY;
  int32_t refCentreX, refCentreY;
  int32_t refHalfWidth, refHalfHeight;
  int32_t fftWidth, fftHeight;
  int32_t defaultRefFrame;
  int32_t cachedRefFrame;
  ColourStatistics refStatistics;
  CorrelationValues autoValues;
  CorrelationValues crossValues;
  int32_t rejectedFrame;
  ColourStatistics rejectedStatistics;
  CorrelationValues rejectedValues;
  float rejectedX, rejectedY;
};

struct StabImageSlot {
  uint8_t* buffer;
  int32_t width;
};
struct StabReadSlot {
  StabReadFrame callback;
  void* data;
};

// The most frames the average and jitter filters take.
constexpr int32_t StabAverageMost = 100;

struct StabStruct {
  int32_t nbTrackers;
  int32_t currentTrack;
  int32_t mode;  // 0 stabilizing, 1 compositing, 2 tracking
  int32_t entered;
  int32_t frameWidth, frameHeight;
  int32_t nbFrames;
  int32_t currentFrame;
  int32_t loadedFrame[3];
  int32_t resultFrame;
  int32_t resultOversampling;
  int32_t resultTrack;
  float resultShiftX, resultShiftY;
  uint8_t resultColor[3];
  int32_t resultWrapAround;
  int32_t menuPage;
  int32_t autoKey;
  int32_t editMode;
  int32_t showPath;
  float tolerance;
  int32_t average;
  uint8_t color[3];
  int32_t matchLuminance;
  int32_t matchEdges;
  int32_t oversampling;
  int32_t wrapAround;
  ChannelEditorStruct* editor;
  ChannelStruct* channels;
  StabTrackerStruct* trackers;
  Viewer* viewer;
  uint8_t* displayBuffer;
  StabImageSlot image[5];
  uint8_t* fftBuffer;
  uint32_t fftBufferSize;
  uint32_t patchBufferSize;
  uint8_t* patchArea;  // the lent patch area: a rebuilt tracker array loses its shares
  StabReadSlot readFrame[3];
  StabWriteFrame writeFrame;
  void* writeData;
  StabExitCallback exitCallback;
};

enum : int32_t { StabModeStabilizing = 0, StabModeCompositing = 1, StabModeTracking = 2 };

// Flush bits: loaded frames of slots 0, 1, 2, rejected matches, the result image, the cached
// references.
enum : uint32_t {
  StabFlushSlot0 = 0x01,
  StabFlushSlot1 = 0x02,
  StabFlushSlot2 = 0x04,
  StabFlushRejected = 0x08,
  StabFlushResult = 0x10,
  StabFlushReference = 0x20,
  StabFlushAll = 0x3f,
};

// The context whose mode was entered last; the viewer every context is shown in.
extern StabStruct* StabilizerCurrent;
extern Viewer* StabilizerViewer;

// Opening and closing. stabOpen gives null for fewer than one tracker or when memory runs out.
StabStruct* stabOpen(int32_t nbTrackers);
void stabClose(StabStruct* ctx);
int32_t stAllocateHierarchy(StabStruct* ctx, int32_t nbTrackers);
void stDisposeHierarchy(StabStruct* ctx);

// Per-tracker operations do nothing for an index not below nbTrackers. Frames are 1-based.
void stabSetState(StabStruct* ctx, int32_t tracker, int32_t active);
void stabSetRef(StabStruct* ctx, int32_t tracker, int32_t frame, float x, float y, float width, float height);
void stabSetTrack(StabStruct* ctx, int32_t tracker, int32_t frame, float x, float y, float width, float height);
void stabSetOffset(StabStruct* ctx, int32_t tracker, int32_t frame, float x, float y);

void stRemTrackX(StabStruct* ctx, int32_t tracker, int32_t frame);
void stRemTrackY(StabStruct* ctx, int32_t tracker, int32_t frame);
void stRemTrackWidth(StabStruct* ctx, int32_t tracker, int32_t frame);
void stRemTrackHeight(StabStruct* ctx, int32_t tracker, int32_t frame);
void stRemRefX(StabStruct* ctx, int32_t tracker, int32_t frame);
void stRemRefY(StabStruct* ctx, int32_t tracker, int32_t frame);
void stRemRefWidth(StabStruct* ctx, int32_t tracker, int32_t frame);
void stRemRefHeight(StabStruct* ctx, int32_t tracker, int32_t frame);
void stRemShiftX(StabStruct* ctx, int32_t tracker, int32_t frame);
void stRemShiftY(StabStruct* ctx, int32_t tracker, int32_t frame);
void stRemOffsetX(StabStruct* ctx, int32_t tracker, int32_t frame);
void stRemOffsetY(StabStruct* ctx, int32_t tracker, int32_t frame);
void stabRemTrack(StabStruct* ctx, int32_t tracker, int32_t frame);
void stabRemRef(StabStruct* ctx, int32_t tracker, int32_t frame);
void stabRemShift(StabStruct* ctx, int32_t tracker, int32_t frame);
void stabRemOffset(StabStruct* ctx, int32_t tracker, int32_t frame);
void stabRemTracker(StabStruct* ctx, int32_t tracker, int32_t frame);
void stabRemTrackers(StabStruct* ctx, int32_t frame);

void stResetTrackX(StabStruct* ctx, int32_t tracker);
void stResetTrackY(StabStruct* ctx, int32_t tracker);
void stResetTrackWidth(StabStruct* ctx, int32_t tracker);
void stResetTrackHeight(StabStruct* ctx, int32_t tracker);
void stResetRefX(StabStruct* ctx, int32_t tracker);
void stResetRefY(StabStruct* ctx, int32_t tracker);
void stResetRefWidth(StabStruct* ctx, int32_t tracker);
void stResetRefHeight(StabStruct* ctx, int32_t tracker);
void stResetRefDelta(StabStruct* ctx, int32_t tracker);
void stResetRefOffset(StabStruct* ctx, int32_t tracker);
void stResetShiftX(StabStruct* ctx, int32_t tracker);
void stResetShiftY(StabStruct* ctx, int32_t tracker);
void stResetOffsetX(StabStruct* ctx, int32_t tracker);
void stResetOffsetY(StabStruct* ctx, int32_t tracker);
void stabResetTrack(StabStruct* ctx, int32_t tracker);
void stabResetRef(StabStruct* ctx, int32_t tracker);
void stabResetShift(StabStruct* ctx, int32_t tracker);
void stabResetOffset(StabStruct* ctx, int32_t tracker);
void stabResetTracker(StabStruct* ctx, int32_t tracker);
void stabResetTrackers(StabStruct* ctx);
void stabReset(StabStruct* ctx);

void stabSetCallbacks(StabStruct* ctx, StabReadFrame read0, void* data0, StabReadFrame read1, void* data1,
                      StabReadFrame read2, void* data2, StabWriteFrame write, void* writeData,
                      StabExitCallback exit);
// Stores the lent buffers, then derives the box-size limits from the FFT and patch areas and
// shares the patch area out over the trackers.
void stabSetBuffers(StabStruct* ctx, uint8_t* image0, int32_t width0, uint8_t* image1, int32_t width1,
                    uint8_t* image2, int32_t width2, uint8_t* image3, int32_t width3, uint8_t* image4,
                    int32_t width4, uint8_t* displayBuffer, uint8_t* fftBuffer, uint32_t fftBufferSize,
                    uint8_t* patchArea, uint32_t patchBufferSize);
void stabFlush(StabStruct* ctx, uint32_t mask);

// Mode entries: make the context current, lend it buffers and callbacks, and show it.
void stabStabilizing(StabStruct* ctx, uint8_t* image1, int32_t width1, uint8_t* image3, int32_t width3,
                     uint8_t* image4, int32_t width4, uint8_t* displayBuffer, uint8_t* fftBuffer,
                     uint32_t fftBufferSize, uint8_t* patchArea, uint32_t patchBufferSize, int32_t firstFrame,
                     int32_t nbFrames, StabReadFrame read1, void* data1, StabWriteFrame write, void* writeData,
                     StabExitCallback exit);
void stabCompositing(StabStruct* ctx, uint8_t* image0, int32_t width0, uint8_t* image1, int32_t width1,
                     uint8_t* image2, int32_t width2, uint8_t* image3, int32_t width3, uint8_t* image4,
                     int32_t width4, uint8_t* displayBuffer, uint8_t* fftBuffer, uint32_t fftBufferSize,
                     uint8_t* patchArea, uint32_t patchBufferSize, int32_t firstFrame, int32_t nbFrames,
                     StabReadFrame read0, void* data0, StabReadFrame read1, void* data1, StabReadFrame read2,
                     void* data2, StabWriteFrame write, void* writeData, StabExitCallback exit);
void stabTracking(StabStruct* ctx, uint8_t* image1, int32_t width1, uint8_t* displayBuffer, uint8_t* fftBuffer,
                  uint32_t fftBufferSize, uint8_t* patchArea, uint32_t patchBufferSize, int32_t firstFrame,
                  int32_t nbFrames, StabReadFrame read1, void* data1, StabExitCallback exit);
void stEnter(StabStruct* ctx, int32_t firstFrame, int32_t nbFrames);

// The shift key at the frame (null when none), with the shift (or the tracked position) there.
ChKeyStruct* stabGetShift(StabStruct* ctx, int32_t tracker, float frame, float* x, float* y);
ChKeyStruct* stabGetPos(StabStruct* ctx, int32_t tracker, float frame, float* x, float* y);
int32_t stabIsInside(float x, float y, float x0, float y0, float x1, float y1);

float stGetTrackedX(StabStruct* ctx, int32_t tracker, int32_t frame);
float stGetTrackedY(StabStruct* ctx, int32_t tracker, int32_t frame);
float stGetFoundX(StabStruct* ctx, int32_t tracker, int32_t frame);
float stGetFoundY(StabStruct* ctx, int32_t tracker, int32_t frame);
float stGetRefX(StabStruct* ctx, int32_t tracker, int32_t frame);
float stGetRefY(StabStruct* ctx, int32_t tracker, int32_t frame);
float stGetRefWidth(StabStruct* ctx, int32_t tracker, int32_t frame);
float stGetRefHeight(StabStruct* ctx, int32_t tracker, int32_t frame);
float stGetTrackX(StabStruct* ctx, int32_t tracker, int32_t frame);
float stGetTrackY(StabStruct* ctx, int32_t tracker, int32_t frame);
float stGetTrackWidth(StabStruct* ctx, int32_t tracker, int32_t frame);
float stGetTrackHeight(StabStruct* ctx, int32_t tracker, int32_t frame);
float stGetShiftX(StabStruct* ctx, int32_t tracker, int32_t frame);
float stGetShiftY(StabStruct* ctx, int32_t tracker, int32_t frame);
float stGetAppliedShiftX(StabStruct* ctx, int32_t tracker, int32_t frame);
float stGetAppliedShiftY(StabStruct* ctx, int32_t tracker, int32_t frame);
float stGetOffsetX(StabStruct* ctx, int32_t tracker, int32_t frame);
float stGetOffsetY(StabStruct* ctx, int32_t tracker, int32_t frame);

// Keys the shift that puts the feature at (x, y) in the frame, to 1/100 pixel.
void stKeyShift(StabStruct* ctx, int32_t tracker, int32_t frame, float x, float y);
// Half away from zero.
int32_t stRound(float v);

// The Average, Jitter and Reverse filters of a channel's keys.
void stSmoothChannel(ChannelStruct* channel, int32_t n);
void stSmoothResidualChannel(ChannelStruct* channel, int32_t n);
void stReverseChannel(ChannelStruct* channel);
int32_t stFindTracker(StabStruct* ctx, ChannelStruct* channel);
// Full red, green or blue by tracker index for fewer than five trackers, else black.
void stTrackerColour(uint8_t colour[3], StabStruct* ctx, int32_t tracker);

// The numeric fields of one tracker as the stabilizer's menus show them at the current frame
// (half sizes, as in the channels); the channels are the truth.
struct StabTrackerFieldBlock {
  NumericRecord RefWidth, RefHeight, RefX, RefY;
  NumericRecord TrackWidth, TrackHeight, TrackX, TrackY;
  NumericRecord ShiftX, ShiftY, OffsetX, OffsetY;
  int32_t FixedRef, FixedX, FixedY, Active;
};
// One block per tracker index of the largest context opened, never fewer than four (the menu
// rows bind the first four). Growing keeps the blocks where they are.
extern std::deque<StabTrackerFieldBlock> StabilizerTrackerFields;
void stEnsureTrackerFields(int32_t nbTrackers);
// What the viewer shows: 0 front, 1 back, 2 matte, 3 result.
extern int32_t StabilizerView;

// The stabilizer's menus, frame setter, result image and curve-editor callbacks as a context
// entry drives them.
void uiSetup(StabStruct* ctx);
void uiSetFrame(StabStruct* ctx, int32_t frame);
// Reads the frame's inputs into the lent slots: front and matte when compositing (the matte's
// blue into the front's alpha), then the tracked clip's frame.
void stLoadInputs(StabStruct* ctx, int32_t frame);
void stLoadTrackedFrame(StabStruct* ctx, int32_t frame, uint8_t* buffer);
void stEditorExpose(ChannelEditorStruct* editor, int32_t show, int32_t final);
void stEditorValueUpdate(ChannelEditorStruct* editor);
// The curve editor's undo copy: saved when the flag is not 0 (always answers 0), restored.
int32_t stEditorBackup(ChannelEditorStruct* editor, int32_t flag);
void stEditorUndo(ChannelEditorStruct* editor);

// The result image of a tracker at a frame. Stabilising moves the tracked frame (slot 1) by
// the shift plus the offset into slot 3; compositing moves the front with its matte (slot 0)
// by the offset minus the shift and lays it over the back (slot 1) into slot 3. Slot 4 is the
// resamplers' work image. stRefreshResult redraws only what changed since the last result and
// only while the result is shown: 1 when it drew. Missing slots draw nothing and leave the
// cache as it was.
int32_t stRefreshResult(StabStruct* ctx, int32_t tracker, int32_t frame, int32_t oversampling);
void stRenderResult(StabStruct* ctx, int32_t tracker, int32_t frame);
// Colours are red, green, blue bytes; widths are row widths in pixels; bits 24 or 32.
void stShiftImage(const uint8_t* source, int32_t sourceWidth, uint8_t* destination, int32_t destinationWidth,
                  uint8_t* work, int32_t workWidth, int32_t width, int32_t height, float sx, float sy,
                  const uint8_t colour[3], int32_t bits, int32_t oversampling);
void stRollImage(const uint8_t* source, int32_t sourceWidth, uint8_t* destination, int32_t destinationWidth,
                 uint8_t* work, int32_t workWidth, int32_t width, int32_t height, float sx, float sy, int32_t bits,
                 int32_t oversampling);
void stCompositeImage(const uint8_t* front, int32_t frontWidth, const uint8_t* back, int32_t backWidth,
                      uint8_t* result, int32_t resultWidth, uint8_t* work, int32_t workWidth, int32_t width,
                      int32_t height, float dx, float dy, const uint8_t colour[3], int32_t oversampling);
// The entries other modules call.
void stabShiftImage(const uint8_t* source, int32_t sourceWidth, uint8_t* destination, int32_t destinationWidth,
                    uint8_t* work, int32_t workWidth, int32_t width, int32_t height, float sx, float sy,
                    const uint8_t colour[3], int32_t bits, int32_t oversampling);
void stabRollImage(const uint8_t* source, int32_t sourceWidth, uint8_t* destination, int32_t destinationWidth,
                   uint8_t* work, int32_t workWidth, int32_t width, int32_t height, float sx, float sy,
                   int32_t bits, int32_t oversampling);
void stabCompositeImage(const uint8_t* front, int32_t frontWidth, const uint8_t* back, int32_t backWidth,
                        uint8_t* result, int32_t resultWidth, uint8_t* work, int32_t workWidth, int32_t width,
                        int32_t height, float dx, float dy, const uint8_t colour[3], int32_t oversampling);
// Paints the strip that a move by (rx, ry) uncovers: 3-byte (blue, green, red) or 4-byte
// (0, blue, green, red) pixels.
void stFillBorder24(uint8_t* image, int32_t width, int32_t height, int32_t rowWidth, float rx, float ry,
                    const uint8_t colour[3]);
void stFillBorder32(uint8_t* image, int32_t width, int32_t height, int32_t rowWidth, float rx, float ry,
                    const uint8_t colour[3]);

// The reference a tracker is searched with at a frame. stabResolveReference answers 1 when
// the cached patch stays, 0 when one must be taken from the frame and position it gives;
// stPrepareReference takes it. stabReferenceOk: the cached patch is what the channels ask
// for at the frame. The match keys are frames where both shift channels hold a key: the
// nearest strictly before (after) the frame, 0 when none.
void stPrepareReference(StabStruct* ctx, int32_t tracker, int32_t frame);
int32_t stabResolveReference(StabStruct* ctx, int32_t tracker, int32_t frame, int32_t* refFrame, float* x,
                             float* y);
int32_t stabReferenceOk(StabStruct* ctx, int32_t tracker, int32_t frame);
int32_t chPreviousMatchKey(StabStruct* ctx, int32_t tracker, int32_t frame);
int32_t chNextMatchKey(StabStruct* ctx, int32_t tracker, int32_t frame);

// Tracks every active tracker into the frame (the frame before analysed first) and keys the
// result; the prediction where a tracker is searched for; Snap, which makes the found
// position at the frame a new reference.
void stabAnalyzeTracks(StabStruct* ctx, int32_t frame);
// One tracker, active or not, into the frame, the frame before done first: what Auto runs.
void stTrackFrame(StabStruct* ctx, int32_t tracker, int32_t frame);
void stPredictPosition(StabStruct* ctx, int32_t tracker, int32_t frame, float* x, float* y);
void stSnapReference(StabStruct* ctx, int32_t tracker, int32_t frame);

// Reference capture. Frames are 24-bit (blue, green, red) images, `width` pixels a row, rows
// one after the other. A patch holds its box's pixels in reversed order, black outside the frame.
void stGrabReference(StabStruct* ctx, int32_t tracker, int32_t frame, float x, float y, int32_t rw, int32_t rh);
void stCopyPatch(const uint8_t* frame, int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t x1,
                 int32_t y1, uint8_t* patch);
void stabAutoCorrelate(StabStruct* ctx, int32_t tracker, const uint8_t* frame, int32_t cx, int32_t cy,
                       int32_t width, int32_t height, const uint8_t* patch, int32_t rw, int32_t rh,
                       stabilizer::RgbComplex* area, int32_t N, int32_t M);
void stabParameters(StabStruct* ctx, int32_t tracker, CorrelationValues values, ColourStatistics statistics,
                    int32_t N, int32_t M);
int32_t stGetRefFrame(StabStruct* ctx, int32_t tracker, int32_t frame);
int32_t chPreviousRefKey(StabStruct* ctx, int32_t tracker, int32_t frame);
int32_t chNextRefKey(StabStruct* ctx, int32_t tracker, int32_t frame);
int32_t lmax(int32_t a, int32_t b);
int32_t lmin(int32_t a, int32_t b);

// The match of a tracker's reference in a frame around (cx, cy): 1 when accepted, 0 when no
// peak was found or the match was rejected (then recorded in the tracker).
int32_t stabCrossCorrelate(StabStruct* ctx, int32_t tracker, const uint8_t* frame, int32_t cx, int32_t cy,
                           int32_t width, int32_t height, const uint8_t* patch, int32_t rw, int32_t rh,
                           stabilizer::RgbComplex* area, int32_t N, int32_t M, ColourStatistics* statistics,
                           float* x, float* y, int32_t frameNumber);

// The search window of an N x M work area around (cx, cy), moved inside the frame; (cX, cY)
// receives the search centre's position in the work area.
struct StabWindow {
  int32_t x0, y0, x1, y1;
  int32_t cX, cY;
};
StabWindow stClipWindow(int32_t cx, int32_t cy, int32_t N, int32_t M, int32_t width, int32_t height);
ColourStatistics stStatistics(const uint8_t* frame, int32_t width, const StabWindow& window);
// The window into the real parts, the patch into the imaginary parts, each normalised by the
// statistics and Kaiser-weighted; everything else 0.
void stLoadWindow(stabilizer::RgbComplex* area, int32_t N, int32_t M, const uint8_t* frame, int32_t width,
                  const StabWindow& window, const ColourStatistics& statistics);
void stLoadPatch(stabilizer::RgbComplex* area, int32_t N, int32_t M, const uint8_t* patch, int32_t rw,
                 int32_t rh, const ColourStatistics& statistics);
// The six floats of the best strict local maximum of the correlation surface, null when none.
const float* stabCoarseMatch(StabStruct* ctx, int32_t tracker, const stabilizer::RgbComplex* area,
                             ColourStatistics statistics, int32_t* x, int32_t* y, int32_t N, int32_t M);
int32_t stabIsLocalMaximum(StabStruct* ctx, const stabilizer::RgbComplex* sample, int32_t N);
int32_t stabIsMatch(StabStruct* ctx, int32_t tracker, CorrelationValues values, ColourStatistics statistics,
                    float tolerance);
double stabMatchFactor(StabStruct* ctx, int32_t tracker, ColourStatistics ignored, CorrelationValues raw,
                       double limit, int32_t N, int32_t M);
// The correlation surface of a loaded work area: forward transform, spectrum match, inverse,
// zero displacement moved to (N/2, M/2).
void stCorrelate(stabilizer::RgbComplex* area, int32_t N, int32_t M);
// stabCrossCorrelate with the correlation surface made by the given function (and its data).
using StabCorrelation = void (*)(stabilizer::RgbComplex* area, int32_t N, int32_t M, void* data);
int32_t stCrossCorrelateWith(StabCorrelation correlate, void* data, StabStruct* ctx, int32_t tracker,
                             const uint8_t* frame, int32_t cx, int32_t cy, int32_t width, int32_t height,
                             const uint8_t* patch, int32_t rw, int32_t rh, stabilizer::RgbComplex* area, int32_t N,
                             int32_t M, ColourStatistics* statistics, float* x, float* y, int32_t frameNumber);

// Sub-pixel refinement of an integer match position by squared colour differences.
void stRefineMatch(StabStruct* ctx, int32_t tracker, const uint8_t* frame, int32_t width, int32_t height,
                   const uint8_t* patch, int32_t rw, int32_t rh, float* x, float* y);
int32_t stMatchDistance(const uint8_t* frame, int32_t x, int32_t y, int32_t width, int32_t height,
                        const uint8_t* patch, int32_t rw, int32_t rh, double* distance);
int32_t stClipBoxPair(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1, int32_t width, int32_t height,
                      int32_t* rx0, int32_t* ry0, int32_t* rx1, int32_t* ry1, int32_t RW, int32_t RH);
double stSquaredDifference(const uint8_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                           const uint8_t* patchEnd, int32_t rx0, int32_t ry0, int32_t rx1, int32_t ry1,
                           int32_t RW);
