#include "program/program.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "action/action.h"
#include "action/batch.h"
#include "cliplib/clipLibMgt.h"
#include "cliplib/cliplib.h"
#include "cliplib/omfmenu/omfMenu.h"
#include "colour/colour.h"
#include "ddr/ddr.h"
#include "desktop/desktop.h"
#include "dve/composite.h"
#include "dve/dve.h"
#include "effects/effects.h"
#include "imagefiles/imagefiles.h"
#include "imgproc/ip.h"
#include "imgproc/mp.h"
#include "keyer/keyer.h"
#include "paint/paint.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "pluginhost/pluginhost.h"
#include "base/clock.h"
#include "base/config.h"
#include "shell/cursor.h"
#include "base/error.h"
#include "shell/flex.h"
#include "shell/graphics.h"
#include "base/home.h"
#include "shell/keyboard.h"
#include "shell/library.h"
#include "base/log.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/menu_edit.h"
#include "shell/menu_window.h"
#include "shell/numeric.h"
#include "base/message.h"
#include "shell/pointer.h"
#include "shell/status.h"
#include "shell/tile.h"
#include "base/tools.h"
#include "stabilizer/stabilizer.h"
#include "text/text.h"
#include "vtr/vtr.h"
#include "warp/warp.h"
#include "frames/frames.h"
#include "zevezazave/fsDevice.h"

const char* InternalBuffer = " RELEASE ";
const char* DateCompiled = __DATE__ " " __TIME__;
int32_t InitResetReels = 0;
int32_t QueueInsertPending = 0;

namespace {

// The recorders' shut-down reports its last driver's result, which shut-down does not use.
void ddrUnInit() { DdrUnInit(); }

// The leading "+" keeps the words in their order: options end at the first other word.
constexpr const char* OptionString = "+dmf:ivrc:p:P:kDCBLlFT:";
constexpr int OptionNameSize = 255;  // -c and -f keep at most 254 characters

void copyName(char* dst, const char* src) {
  std::strncpy(dst, src, OptionNameSize - 1);
  dst[OptionNameSize - 1] = 0;
}

// A number past 32 bits is held at the nearest end of them, not cut to its low bits, so
// that the range checks of start-up refuse it rather than take another partition or count.
int32_t optionNumber(const char* word) {
  const long n = std::strtol(word, nullptr, 10);
  return int32_t(std::clamp<long>(n, INT32_MIN, INT32_MAX));
}

void InstallSignals() {
  signal(SIGFPE, ErrorSignalFPE);
  signal(SIGTERM, SIG_IGN);
  signal(SIGCHLD, SIG_IGN);
  signal(SIGALRM, SIG_IGN);
  ImageSetErrorHandler();
}

// The text the "Copyright" row shows is the notice itself.
void BindNotice() {
  for (MenuFunctionRecord* row = ProgramMenuFunctions; row->Name[0]; row++)
    if (!std::strcmp(row->Name, "Copyright")) row->Data = const_cast<char*>(ProgramNotice);
}

// The error recovery's restore steps, in the order the handler takes them.
void InstallErrorHooks() {
  ErrorHooks.graphicsInitFlag = &GraphicsInitFlag;
  ErrorHooks.unlockVolume = [] { UnlockVolume(); };
  ErrorHooks.cursorOn = CursorOn;
  ErrorHooks.menuErrorReset = MenuErrorReset;
  ErrorHooks.vtrError = VtrError;
  ErrorHooks.paintCaptureUnInit = PaintCaptureUnInit;
  ErrorHooks.paintApplyUnInit = PaintApplyUnInit;
  ErrorHooks.graphicsKnownState = GraphicsKnownState;
  ErrorHooks.graphicsScreen = GraphicsScreen;
  ErrorHooks.cursorChange = [](int glyph) { CursorChange(glyph); };
  ErrorHooks.reelRemoveEmptyClips = ReelRemoveEmptyClips;
  ErrorHooks.clipClearSelectedFrames = [] { ClipClearSelectedFrames(); };
  ErrorHooks.pointerStart = PointerStart;
  ErrorHooks.menuDisplay = MenuDisplay;
  ErrorHooks.ringBell = ringbell;
  ErrorHooks.escapeDown = [] {
    PointerIdle();
    return int(getbutton(ESCKEY));
  };
  ErrorHooks.pointerWaitOff = PointerWaitOff;
  ErrorHooks.framesUnInit = FramesUnInit;
  ErrorHooks.imageFileName = [] { return static_cast<const char*>(ImageFileName); };
}

void MainLoopPass() {
  MenuCheck();
  QueueCheck();
  MenuCheckGhost();
  MenuCheckHelp();
  IdleCheck();
  clipMgtAutoSaveDesktop();
  sginap(1);
  if (!qtest()) PointerIdle();
}

void ToggleMessage(int32_t* flag) {
  *flag = !*flag;
  MessageDisplay(2, *flag ? "On" : "Off");
  sginap(100);
  MenuDisplay();
}

// Insert pressed: the held keys select one hot key.
void HotKey() {
  KeyboardCheckStatus();
  QueueInsertPending = 0;
  switch (KeyboardStatus) {
    case 0x2:
      if (IdleFunction != VtrVideoIdle && !SoftEditMenuEnabled) ProgramExit();
      break;
    case 0x42:
      ToggleMessage(&Debug);
      break;
    case 0x202:
      LogActive = !LogActive;
      LogUnInit();
      LogInit();
      break;
    case 0x402:
      PointerReInit(0);
      break;
    case 0x8002:
      PointerReInit(-1);
      break;
    case 0x20002:
      ToggleMessage(&VideoDebug);
      break;
    default:
      QueueInsertPending = 1;
      break;
  }
}

}  // namespace

