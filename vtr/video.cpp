/*
 * Keeps the video settings and passes video work to one of two boards, Sirius or Galileo. The
 * config handlers check the words of a config line against name tables and store the table index
 * in globals, which the menu table also points to. VideoInit must run with phase 0 first: it turns
 * those globals into the frame geometry and sets the monitor timing, and a later phase starts the
 * board. After that the functions choose the board by VideoDevice, and a request that the chosen
 * board has no branch for does nothing. VideoUnInit restores the monitor type saved in phase 0 and
 * closes the board.
 */
#include "vtr/video.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "vtr/videogalileo.h"
#include "vtr/videosirius.h"
#include "vtr/vtr.h"
#include "zevezazave/frameGeometry.h"

extern char** environ;

// Index into VideoBoards: 0 Sirius, 1 Galileo. At -1 no board is configured, both board tests fail
// and the forwarding functions do nothing.
int32_t VideoDevice = -1;
int32_t VideoDeviceAddress = 0;
int32_t VideoStandard = 1;
int32_t VideoMonitorSync = 2;
int32_t VideoFieldDominance = 0;
// Index into VideoHiresRates; -1 means that no rate was configured, and VideoInit then picks one
// from the standard.
int32_t VideoHiresRate = -1;
// Both are indexes into VideoFormats, so the default 6 is PARALLEL1. The sync defaults below index
// VideoSyncs in the same way, where 2 is DIGITAL1.
int32_t VideoInputFormat = 6, VideoOutputFormat = 6;
int32_t VideoInSync = 2, VideoOutSync = 2;
float VideoFrameRate = 29.97f;
int32_t VideoOutputStatus = 0;
int32_t VideoOutputBlank = 1;
int32_t VideoDroppedFrame = 0;
int32_t VideoDisplayedFrame = 0;
int32_t VideoInterFrameTime = 0;
int16_t VideoWidth = 0, VideoHeight = 0;
int16_t VideoBufferX = 0, VideoBufferY = 0, VideoBufferXX = 0, VideoBufferYY = 0;
int32_t videoFrmByteSize = 0;
int32_t VideoDebug = 0;
int32_t VideoSavedMonitor = 0;
int32_t VideoSiriusMenu = 0;
VideoNeighbourHooks VideoNeighbours;

// The position of a name is the code stored in the globals and handed to the board functions, so
// reordering this table or the ones below changes what the stored codes mean.
const char* const VideoFormats[VideoFormatCount] = {
    "COMPOSITE", "SVIDEO",       "RGB",     "BETACAM", "MII",     "SMPTEYUV",
    "PARALLEL1", "PARALLEL2",    "PARALLELDUAL", "SERIAL1", "SERIAL2", "SERIALDUAL"};
const char* const VideoSyncs[VideoSyncCount] = {"FREE",      "HOUSE",     "DIGITAL1",
                                                "DIGITAL2",  "YC",        "COMPOSITE",
                                                "COMPONENT", "GREEN"};
char VideoHiresRateCustom[VideoHiresRateCustomSize] = "";
// The positions match the cases of VideoSetHiresRate. The last entry, index 9, points at the
// custom buffer, so printing it shows whatever name was configured last.
const char* const VideoHiresRates[VideoHiresRateCount] = {
    "60HZ", "60HZF", "30HZF", "50HZ", "50HZF", "25HZF", "72HZ", "76HZ", "100HZF",
    VideoHiresRateCustom};
const char* const VideoBoards[2] = {"SIRIUS", "GALILEO"};
const char* const VideoStandards[2] = {"PAL", "NTSC"};
const char* const VideoMonitorSyncs[3] = {"SYNC", "RGB", "GREEN"};

