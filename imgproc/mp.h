// The multiprocessing layer: processor roles, pinning around real-time work, and the only way
// image work is split over the processors. Only the main program forks, one fork at a time;
// workers read their parameters from the fork's arguments or from variables set before the
// fork, write only their own pixels, lines and span entries, and make no graphics calls.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

// Processor roles; all 0 until MpInit. MpProcessors may be set by the -p option beforehand: it
// is the pool's worker count, while the roles and the pinning of MpInit, MpRestrict and their
// undoing are those of no more processors than the machine lets the process run on.
extern int32_t MpProcessors;
extern int32_t MpClockProcessor;
extern int32_t MpDiskReadProcessor;
extern int32_t MpProgramProcessor;
extern int32_t MpAudioProcessor;
extern int32_t MpRestricted;

// Split tables, one entry per worker of the pool.
extern std::vector<int32_t> MpFullOffsets, MpFullPixels;
extern std::vector<int32_t> MpQuarterOffsets, MpQuarterPixels;
extern std::vector<int32_t> MpVariableOffsets, MpVariablePixels;
extern int32_t MpVariablePrevious;
extern const std::vector<int32_t>* MpOffsets;
extern const std::vector<int32_t>* MpPixels;
extern int32_t MpNextCounter;
extern int32_t MpParked;

// Span state: the crop box is half-open, rows counted from the bottom row of the frame.
extern int32_t MpCropX1, MpCropY1, MpCropX2, MpCropY2;
extern int32_t MpCropWidth, MpCropHeight, MpCropVisible;
extern int32_t MpSpanModeBox, MpSpanModeAlpha;
extern const uint8_t* MpAlphaImage;
extern std::vector<int32_t> MpSpanOffsets, MpSpanPixels, MpSpanX, MpSpanY;

// Absolute path of the program that stops and continues the processes of ZELKO_TO_STOP.
extern const char* const MpStopProgram;

// Start-up and shut-down. The shell calls MpInit once, after the frame geometry is known and
// the other modules have started, and MpUnInit while shutting down.
void MpInit();
void MpUnInit();
void MpForkInit();
void MpForkInitFork();
void MpForkUnInit();

// Real-time work.
void MpRestrict();
void MpUnRestrict();
void MpStopAnoyingProcess(int32_t stop);
// A name ZELKO_TO_STOP may give: letters, digits, "_", "." and "-", not "-" first.
bool MpStopNameValid(const std::string& name);

// The processor set-up of the roles, as calls in the order they are made.
enum class MpCall { Empower, Restrict, Clock, FastClock, MustRun, RunAnywhere, Priority };
struct MpSetupCall {
  MpCall call;
  int32_t value;  // the processor, or the priority
  bool operator==(const MpSetupCall&) const = default;
};
struct MpRoleSet {
  int32_t clock, diskRead, program, audio;
  bool operator==(const MpRoleSet&) const = default;
};
MpRoleSet MpRolesFor(int32_t processors);
std::vector<MpSetupCall> MpInitCalls(int32_t processors);
std::vector<MpSetupCall> MpRestrictCalls(int32_t processors);
std::vector<MpSetupCall> MpUnRestrictCalls(int32_t processors);
std::vector<MpSetupCall> MpUnInitCalls(int32_t processors);

namespace mp_detail {
[[noreturn]] void badArgumentCount(int32_t count);
void run(int32_t pixels, void (*trampoline)(void*), void* call);

template <class... A>
struct Call {
  void (*worker)(A...);
  std::tuple<A...> args;
  static void run(void* self) {
    auto* call = static_cast<Call*>(self);
    std::apply(call->worker, call->args);
  }
};
}  // namespace mp_detail

// Runs the worker with the given arguments (0 to 6 of them, counted by `count`) on every worker
// of the pool over a split of `pixels`, and returns when all have returned. A count outside
// 0..6, or one that differs from the arguments given, is error 307 and runs nothing.
template <class... A>
void MpForkVar(void (*worker)(A...), int32_t pixels, int32_t count, std::type_identity_t<A>... args) {
  if (count < 0 || count > 6 || count != int32_t(sizeof...(A))) mp_detail::badArgumentCount(count);
  mp_detail::Call<A...> call{worker, {args...}};
  mp_detail::run(pixels, &mp_detail::Call<A...>::run, &call);
}
// The same for a worker that takes `count` word-sized arguments (integers or pointers passed as
// intptr_t), as a C caller such as a plug-in hands them over: words[0..count-1].
void MpForkVarWords(void (*worker)(), int32_t pixels, int32_t count, const intptr_t* words);
// The same without arguments; the third argument is accepted and ignored.
void MpFork(void (*worker)(), int32_t pixels, int32_t unused);

// The first of each worker's share in a fork over `pixels` now, as MpForkInfo gives it inside.
std::vector<int32_t> MpForkOffsets(int32_t pixels);

// Inside a worker.
void MpForkInfo(int32_t* offset, int32_t* count);
int32_t MpForkNext();
void MpForkResetCounter();
int32_t MpSpanNext();
void MpSpanInfo(int32_t* offset, int32_t* pixels, int32_t* x, int32_t* y);
int32_t MpSpanGetOffset();
int32_t MpSpanGetPixels();
int32_t MpSpanGetX();
int32_t MpSpanGetY();

// Span set-up, before a fork.
void MpSpanInit();
void MpSpanSetCrop(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MpSpanGetCrop(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
// The box of the last MpSpanSetCrop as it was given (ordered, not clipped to the frame, kept
// when it lies outside the frame): what a caller saves to set the same box again later.
void MpSpanGetCropAsGiven(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
void MpSpanSetBox(int32_t mode);
void MpSpanSetAlpha(int32_t mode, const void* image);