bool InitParseOptions(int argc, char** argv, const char** badWord) {
  const int32_t logOnByDefault = LogActive;
  bool bad = false;
  opterr = 0;
  optind = 0;  // a full reset of the parser: start-up may run again after a recovery
  for (;;) {
    // getopt moves past a word only once its last letter is read, so the word that holds
    // the letter about to be read is argv[optind] before the call.
    const int word = optind ? optind : 1;
    const int c = getopt(argc, argv, OptionString);
    if (c == -1) break;
    switch (c) {
      case 'B': VideoOutputBlank = 0; break;
      case 'C': CursorChangeEnable = !CursorChangeEnable; break;
      case 'D': Demo = 1; break;
      case 'F': FontInstallFlag = 1; break;
      case 'L':
        LogActive = !LogActive;
        if (!logOnByDefault) LogInitalise = 1;
        break;
      case 'l':
        if (logOnByDefault) LogInitalise = !LogInitalise;
        else LogActive = !LogActive;
        break;
      case 'P': ZevezAzavePartition = optionNumber(optarg); break;
      case 'T': {
        long n = std::strtol(optarg, nullptr, 10);
        if (n >= 101 && n <= 65534) ChunkBlockSize = uint64_t(n);
        break;
      }
      case 'c': copyName(ConfigDefault, optarg); break;
      case 'd': Debug = 1; break;
      case 'f': copyName(FlexDefault, optarg); break;
      case 'i': PartitionInitFlag = 1; break;
      case 'k': FrameCacheEnable = 0; break;
      case 'm': PointerDevice = 0; break;
      case 'p': MpProcessors = optionNumber(optarg); break;
      case 'r': InitResetReels = 1; break;
      case 'v': VolumeInitFlag = 1; break;
      default:
        bad = true;
        *badWord = argv[word < argc ? word : argc - 1];
        break;
    }
  }
  return !bad;
}