namespace {

// Index of `name` among the first `count` entries, matched without regard to case; -1 none.
int lookup(const char* name, const char* const* table, int count) {
  // The whole name must match: "pal" finds PAL, but "PA" finds nothing.
  for (int i = 0; i < count; ++i)
    if (strcasecmp(name, table[i]) == 0) return i;
  return -1;
}

// The name of a table index, or "" when the index is outside the table.
const char* nameOf(int32_t i, const char* const* table, int count) {
  return i >= 0 && i < count ? table[i] : "";
}

// False for a null pointer as well as for an empty string, so an optional argument may be missing
// in either way.
bool present(const char* arg) { return arg && arg[0]; }

void VideoConfigVideo() {
  int board = lookup(EvalChar[1], VideoBoards, 2);
  // The lines below use the index without another check, so they count on ErrorFatal not
  // returning; the other handlers do the same.
  if (board < 0) ErrorFatal(130, EvalChar[1]);
  VideoDevice = board;
  if (board == 0) VideoSiriusMenu = 1;
  if (present(EvalChar[2])) {
    int format = lookup(EvalChar[2], VideoFormats, VideoFormatCount);
    if (format < 0) ErrorFatal(132, EvalChar[2]);
    VideoInputFormat = VideoOutputFormat = format;
    // Base 0 lets the prefix choose the notation: "0x10" gives 16, "010" gives 8 and "10" gives
    // 10. The address is read only when a format was given before it.
    if (present(EvalChar[3])) VideoDeviceAddress = int32_t(std::strtol(EvalChar[3], nullptr, 0));
  }
  std::printf("VIDEO      : %s Format %s\n", VideoBoards[VideoDevice],
              nameOf(VideoInputFormat, VideoFormats, VideoFormatCount));
}

void VideoConfigStandard() {
  int standard = lookup(EvalChar[1], VideoStandards, 2);
  if (standard < 0) ErrorFatal(131, EvalChar[1]);
  VideoStandard = standard;
  std::printf("STANDARD   : %s\n", VideoStandards[VideoStandard]);
}

// Either argument may be left out, and its setting then keeps its value. The first sets input and
// output sync together, the second the monitor sync.
void VideoConfigSync() {
  if (present(EvalChar[1])) {
    int sync = lookup(EvalChar[1], VideoSyncs, VideoSyncCount);
    if (sync < 0) ErrorFatal(133, EvalChar[1]);
    VideoInSync = VideoOutSync = sync;
  }
  if (present(EvalChar[2])) {
    int monitor = lookup(EvalChar[2], VideoMonitorSyncs, 3);
    if (monitor < 0) ErrorFatal(133, EvalChar[2]);
    VideoMonitorSync = monitor;
  }
  std::printf("SYNC       : %s, %s\n", nameOf(VideoInSync, VideoSyncs, VideoSyncCount),
              nameOf(VideoMonitorSync, VideoMonitorSyncs, 3));
}

void VideoConfigFieldDominance() {
  // The config line counts fields from 1 and the global from 0, so 1 is stored as 0 and 2 as 1.
  // Comparing floats exactly is sound here because small whole numbers have exact float values.
  if (EvalFloat[1] == 1.0f) VideoFieldDominance = 0;
  else if (EvalFloat[1] == 2.0f) VideoFieldDominance = 1;
  else ErrorFatal(134, EvalChar[1]);
}

void VideoConfigHiRes() {
  // The count less one keeps the custom entry out of the search, since its text is the buffer that
  // is about to be filled. A name that matches no fixed rate is not an error but becomes the
  // custom timing.
  int rate = lookup(EvalChar[1], VideoHiresRates, VideoHiresRateCount - 1);
  if (rate >= 0) {
    VideoHiresRate = rate;
    std::printf("HIRES RATE : %s\n", VideoHiresRates[rate]);
    return;
  }
  // The custom name is kept whole when it fits the buffer and cut at its end otherwise.
  std::snprintf(VideoHiresRateCustom, sizeof VideoHiresRateCustom, "%s", EvalChar[1]);
  VideoHiresRate = 9;
  std::printf("HIRES RATE : CUSTOM - %s\n", VideoHiresRateCustom);
}

// Runs the monitor program with "-n -g timing" and waits for it; -1 when it cannot be
// started. The timing is one argument, never seen by a command shell. The program ignores
// SIGCHLD, so the system reaps the ended child and the wait finds none (ECHILD): the
// program ran, and its status is not known.
int runMonitorProgram(const char* timing) {
  const char* program = irisgl::monitorProgram();
  // posix_spawn finds the end of the arguments by the null pointer. The casts are needed only for
  // its parameter type; it does not change the strings.
  std::vector<char*> argv = {const_cast<char*>(program), const_cast<char*>("-n"),
                             const_cast<char*>("-g"), const_cast<char*>(timing), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;  // stays 0, an exit with 0, when the child was reaped
  // A wait cut short by a signal (EINTR) is simply tried again; any error other than that and
  // ECHILD gives up with -1.
  while (ProcessWaitpid(pid, &status, 0) < 0) {
    if (errno == ECHILD) break;
    if (errno != EINTR) return -1;
  }
  // The graphics layer takes in the timing now, so that the retrace counter runs at its rate.
  getmonitor();
  // A child ended by a signal also gives -1, so callers cannot tell it from a program that did not
  // start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A fixed timing: error 136 names the command line when it cannot be run.
int runTiming(const char* timing) {
  // Only -1 is reported. If the program runs and exits with 1, that 1 is returned without a
  // message.
  int result = runMonitorProgram(timing);
  if (result == -1) {
    std::string line = std::string(irisgl::monitorProgram()) + " -n -g " + timing;
    Error(136, line.c_str());
  }
  return result;
}

// Sets the monitor type only when it differs from the current one.
void switchMonitor(int32_t type) {
  if (getmonitor() != type) setmonitor(short(type));
}

bool siriusBoard() { return VideoDevice == 0; }
bool galileoBoard() { return VideoDevice == 1; }

}  // namespace

// The number after each name equals the highest EvalChar or EvalFloat index its handler reads: 3
// for Video, 2 for Sync, 1 for the others. The entry with a null name ends the table.
const ConfigCommand VideoConfigCommands[] = {
    {"Video", 3, 0, VideoConfigVideo},
    {"Standard", 1, 0, VideoConfigStandard},
    {"Sync", 2, 0, VideoConfigSync},
    {"FieldDominance", 1, 0, VideoConfigFieldDominance},
    {"HiRes", 1, 0, VideoConfigHiRes},
    {nullptr, 0, 0, nullptr},
};
int VideoConfig(const char* line) { return ConfigParseCommands(line, VideoConfigCommands); }

// Entries with a setting or counter hold the address of the global itself, so the menu and the
// functions here share one value with no copy to keep in step.
MenuFunctionRecord VideoMenuFunctions[] = {
    {"VideoDeviceSirius", 0x100, 0, &VideoSiriusMenu, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"FieldDominance", 0x200, 0x212, &VideoFieldDominance, VideoFieldDominanceSet, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"EngInFormat", 0x200, 0x2213, &VideoInputFormat, VideoEngInFormat, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"EngOutFormat", 0x200, 0x2213, &VideoOutputFormat, VideoEngOutFormat, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"EngInSync", 0x200, 0x2213, &VideoInSync, VideoEngInSync, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"EngOutSync", 0x200, 0x2213, &VideoOutSync, VideoEngOutSync, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"VideoDroppedFrame", 0x200, 0x2022, &VideoDroppedFrame, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"VideoDisplayedFrame", 0x200, 0x2022, &VideoDisplayedFrame, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"VideoBumpField", 0x10, 0x229a, nullptr, VideoGrabField, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    MENU_TABLE_END,
};

// VideoFrameRate is in frames, not screen refreshes, per second: 60HZ gives 30 and 72HZ gives 24.
// Some rates are reached by a monitor type through setmonitor, the others by running the monitor
// program with a named timing.
void VideoSetHiresRate() {
  const bool pal = VideoStandard == 0;
  int32_t defaultRate = 30;
  switch (VideoHiresRate) {
    case 0: VideoFrameRate = 30.0f; defaultRate = 30; switchMonitor(1); break;
    case 1: VideoFrameRate = 29.97f; defaultRate = 30; runTiming("1280x1024_60f"); break;
    case 2: VideoFrameRate = 29.97f; defaultRate = 30; runTiming("1280x1024_30f"); break;
    case 3: VideoFrameRate = 25.0f; defaultRate = 25; switchMonitor(24); break;
    case 4: VideoFrameRate = 25.0f; defaultRate = 25; runTiming("1280x1024_50f"); break;
    case 5: VideoFrameRate = 25.0f; defaultRate = 25; runTiming("1280x1024_25f"); break;
    case 6: VideoFrameRate = 24.0f; defaultRate = 24; switchMonitor(23); break;
    case 7:
      defaultRate = 25;
      if (getmonitor() != 25) runTiming("1280x960_76");
      break;
    case 8:
      VideoFrameRate = 25.0f;
      defaultRate = 25;
      runMonitorProgram("1200x900_100f");
      break;
    case 9:
      VideoFrameRate = pal ? 25.0f : 29.97f;
      defaultRate = pal ? 25 : 30;
      // The word "Custom" itself, in either case, names no timing: the monitor is left as it is
      // and only the frame rate follows the standard.
      if (strcasecmp(VideoHiresRateCustom, "Custom") != 0 &&
          runMonitorProgram(VideoHiresRateCustom) == -1)
        Error(136, VideoHiresRateCustom);
      break;
    default: break;
  }
  // -1 marks a frames per second value that has not been set. Any other value is kept, so calling
  // this again does not overwrite it.
  if (FramesPerSecondNumeric.Value == -1) FramesPerSecondNumeric.Value = defaultRate;
}

void VideoInit(int32_t phase) {
  if (phase == 0) {
    if (VideoStandard == 0) {
      if (VideoHiresRate == -1) VideoHiresRate = 3;
      if (VideoFieldDominance == -1) VideoFieldDominance = 0;
      VideoWidth = 720;
      VideoHeight = 576;
    } else {
      if (VideoHiresRate == -1) VideoHiresRate = 0;
      if (VideoFieldDominance == -1) VideoFieldDominance = 1;
      VideoWidth = 720;
      VideoHeight = 486;
    }
    // Centres the frame on the menu's frame centre; XX and YY are the last pixel inside, hence the
    // -1. With a centre of 640, 512 a PAL frame of 720 by 576 covers x 280 to 999 and y 224 to
    // 799.
    VideoBufferX = int16_t(MenuFrameCenterX - VideoWidth / 2);
    VideoBufferY = int16_t(MenuFrameCenterY - VideoHeight / 2);
    VideoBufferXX = int16_t(VideoBufferX + VideoWidth - 1);
    VideoBufferYY = int16_t(VideoBufferY + VideoHeight - 1);
    videoFrmByteSize = int32_t(VideoWidth) * VideoHeight * FrameDepth;
    // Must be read before VideoSetHiresRate, which may change the monitor; otherwise VideoUnInit
    // would restore the new type instead of the original.
    VideoSavedMonitor = getmonitor();
    VideoSetHiresRate();
    return;
  }
  if (VideoDevice == -1) return;
  MessageDisplay(40, VideoBoards[VideoDevice]);
  if (siriusBoard()) InitVideoSirius();
  else if (galileoBoard()) InitVideoGalileo();
}

// Call only after VideoInit(0): until then VideoSavedMonitor holds its initial 0 and not a type
// read from the monitor.
void VideoUnInit() {
  if (getmonitor() != VideoSavedMonitor) setmonitor(short(VideoSavedMonitor));
  if (siriusBoard()) UnInitVideoSirius();
  else if (galileoBoard()) UnInitVideoGalileo();
}

void VideoSetInput(int32_t port) {
  if (galileoBoard()) VideoGalileoSetInput(port);
}

void VideoSetOutput() {
  if (galileoBoard()) VideoGalileoSetOutput();
}

void VideoOutput(int32_t on) {
  if (siriusBoard()) VideoSiriusVideoOutput(on);
}

// Skips the board call when the output already has the wanted state. The comparison is with the
// exact number, so pass the same value for "on" that VideoOutputStatus uses.
void VideoChangeOutput(int32_t on) {
  if (on != VideoOutputStatus) VideoOutput(on);
}

void VideoDisplayScreen() {
  if (galileoBoard()) VideoGalileoDisplayScreen();
}

void VideoGrabFrame(int32_t checkDrop) {
  if (siriusBoard()) {
    VideoSiriusGrabFrame(checkDrop);
  } else if (galileoBoard()) {
    // The back buffer is selected first, so the clear to colour 0 falls there and not on the image
    // being shown. checkDrop matters only to the Sirius branch.
    backbuffer(1);
    frontbuffer(0);
    GraphicsVideoMask();
    color(0);
    clear();
  }
}

void VideoGrabField() {
  if (siriusBoard()) VideoSiriusGrabField();
}

void VideoBumpField() { VideoGrabField(); }

void VideoSetInFormat(int32_t code) {
  // An unchanged code never reaches the board. The global is written after the board call, so it
  // still holds the old format during that call; the three setters below work alike.
  if (code == VideoInputFormat) return;
  if (siriusBoard()) VideoSiriusInputFormat(code);
  VideoInputFormat = code;
}

void VideoSetOutFormat(int32_t code) {
  if (code == VideoOutputFormat) return;
  if (siriusBoard()) VideoSiriusOutputFormat(code);
  VideoOutputFormat = code;
}

void VideoSetInSync(int32_t code) {
  if (code == VideoInSync) return;
  if (siriusBoard()) VideoSiriusSetInSync(code);
  VideoInSync = code;
}

void VideoSetOutSync(int32_t code) {
  if (code == VideoOutSync) return;
  if (siriusBoard()) VideoSiriusSetOutSync(code);
  VideoOutSync = code;
}

void VideoResetDropped() {
  VideoDroppedFrame = 0;
  VideoDisplayedFrame = 0;
}

// Without wait, returns the current retrace count at once. With it, spins until the count differs
// from the first reading; testing for a difference rather than a larger number also ends the loop
// when the counter wraps or is set back.
int32_t VideoFrameCountGet(int32_t wait) {
  int32_t count = 0;
  glcompat(GLC_GET_VSYNC, reinterpret_cast<intptr_t>(&count));
  if (!wait) return count;
  // Polled without a pause, so that the caller resumes within the new retrace.
  int32_t now = count;
  while (now == count) glcompat(GLC_GET_VSYNC, reinterpret_cast<intptr_t>(&now));
  return now;
}

void VideoFrameCountSet(int32_t count) { glcompat(GLC_SET_VSYNC, count); }

// Sends the global's present value without testing for a change, so the global must already hold
// the new choice. VideoSetInFormat would not serve here, as it returns early when code and global
// agree. The next three functions follow the same pattern.
void VideoEngInFormat() {
  if (siriusBoard()) VideoSiriusInputFormat(VideoInputFormat);
}
void VideoEngOutFormat() {
  if (siriusBoard()) VideoSiriusOutputFormat(VideoOutputFormat);
}
void VideoEngInSync() {
  if (siriusBoard()) VideoSiriusSetInSync(VideoInSync);
}
void VideoEngOutSync() {
  if (siriusBoard()) VideoSiriusSetOutSync(VideoOutSync);
}

void VideoFieldDominanceSet() {
  // With no picked menu entry this falls back to the current value, so the next test returns and
  // nothing happens.
  int32_t picked = PickFunction ? PickFunction->Value : VideoFieldDominance;
  if (picked == VideoFieldDominance) return;
  VideoFieldDominance = picked;
  if (siriusBoard()) {
    // The board gets the new dominance before the field is grabbed, so that the grab is made under
    // the new setting.
    VideoSiriusFieldDominance(picked);
    VideoSiriusGrabField();
  }
  ReelReDraw = 1;
}
