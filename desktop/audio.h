// The audio module: one stereo sound track at a time in a pinned buffer of interleaved
// signed 16-bit samples, the device's one output port and parameters, recording from the
// input port (in the menu, or beside a deck capture in a child), playback and shuttle
// children fed from the buffer, the Audio menu with clip sound tracks and AIFF files, and
// the audio time line with its timecode fields and waveform strips.
//
// Sample counts count samples over all channels; frame counts are video frames.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>

#include "model/clip_desktop.h"
#include "model/timecode.h"
#include "platform/audio/audio.h"
#include "base/config.h"
#include "shell/library.h"
#include "shell/menu.h"

// ---- Device, parameters and buffer ------------------------------------------------------
constexpr int AudioDeviceNone = 0, AudioDeviceSgi = 1, AudioDeviceAso = 2;
constexpr int AudioRateCount = 7;
constexpr int32_t AudioRateUnknown = -8;
extern const char* const AudioDevices[3];
extern const char* const AudioRateString[AudioRateCount];
extern const int32_t AudioRateParam[AudioRateCount];
extern const int32_t AudioSourceParam[3];
extern const int32_t AudioChannelParam[2];

extern AudioParams audioParams;
extern int32_t AudioDevice;
extern int32_t AudioBufferSeconds;
extern int32_t AudioBufferSize;  // bytes
extern int16_t* AudioBuffer;
extern std::atomic<int32_t> AudioNumSamples;
extern int32_t SamplesPerFrame;
extern ALconfig audioConfig;
extern ALport outputPort;
extern int32_t* InitialParamsBuffer;
extern int32_t InitialParamsBufferLength;
extern int32_t AudioRate, AudioDefaultRate, AudioChannels, AudioSource, AudioMonitorFlag;
extern NumericRecord AudioInputLevelNumeric, AudioOutputLevelNumeric;
extern char AudioDirectory[LibraryPathSize];
extern char AudioExtension[LibraryExtensionSize];

extern const ConfigCommand AudioConfigCommands[];
int AudioConfig(const char* line);
void AudioDefine();
void AudioPath();
void AudioInit();
void AudioUnInit();
void resetAudioParams(AudioParams* p);
void getAudioParams(AudioParams* p);
void setAudioParams(AudioParams* p, int32_t force);
int32_t testAndSet(int32_t* slot, int32_t value);
int32_t getInputRate(int32_t device);
int32_t getOutputRate(int32_t device);
void AudioSetRate();
void AudioSetSource();
void AudioSetChannels();
void AudioSetOutputLevel();
void AudioInputLevelNC(int32_t reason);
void AudioOutputLevelNC(int32_t reason);
void AudioMonitor();
void AudioMonitorSet(int32_t flag);
void AudioSetLength(int64_t samples);
void AudioSetParams();
void AudioResetNoAudio();
double getEffectiveFrameRate(int32_t rate);
void GetAudioParams();
void SetAudioParams();
void AudioErrorHandler(long code, const char* format, ...);
void StoolAudioParams();
// The level shown for two attenuations or two gains: trunc((510 - a - b) / 5.08) and
// trunc((a + b) / 5.08); and the attenuation or gain of a level.
int32_t AudioLevelFromAttenuations(int32_t left, int32_t right);
int32_t AudioLevelFromGains(int32_t left, int32_t right);
int32_t AudioAttenuationForLevel(int32_t level);
int32_t AudioGainForLevel(int32_t level);
// What the module reads of the video standard: the frame rate (29.97 when no owner is
// wired) and the video standard.
float AudioVideoFrameRate();

// What the module calls of the modules above it: the shared time-line widget, the deck's
// timecode arithmetic and the deck capture's stop flag. The program points these at their
// owners. Unset, the time line has no widget to install on or redraw, the timecode sums
// are taken over the timecode helpers in the group's own frame-code mode, and no capture
// asks the capture child to stop.
struct AudioNeighbourHooks {
  void (*TimeLineSetCallback)(void (*first)(), void (*previousKey)(), void (*stepBackward)(),
                              void (*playBackward)(), void (*playForward)(), void (*stepForward)(),
                              void (*nextKey)(), void (*last)(), NumericRecord* current, NumericRecord* length,
                              void (*frameChange)()) = nullptr;
  void (*TimeLineClearCallback)() = nullptr;
  void (*TimeLineUpdate)() = nullptr;
  int32_t (*VtrTimeCodeAdd)(int32_t* h, int32_t* m, int32_t* s, int32_t* f, int32_t h1, int32_t m1, int32_t s1,
                            int32_t f1, int32_t h2, int32_t m2, int32_t s2, int32_t f2) = nullptr;
  int32_t (*VtrTimeCodeDuration)(int32_t h1, int32_t m1, int32_t s1, int32_t f1, int32_t h2, int32_t m2,
                                 int32_t s2, int32_t f2) = nullptr;
  const std::atomic<int32_t>* InputClipSprocExit = nullptr;
};
extern AudioNeighbourHooks AudioNeighbours;

// ---- Recording --------------------------------------------------------------------------
struct AudioCaptureControl {
  std::atomic<int32_t> unused{0};
  std::atomic<int32_t> hold{0};         // non-zero: wait; set again: stop
  std::atomic<int32_t> frameCount{0};   // -1: as many as the buffer holds
  std::atomic<int32_t> chunkFrames{0};  // 0 or less: one frame
};
extern int32_t AudioPeek;
void AudioRecord();
void InputAudioSproc(void* control);
void AudioEndVtrCapture(ClipRecord* clip, int32_t slip);