void InitPrintUsage(const char* programName, const char* badWord) {
  const bool logOnByDefault = LogActive != 0;
  printf("\n");
  printf("usage : %s -[cdfiklmprvBCLP]\n\n", programName);
  printf("    -c file\tconfiguration file\n");
  printf("    -d\t\tdebug ON\n");
  printf("    -f file\tmenu file\n");
  printf("    -i\t\tinitalise framestore partition\n");
  printf("    -k\t\tframe caching OFF\n");
  printf(logOnByDefault ? "    -l              log append\n" : "    -l\t\tlog ON (append)\n");
  printf("    -m\t\tmouse pointer\n");
  printf("    -p\tn\texecute on n processors\n");
  printf("    -r\t\tinitalise reels\n");
  printf("    -v\t\tinitalise framestore volume\n");
  printf("    -B\t\tvideo output blanking OFF\n");
  printf("    -C\t\tcursor glyphs OFF\n");
  printf("    -F\t\tinstall fonts\n");
  printf(logOnByDefault ? "    -L              log OFF\n" : "    -L\t\tlog ON (truncate)\n");
  printf("    -P n\tuse framestore partition n\n");
  printf("\n");
  printf("Error : Unknown option %s\n\n", badWord ? badWord : "");
}

void InitInitalise(int argc, char** argv) {
  const int32_t logOnByDefault = LogActive;
  const char* badWord = nullptr;
  if (!InitParseOptions(argc, argv, &badWord)) {
    // The usage text tells the defaults, not what the bad command line toggled.
    const int32_t parsed = LogActive;
    LogActive = logOnByDefault;
    InitPrintUsage(argv[0], badWord);
    LogActive = parsed;
    fflush(stdout);
    exit(1);
  }

  RealUserID = int32_t(getuid());
  EffectiveUserID = int32_t(geteuid());
  RealGroupID = int32_t(getgid());
  EffectiveGroupID = int32_t(getegid());
  if (EffectiveUserID != 0) {
    fprintf(stderr, "Effective User ID not 0 (root) !\nAborting....\n");
    exit(1);
  }
  if (Demo) printf("DEMO       : Demo Mode\n");

  BindNotice();
  ErrorInit();
  MessageInit();
  ConfigParse();
  FlexReadDefault();
  printf("DATE       : %s\n", DateCompiled);
  IP_Init();
  GraphicsInit();
  // Input comes from the window system or from a replay script; with neither the program
  // could only poll for ever.
  const char* script = getenv("ZELKO_EVENTS");
  if (std::strcmp(irisgl::backendName(), "glx") != 0 && !(script && *script)) {
    fprintf(stderr, "There is no display (DISPLAY) and no replay script (ZELKO_EVENTS): "
                    "nothing can drive the program.\n");
    exit(1);
  }
  // What was drawn just before a wait (a message shown for a second) is shown during it.
  ProcessWaitHook = gflush;
  // A replay script lets time pass for the automatic saves without waiting for it.
  ClockSecondsAhead = irisgl::replaySecondsAhead;
  CursorInit();
  MenuInit();
  LogInit();
  InstallErrorHooks();
  MessageDrawBox = MenuDrawMessageBox;
  MessageCurrentMenu = [] { return int32_t(MenuCurrent); };

  if (!ConfigOk) {
    // Without a configuration only the menus live: the user can only leave.
    CursorChange(1);
    MenuDisplay();
    while (!ConfigOk) {
      MenuCheck();
      QueueCheck();
      sginap(1);
      if (!qtest()) PointerIdle();
    }
  }
  MenuDisplay();

  FramesInit();
  ReelInit();
  GraphicsValuesInit();
  LibraryInit();
  StatusLoad();
  PointerInit();
  AudioInit();
  VideoInit(0);
  MemoryInit();
  ClockInit();
  TileInit();
  VtrInit();
  VideoInit(1);
  DdrInit();
  EthernetInit();
  ScsiInit();
  GioInit();
  PaintInit();
  FontInit();
  TextInit();
  DifferenceInit();
  ColourInit();
  DistortInit();
  OpticsInit();
  DveInit();
  CompositeInit();
  ActionInit();
  StabilizerInit();
  KeyInit();
  MorfInit();
  PlayInit();
  AppleInit();
  ImageInit();
  BatchInit();
  OMFInit();
  BrivoInit();
  FilterInit();
  TapeInit();
  MpInit();
  MixInit();
  DissolveInit();
  TimewarpInit();
  // Opening their viewers installed the modules' key handlers; the desktop listens to none.
  KeyboardClear();

  if (InitResetReels) clipMgtResetDesktop(ClipDirectory);
  clipMgtInit(2);
  FramesProxyRegen();
  clipMgtLoadDesktop();

  ErrorOk = 1;
  // The start-up's progress lines are done with.
  MessageClear();
  MenuDisplay();
  if (Debug) {
    struct mallinfo2 mi = mallinfo2();
    printf("MEMORY USE : %.2f MB\n", double(mi.arena) / 1048576.0);
  }
  CursorChange(1);

  // Reserved frames 8 and 9 are black after every start-up.
  if (FrameA) {
    IP_Clear_Buffer(FrameA, 0, 24);
    WriteFrame(8, FrameA);
    WriteFrame(9, FrameA);
    if (Proxys) {
      WriteProxy(8, FrameA);
      WriteProxy(9, FrameA);
    }
  }
}

void InitUnInitalise() {
  if (!(KeyboardCheckStatus() & 0x4)) {
    EthernetExitConfirm();
    ScsiExitConfirm();
    GioExitConfirm();
    TapeCheckUnInit();
  }
  // The open archive's and clip library's changes (new entries, entries removed or kept)
  // reach their files only with their catalogues: each is closed as its page's own exit
  // closes it. A catalogue that cannot be written is shown and the exit abandoned; both are
  // closed whatever, so the next exit goes on.
  VkStatus closeFailed;
  for (ClipMgtContext* context : {&ClipMgtArchiveContext, &ClipMgtLibraryContext}) {
    const VkStatus closed = resetDevice(*context);
    if (!closed.success && closeFailed.success) closeFailed = closed;
  }
  if (!closeFailed.success) jumpError("%s", closeFailed.message.text());
  // Nothing else is closed yet: a desktop that cannot be saved abandons the exit with its error
  // shown, rather than leaving without the changes since the last save. The exit asked for
  // again after that tries the save once more and leaves whatever it does, so a disk that
  // cannot take the desktop never keeps the user in.
  static bool refusedBySave = false;
  const bool retry = refusedBySave;
  if (!retry) {
    refusedBySave = true;
    clipMgtSaveDesktop();
  }
  refusedBySave = false;
  // Past this point an error no longer returns to the main loop: each step that fails is
  // reported and shut-down goes on.
  ErrorShuttingDown = 1;
  if (retry) ErrorShutdownStep(clipMgtSaveDesktop);
  static void (*const steps[])() = {
      clipMgtUnInit,      StatusSave,      GioUnInit,        ScsiUnInit,
      EthernetUnInit,     AudioUnInit,     ddrUnInit,        VideoUnInit,      VtrUnInit,
      KeyUnInit,          MorfUnInit,      PaintUnInit,      DveUnInit,        CompositeUnInit,
      ActionUnInit,       StabilizerUnInit, FontUnInit,      LibraryUnInit,    TextUnInit,
      DifferenceUnInit,   ColourUnInit,    OpticsUnInit,     DistortUnInit,    PointerUnInit,
      PlayUnInit,         AppleUnInit,     ImageUnInit,      TapeUnInit,       BrivoUnInit,
      BatchUnInit,        GraphicsUnInit,  MemoryUninit,     ClockUninit,      MpUnInit,
      FramesUnInit,       OMFUnInit,       MixUnInit,        DissolveUnInit,   TimewarpUnInit,
      LogUnInit,
  };
  for (auto step : steps) ErrorShutdownStep(step);
}

void ReInitialise() {
  MemoryReInit();
  GraphicsValuesInit();
  PlayUnInit();
  PlayInit();
}

void ProgramExit() {
  // A second call from inside the shut-down (a step picking the exit again) does not shut
  // down twice. The shut-down begins once the confirmations have passed and the desktop is
  // saved: an exit that one of them refuses returns to the main loop, and the next exit runs
  // in full; one that the save fails returns too, and the next leaves whatever the save does.
  if (ErrorShuttingDown) {
    fflush(nullptr);
    exit(ErrorShutdownStatus());
  }
  CursorChange(0);
  InitUnInitalise();
  signal(SIGTERM, SIG_DFL);
  fflush(nullptr);
  exit(ErrorShutdownStatus());
}