// ---- Playback and shuttle ---------------------------------------------------------------
constexpr int32_t AudioTmpSamples = 3200;
struct AudioPlayControlRecord {
  std::atomic<int32_t> state{0};  // 0 hold or stop, 1 play, 2 play in a loop
  int16_t* source = nullptr;
  int16_t* scratch = nullptr;
  int32_t chunk = 0;
  int32_t position = 0;
  int32_t lead = 0;
  int32_t end = 0;
  int32_t tail = 0;
  std::atomic<double> ratio{1.0};
  // Counts AudioPlayStop calls: a child stopped before its release sees the count change
  // and ends instead of waiting for a release that never comes.
  std::atomic<int32_t> stops{0};
};
extern AudioPlayControlRecord AudioPlayControl;
extern std::atomic<int32_t> AudioSprocStarted;
extern std::atomic<pid_t> audioPlayPid, audioShuttlePid;
extern int16_t AudioZeroBuffer[AudioTmpSamples];
extern int16_t AudioTmpBuffer[AudioTmpSamples];

int32_t AudioPlaySet(int32_t firstFrame, int32_t endFrame, double ratio, int32_t state);
void AudioPlayGo(int32_t state);
void AudioPlayStop();
int32_t AudioGetPlayState();
void AudioWaitPlayDone();
int32_t AudioShuttleSet(int32_t frame);
void AudioShuttleRatio(double ratio);
void AudioShuttleStop();
void AudioPlay(int32_t frame, int32_t a, int32_t b);
void AudioStop();
// `available` is the source samples from the read position in the direction of travel: a
// skip over whole blocks at a fast ratio takes no block past them.
int32_t reSample(const int16_t* source, int16_t* destination, double ratio, int32_t* taken, int32_t count,
                 int32_t available = INT32_MAX);
// One port write of the resampled playback: `scratch` receives whole pairs, at most `chunk`
// samples, read forwards from source + *position while 16 samples remain before `end`, or
// backwards below it (ratio < 0) while 16 remain above 0; *position moves by 2 x *taken
// after each resampler call. Returns the samples produced.
int32_t AudioResampleFill(const int16_t* source, int16_t* scratch, double ratio, int32_t* taken, int32_t* position,
                          int32_t end, int32_t chunk);
int32_t isGlitch(int16_t* pair);
int32_t skipGlitch(int16_t* samples, int32_t count);
// The pair the resampler computes from 8 taps of each channel at offset x (4 <= x < 5 in
// the middle of the taps): the mean-removed truncated sinc of the resampler.
int16_t AudioSincValue(const int32_t taps[8], double x);

// ---- The Audio menu, clip sound tracks and AIFF files -----------------------------------
extern ClipRecord* AudioClipPtr;
extern char AudioLabel[32];
extern std::atomic<int32_t> AudioClipType;  // 0 own track or none, 1 file, 2 recorded
extern int32_t AudioEnable, AudioDisplayEnable, AudioMenu;
extern NumericRecord AudioWindowNumeric, AudioSlipNumeric, AudioRecDurNumeric, AudioPlayFrameNumeric;
extern FrameCodeModes AudioRecFCM, AudioPlayFCM;
extern NumericTcStruct AudioRecHoursNumeric, AudioRecMinutesNumeric, AudioRecSecondsNumeric, AudioRecFramesNumeric;
extern NumericTcStruct AudioPlayHoursNumeric, AudioPlayMinutesNumeric, AudioPlaySecondsNumeric,
    AudioPlayFramesNumeric;
extern int32_t AudioPlayStartHours, AudioPlayStartMinutes, AudioPlayStartSeconds, AudioPlayStartFrames;
extern char AudioFileName[LibraryPathSize];
extern LibraryDescriptor AudioLibraryLoad, AudioLibrarySave, AudioLibraryRemove;
extern TextFieldRecord AudioExtensionString, AudioLabelString;
extern MenuFunctionRecord AudioMenuFunctions[];

int32_t AudioSetup(ClipRecord* clip, int32_t frame);
void AudioUpdateTrack(ClipRecord* clip);
void _AudioUpdateTrack(ClipRecord* clip);
void AudioSelect();
void AudioStart();
void AudioExit();
void AudioLoad(char* name);
void AudioSave(char* name);
void AudioExtensionEdit(char* text);
void AudioLabelEdit(char* text);
void AudioLibraryFileInit();
void AudioDisplayPC();
void AudioLeftPC();
void AudioRightPC();

// ---- The audio time line ----------------------------------------------------------------
extern int32_t timelineSet;
extern int32_t AudioDisplayLeft, AudioDisplayRight, AudioDisplayBottom, AudioDisplayTop, AudioDisplayWidth,
    AudioDisplayHeight;
extern uint32_t AudioDisplayForeground, AudioDisplayBackground;
void AudioSetTimeline();
void AudioPlayOneFrame();
void AudioPlayAll();
void AudioPlayAllBackward();
void AudioAmendPlayTC();
void AudioAmendRecTC();
void AudioAmendRecDur();
void AudioChannelDisplay(int32_t channel);
void AudioLeftDisplay();
void AudioRightDisplay();
void AudioPlayDisplayLeft();
void AudioPlayDisplayRight();
// Redraws the player's waveform strips into the back buffer while sound and waves are on.
void AudioUpdatePlayStrips();
void AudioWindowNC(int32_t reason);
void AudioSlipNC(int32_t reason);
// The swap interval of one video frame for a hires-rate code (0: leave it).
int32_t AudioSwapIntervalFor(int32_t hiresRate);
// Forgets the first-call state of the single-frame callback (a new time line).
void AudioTimelineReset();