void ProgramExitConfirm() {
  EthernetExitConfirm();
  ScsiExitConfirm();
  MessageDisplay(1);
  if (!MenuCheckConfirm(0)) Error(10);
}

void DisplayTitle() {
  char version[64];
  snprintf(version, sizeof version, ProgramVersion, ProgramVersionNumber);
  char title[512];
  const int32_t available = FramesTotal ? getNbAvailableFrames() : -1;
  if (FramesTotal && available != -1) {
    if (Debug)
      snprintf(title, sizeof title, "%s%s%s - Frames %d Available %d Free %d", ProgramTitle,
               InternalBuffer, version, int(FramesTotal - 10), int(available),
               int(getNbFreeFrames()));
    else
      snprintf(title, sizeof title, "%s%s%s - Frames %d Available %d", ProgramTitle,
               InternalBuffer, version, int(FramesTotal - 10), int(available));
  } else {
    snprintf(title, sizeof title, "%s%s%s", ProgramTitle, InternalBuffer, version);
  }
  MenuDrawItemTitle(title);
}

void QueueCheck() {
  if (!qtest()) return;
  int16_t value = 0;
  const int32_t device = qread(&value);
  switch (device) {
    case KEYBD:
      if (NumericInputFunction) NumericInputFunction(value);
      else KeyboardInput(value);
      return;
    case REDRAW:
    case PIECECHANGE:
      ReelReDraw = 1;
      MenuDisplay();
      return;
    case INPUTCHANGE:
      if (value) CursorChange(-2);
      return;
    case WINQUIT:
      return;
    default:
      break;
  }
  if (device == INSERTKEY && value == 0) {
    if (QueueInsertPending && KeyboardEventFunction) KeyboardEventFunction(INSERTKEY);
    return;
  }
  if (value == 0) return;
  switch (device) {
    case F5KEY:
      VideoOutput(0);
      winpush();
      return;
    case F6KEY:
      ReelReDraw = 1;
      winpop();
      return;
    case F9KEY:
      MenuEdit();
      return;
    case F10KEY:
      DdrAutoRecordToggle();
      MenuDisplay();
      return;
    case INSERTKEY:
      HotKey();
      return;
    default:
      if (NumericEventFunction) NumericEventFunction(int16_t(device));
      else if (KeyboardEventFunction) KeyboardEventFunction(int16_t(device));
      return;
  }
}

void IdleCheck() {
  TapeCheckIdle();
  EthernetIdleCheck();
  ScsiIdleCheck();
  GioIdleCheck();
  MessageCheck();
  CallFunction(IdleFunction);
}

void IdleSetFunction(void (*fn)()) { IdleFunction = fn; }
void IdleGetFunction(void (**out)()) { *out = IdleFunction; }

void program(int argc, char** argv) {
  ProgramWireModules();
  usconfig(1, 48);
  printf("\n%s", ProgramTitle);
  printf(ProgramVersion, ProgramVersionNumber);
  printf("\n%s\n\n", ProgramNotice);
  fflush(stdout);

  const char* home = getenv("ZELKO_HOME");
  if (!home) {
    fprintf(stderr, "%s environment variable not defined.\n", "ZELKO_HOME");
    exit(1);
  }
  // A longer home would name another directory: it is refused, not cut.
  if (std::strlen(home) >= size_t(BaseDirectorySize)) {
    fprintf(stderr, "%s environment variable too long.\n", "ZELKO_HOME");
    exit(1);
  }
  std::strcpy(BaseDirectory, home);

  // The recovery point: a report unwinds to here, the handler restores a known state (or
  // ends the program), and start-up or the main loop carries on.
  for (;;) {
    try {
      InstallSignals();
      if (!GraphicsInitFlag) InitInitalise(argc, argv);
      for (;;) MainLoopPass();
    } catch (const ErrorUnwind&) {
      ErrorHandler();
    }
  }
}
