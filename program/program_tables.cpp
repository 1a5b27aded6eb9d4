// The one place that knows every module: the program's own menu rows, the lists of the
// modules' menu tables and configuration functions, and the hooks through which the shell
// and the libraries below it reach the modules above them.
#include <unistd.h>

#include <cstdint>

#include "action/action.h"
#include "action/actionLayer.h"
#include "action/batch.h"
#include "cliplib/archivingDevice.h"
#include "cliplib/clipLibMgt.h"
#include "cliplib/clipMgtMenu.h"
#include "cliplib/clipSeg.h"
#include "cliplib/cliplib.h"
#include "cliplib/oldClipMgt.h"
#include "cliplib/omfmenu/omfMenu.h"
#include "cliplib/slate.h"
#include "cliplib/videoTapeDevice.h"
#include "colour/colour.h"
#include "ddr/ddr.h"
#include "ddr/devices.h"
#include "ddr/ethernet.h"
#include "desktop/audio.h"
#include "desktop/desktop.h"
#include "desktop/editing.h"
#include "desktop/edl.h"
#include "desktop/softedit.h"
#include "desktop/play.h"
#include "dve/composite.h"
#include "dve/dve.h"
#include "effects/dissolve.h"
#include "effects/effects.h"
#include "effects/module.h"
#include "effects/timeline.h"
#include "effects/timewarp.h"
#include "channels/channel.h"
#include "shell/cursor.h"
#include "imagefiles/imagefiles.h"
#include "imagefiles/lut.h"
#include "imgproc/ip.h"
#include "keyer/keyer.h"
#include "paint/paint.h"
#include "pluginhost/pluginhost.h"
#include "render/render.h"
#include "scene/coLight.h"
#include "base/config.h"
#include "base/home.h"
#include "base/neighbours.h"
#include "shell/flex.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "program/program.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "shell/tile.h"
#include "stabilizer/stabilizer.h"
#include "text/text.h"
#include "vtr/video.h"
#include "vtr/videodump.h"
#include "vtr/videosirius.h"
#include "vtr/vtr.h"
#include "vtr/vtr_capture.h"
#include "vtr/vtr_output.h"
#include "warp/warp.h"
#include "zevezazave/frameGeometry.h"
#include "frames/frames.h"
#include "frames/memory.h"

MenuFunctionRecord ProgramMenuFunctions[] = {
    {"ProgramTitle", MENU_BUTTON, 0, nullptr, nullptr, nullptr, 0, DisplayTitle, MenuPickRect,
     nullptr},
    {"Copyright", MENU_TEXT, ATTR_TITLE, nullptr, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"Exit", MENU_BUTTON, ATTR_TITLE | ATTR_UPDATE_ITEM | ATTR_REDISPLAY | ATTR_WAIT_RELEASE,
     nullptr, ProgramExitConfirm, ProgramExit, 0, nullptr, MenuPickRect, nullptr},
    {"Debug", MENU_TOGGLE, ATTR_SET | ATTR_TITLE | ATTR_REDISPLAY | ATTR_WAIT_RELEASE, &Debug,
     nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};

namespace {

MenuFunctionRecord* const ProgramFlexFunctions[] = {
    ConfigMenuFunctions,     PlayMenuFunctions,       AudioMenuFunctions,
    ColorPickerMenuFunctions, CompositeMenuFunctions, ActionMenuFunctions,
    ColourMenuFunctions,     DdrMenuFunctions,        DifferenceMenuFunctions,
    DveMenuFunctions,        EditingMenuFunctions,    EDLMenuFunctions,
    EffectsMenuFunctions,    EthernetMenuFunctions,   FilterMenuFunctions,
    FontMenuFunctions,       FormatMenuFunctions,     FramesMenuFunctions,
    GioMenuFunctions,        GraphicsMenuFunctions,   HelpMenuFunctions,
    ImageMenuFunctions,      KeyboardMenuFunctions,   KeyMenuFunctions,
    MorfMenuFunctions,       LibraryMenuFunctions,    MenuMenuFunctions,
    MessageMenuFunctions,    DistortMenuFunctions,    NumericMenuFunctions,
    OMFMenuFunctions,        OpticsMenuFunctions,     PaintMenuFunctions,
    ProcessingMenuFunctions, ProgramMenuFunctions,    RecordMenuFunctions,
    ReelMenuFunctions,       ScsiMenuFunctions,       BrivoMenuFunctions,
    StabilizerMenuFunctions, SystemMenuFunctions,     TapeMenuFunctions,
    TextMenuFunctions,       TileMenuFunctions,       TimeLineMenuFunctions,
    ViewingMenuFunctions,    CropBoxMenuFunctions,    VideoMenuFunctions,
    VtrMenuFunctions,        TimewarpMenuFunctions,   PointerMenuFunctions,
    BatchMenuFunctions,      clipMgtMenuFunctions,    oldClipMgtMenuFunctions,
    ModuleMenuFunctions,     DissolveMenuFunctions,   MemoryMenuFunctions,
    SoftEditMenuFunctions,   nullptr,
};
static_assert(sizeof ProgramFlexFunctions / sizeof ProgramFlexFunctions[0] == 59,
              "58 menu tables and the end");

const ConfigFunction ProgramConfigFunctions[] = {
    MemoryConfig,  FramesConfig,     VideoConfig,     ColourConfig,     GraphicsConfig,
    FilterConfig,  MenuConfig,       PaintConfig,     DveConfig,        CompositeConfig,
    ActionConfig,  KeyConfig,        MorfConfig,      DdrConfig,        VtrConfig,
    FontConfig,    TextConfig,       EthernetConfig,  ScsiConfig,       GioConfig,
    AudioConfig,   ImageConfig,      StabilizerConfig, DifferenceConfig, TimewarpConfig,
    PointerConfig, TapeConfig,       BatchConfig,     EDLConfig,        OMFConfig,
    BrivoConfig,   DissolveConfig,   clipMgtConfig,   nullptr,
};

}  // namespace

void ProgramWireModules() {
  FlexFunctionsList = ProgramFlexFunctions;
  ConfigFunctions = ProgramConfigFunctions;

  BaseNeighbours.VideoStandard = &VideoStandard;
  BaseNeighbours.VideoFieldDominance = &VideoFieldDominance;
  BaseNeighbours.VideoBufferY = &VideoBufferY;
  BaseNeighbours.VideoFrmByteSize = &videoFrmByteSize;

  // The graphics state and tiled transfers of the kernels' graphics-hardware path.
  IpNeighbourHooks& ip = IpNeighbours;
  ip.GraphicsAcbuf = &GraphicsAcbuf;
  ip.GraphicsAlpha = &GraphicsAlpha;
  ip.TileCurrent = &TileCurrent;
  ip.TileMarginX = &TileMarginX;
  ip.TileMarginY = &TileMarginY;
  ip.TileMarginXX = &TileMarginXX;
  ip.TileMarginYY = &TileMarginYY;
  ip.lrectwriteBufferAt = lrectwriteBufferAt;
  ip.lrectreadBuffer = lrectreadBuffer;

  ShellNeighbourHooks& s = ShellNeighbours;
  s.ReelReDraw = &ReelReDraw;
  s.ReelsVisible = ReelsVisible;
  s.ReelDisplayAll = ReelDisplayAll;
  s.ReelRedrawChanged = ReelRedrawChanged;
  s.ReelReset = ReelReset;
  s.ClipClearSelectedFrames = ClipClearSelectedFrames;
  s.SoftEditTask = &SoftEditTask;
  s.SoftEditTaskTimeToElaps = &SoftEditTaskTimeToElaps;
  s.SoftEditTaskProcess = SoftEditTaskProcess;
  s.clipMgtClearMsgArea = clipMgtClearMsgArea;
  s.clipMgtGetAutoSaveDelay = clipMgtGetAutoSaveDelay;
  s.clipMgtSetAutoSaveDelay = clipMgtSetAutoSaveDelay;
  s.VideoBufferX = &VideoBufferX;
  s.VideoBufferY = &VideoBufferY;
  s.VideoBufferXX = &VideoBufferXX;
  s.VideoBufferYY = &VideoBufferYY;
  s.VideoFieldDominance = &VideoFieldDominance;
  s.VideoOutput = VideoOutput;
  s.ClipDisplayMode = &ClipDisplayMode;
  s.ReelMenu = &ReelMenu;
  s.ImageFileType = &ImageFileType;
  s.IMLutGet = IMLutGet;
  s.IMLutFree = IMLutFree;
  s.IMLutTable = IMLutTable;
  s.ImageCompression = &ImageCompression;
  s.ProxyType = &ProxyType;
  s.ProxyAspectEnable = &ProxyAspectEnable;
  s.CurrentKelmariProxy = &CurrentKelmariProxy;
  s.FramesKelmariDisplay = FramesKelmariDisplay;
  s.FramesKelmariNumberDisplay = FramesKelmariNumberDisplay;
  s.SoftEditMenuEnabled = &SoftEditMenuEnabled;
  s.ReelFrameGap = [](int16_t reel) -> int16_t { return reel >= 0 && reel < ReelCount ? Reel[reel].FrameGap : int16_t(0); };
  s.SystemScaleSetups = &SystemScaleSetups;
  s.FramesPerSecondNumeric = &FramesPerSecondNumeric;
  s.colorPickerGetSize = colorPickerGetSize;
  s.colorPickerSetSize = colorPickerSetSize;
  s.colorPickerSetPressure = colorPickerSetPressure;
  s.DrawBrush = DrawBrush;
  s.MemoryUsage = MemoryUsage;
  s.ClipSelect = [](int32_t roles, int32_t flags) {
    return int32_t(ClipSelect(int16_t(roles), int16_t(flags)) != nullptr);
  };
  s.FrontFrames = &FrontFrames;
  s.FrontFramePtr = &FrontFramePtr;
  s.ReelCenterClip = ReelCenterClip;
  s.ReelFindCenterClip = ReelFindCenterClip;
  s.ClipGetFramePosition = [](int16_t reel) { return ClipGetFramePosition(reel, DestinationClip, DestinationFrame); };
  s.ResetReelPositions = ResetReelPositions;
  s.ChangeReelClip = ChangeReelClip;
  s.ChangeReelFrame = ChangeReelFrame;
  s.ChangeReelPosition = ChangeReelPosition;
  s.DestinationReel = &DestinationReel;
  s.DestinationClip = &DestinationClip;
  s.DestinationFrame = &DestinationFrame;
  s.clipMgtResetClipLibraries = clipMgtResetClipLibraries;
  s.clipMgtResetDesktop = clipMgtResetDesktop;
  s.InitUnInitalise = InitUnInitalise;
  s.ReelsEmpty = ReelsEmpty;
  s.ReInitialise = ReInitialise;
  s.ProgramExit = ProgramExit;
  // A background recorder transfer holds its device in the busy registry until the idle
  // worker has seen its process end; a tape transfer keeps its tape open as long.
  s.FrameTransfersRunning = [] { return int32_t(TapeCheckActive() || DeviceBusyList != nullptr); };
  s.ReelDisplayInit = ReelDisplayInit;
  s.CheckReel = CheckReel;
  s.SystemRestoreDisplayVariables = SystemRestoreDisplayVariables;
  s.clipMgtSaveDesktop = clipMgtSaveDesktop;
  s.clipMgtFindClip = clipMgtFindClip;
  s.MemoryTotalBuffers = &MemoryTotalBuffers;
  s.QueueCheck = QueueCheck;

  // A partition's new reference map counts the references its clip files hold.
  SetPartitionRefCounter(initPartitionFrameRefMap);
  // The clip-management message row shows the program's title while it holds no message.
  ClipMgtDisplayTitle = DisplayTitle;
  // Video tape is offered as an archive device when the first board kind carries pictures of
  // the frame's size at 3 bytes a pixel.
  ClipMgtInteraction.videoTapeOffered = [] {
    return VideoDevice == 0 && VideoWidth == FrameWidth && VideoHeight == FrameHeight && FrameDepth == 3;
  };

  // The clip model's desktop records, frame references and data frames. The references
  // reach the frame store's map of the open partition; before a partition is open they take
  // none, as unset hooks do.
  ModelNeighbourHooks& m = ModelNeighbours;
  m.incFrameRef = [](int32_t frame) {
    if (getNbFreeFrames() != -1) incFrameRef(frame);
  };
  m.decFrameRef = [](int32_t frame) {
    if (getNbFreeFrames() != -1) decFrameRef(frame);
  };
  m.allocFreeFrame = [] { return getNbFreeFrames() != -1 ? allocFreeFrame() : -1; };
  m.ReadDataFrame = [](void* buffer, int32_t frame) { return int32_t(ReadDataFrame(buffer, frame)); };
  m.WriteDataFrame = [](const void* buffer, int32_t frame) {
    return int32_t(WriteDataFrame(const_cast<void*>(buffer), frame));
  };
  m.FrameByteSize = &FrameByteSize;
  DesktopWireModelHooks(m);
  // The modules that keep desktop records of their own forget each one as it is freed.
  ClipRecordGoingHook = [](const ClipStruct* record) {
    ActionLayerClipGoing(record);
    BrivoClipGoing(record);
    stClipGoing(record);
    ocmClipGoing(record);
    DissolveClipGoing(record);
  };
  // The video values and board calls the clip player reads.
  PlayVideo.VideoHiresRate = &VideoHiresRate;
  PlayVideo.VideoFrameRate = &VideoFrameRate;
  PlayVideo.VideoDevice = &VideoDevice;
  PlayVideo.VideoFieldDominance = &VideoFieldDominance;
  PlayVideo.VideoSiriusFieldDominance = VideoSiriusFieldDominance;
  PlayVideo.VideoSiriusGrabField = VideoSiriusGrabField;
  // The time line widget, the deck's timecode arithmetic and capture stop flag that audio uses.
  AudioNeighbours.TimeLineSetCallback = TimeLineSetCallback;
  AudioNeighbours.TimeLineClearCallback = TimeLineClearCallback;
  AudioNeighbours.TimeLineUpdate = TimeLineUpdate;
  AudioNeighbours.VtrTimeCodeAdd = VtrTimeCodeAdd;
  AudioNeighbours.VtrTimeCodeDuration = VtrTimeCodeDuration;
  AudioNeighbours.InputClipSprocExit = &InputClipSprocExit;
  VtrNeighbours.InputAudioSproc = InputAudioSproc;
  m.FramesPerSecondNumeric = &FramesPerSecondNumeric;
  // The edit classes' curves, effects, interrupt and cursor, and the frames they mix.
  m.ChCopy = ChCopy;
  m.ChDispose = ChDispose;
  m.ChCompareChannels = ChCompareChannels;
  m.DissolveCompute = DissolveCompute;
  m.DissolveRenderFrame = DissolveRenderFrame;
  m.DissolveSaveTransition = DissolveSaveTransition;
  m.DissolveLoadTransition = DissolveLoadTransition;
  m.TimewarpSave = TimewarpSave;
  m.TimewarpLoadChannel = TimewarpLoadChannel;
  m.TimewarpDoProcess = TimewarpDoProcess;
  m.PointerGetUserInterrupt = PointerGetUserInterrupt;
  m.CursorCurrent = &CursorCurrent;
  m.CursorChange = CursorChange;
  m.ReadFrame = ReadFrame;
  m.WriteFrame = WriteFrame;

  // The dissolve and timewarp settings that the Editing menu and the soft edit read.
  EditingNeighbourHooks& ed = EditingNeighbours;
  ed.CrossFadeType = &CrossFadeType;
  ed.QuickDissolveRateNumeric = &QuickDissolveRateNumeric;
  ed.CrossFadeTrail = &CrossFadeTrail;
  ed.DissolveOperation = &DissolveOperation;
  ed.DissolveEditCurve = &DissolveEditCurve;
  ed.DissolveRenderMode = [] { return DissolveInfo.fieldMode; };
  ed.DissolveSetRenderMode = [](int32_t mode) { DissolveInfo.fieldMode = mode; };
  ed.DissolveSetInputs = DissolveSetInputs;
  ed.DissolveClearQuick = [] { DissolveInfo.quick = 0; };
  ed.DissolveSetup = DissolveSetup;
  ed.DissolveChannels = &DissolveChannels;
  ed.TimewarpSoftEditCurveInit = TimewarpSoftEditCurveInit;
  ed.TimewarpUpdateLastEditedLength = TimewarpUpdateLastEditedLength;
  ed.TimewarpScaleChannel = TimewarpScaleChannel;
  ed.TimewarpChannel = [] { return TimewarpChannels[0]; };
  SoftEditWireDissolveType(&DissolveOperation);

  // The EDL menu's deck: control, capture and the record range it captures; the timewarp
  // module's settings its speed changes use.
  EDLNeighbourHooks& edl = EDLNeighbours;
  edl.VtrStart = VtrStart;
  edl.VtrEnd = VtrEnd;
  edl.VtrCapture = VtrCapture;
  edl.VtrCaptureStatus = &VtrCaptureStatus;
  edl.VtrSetRecordRange = [](const uint8_t in[4], const uint8_t out[4]) {
    NumericTcStruct* fields[8] = {&VtrRecInHoursNumeric,  &VtrRecInMinutesNumeric,  &VtrRecInSecondsNumeric,
                                  &VtrRecInFramesNumeric, &VtrRecOutHoursNumeric, &VtrRecOutMinutesNumeric,
                                  &VtrRecOutSecondsNumeric, &VtrRecOutFramesNumeric};
    for (int i = 0; i < 8; ++i) {
      fields[i]->head.Value = i < 4 ? in[i] : out[i - 4];
      MenuUpdate(fields[i], 1);
    }
    VtrRecAmendDurNC(-1);
  };
  edl.TimewarpMix = &TimewarpMixNumeric.FloatValue;
  edl.TimewarpFieldMode = &TimewarpFieldMode;

  // The older video-tape archives' loader: the deck, its captures and record range values.
  OldClipMgtNeighbourHooks& ocm = OldClipMgtNeighbours;
  ocm.VtrStart = VtrStart;
  ocm.VtrCapture = VtrCapture;
  ocm.VtrCaptureStatus = &VtrCaptureStatus;
  ocm.VtrTimeCodeAdd = VtrTimeCodeAdd;
  ocm.VtrRecIn = VtrRecIn;
  ocm.VtrSetRecordValues = [](const int32_t in[4], const int32_t out[4], const int32_t duration[4], int32_t redraw) {
    NumericTcStruct* groups[3][4] = {
        {&VtrRecInHoursNumeric, &VtrRecInMinutesNumeric, &VtrRecInSecondsNumeric, &VtrRecInFramesNumeric},
        {&VtrRecOutHoursNumeric, &VtrRecOutMinutesNumeric, &VtrRecOutSecondsNumeric, &VtrRecOutFramesNumeric},
        {&VtrRecDurHoursNumeric, &VtrRecDurMinutesNumeric, &VtrRecDurSecondsNumeric, &VtrRecDurFramesNumeric}};
    const int32_t* values[3] = {in, out, duration};
    for (int g = 0; g < 3; ++g) {
      if (!values[g]) continue;
      for (int i = 0; i < 4; ++i) {
        groups[g][i]->head.Value = values[g][i];
        if (redraw) MenuUpdate(groups[g][i], 1);
      }
    }
  };

  // The video boards' calls of the disk recorders.
  VideoNeighbours.EnableDdrMenus = EnableDdrMenus;
  VideoNeighbours.DdrRecordFrames = DdrRecordFrames;

  // The video dump's calls of the current disk recorder.
  VideoDumpNeighbourHooks& dump = VideoDumpNeighbours;
  dump.DdrValid = DdrValid;
  dump.DdrFrames = []() -> int32_t { return DdrCurrent >= 0 && DdrCurrent < DdrMaxEntries ? Ddr[DdrCurrent].frames : 0; };
  dump.DdrLoopOff = DdrLoopOff;
  dump.DdrGoTo = DdrGoTo;
  dump.DdrVideoInput1 = DdrVideoInput1;
  dump.DdrVideoDisk = DdrVideoDisk;
  dump.DdrLoop = DdrLoop;
  dump.DdrStepForward = DdrStepForward;
  dump.DdrGetVideoInputPort = DdrGetVideoInputPort;
  dump.DdrSpeed = &DdrSpeed;
  VideoDumpSetStartFrameField(&DdrRecordStartFrameNumeric);

  // The slates' pictures through the frames module's transfers and work buffer.
  SlateNeighbours.ReadFrame = ReadFrame;
  SlateNeighbours.WriteFrame = WriteFrame;
  SlateNeighbours.FrameA = &FrameA;
  // The archiving devices' progress texts and the user's interrupt.
  ArchivingDevice::messageHook = clipMgtDeviceMessage;
  ArchivingDevice::interruptHook = PointerGetUserInterrupt;
  // The video-tape archive device's deck: transport, position, recording and capture of its
  // staging clips, and the record fields its transfers show.
  VideoTapeNeighbourHooks& tape = VideoTapeNeighbours;
  tape.VtrGetName = VtrGetName;
  tape.VtrStopOnExit = &VtrStopOnExit;
  tape.VtrStart = VtrStart;
  tape.VtrEnd = VtrEnd;
  tape.VtrVideoIdle = VtrVideoIdle;
  tape.VtrRewind = VtrRewind;
  tape.VtrPlay = VtrPlay;
  tape.VtrPause = VtrPause;
  tape.VtrAwaitStatus = VtrAwaitStatus;
  tape.VtrLocationRequest = VtrLocationRequest;
  tape.VtrHours = &VtrHours;
  tape.VtrMinutes = &VtrMinutes;
  tape.VtrSeconds = &VtrSeconds;
  tape.VtrFrames = &VtrFrames;
  tape.VtrFCM = &VtrFCM;
  tape.VtrTimeCodeAdd = VtrTimeCodeAdd;
  tape.VtrDump = VtrDump;
  tape.VtrCapture = VtrCapture;
  tape.VtrCaptureStatus = &VtrCaptureStatus;
  tape.VtrRecIn = &VtrRecInHoursNumeric;
  tape.VtrRecOut = &VtrRecOutHoursNumeric;
  tape.VtrRecDur = &VtrRecDurHoursNumeric;
  tape.sleep = ::sleep;

  // The effect modules' inputs and result in the shared frame buffers.
  ModuleNeighbours.Frame[0] = &FrameA;
  ModuleNeighbours.Frame[1] = &FrameB;
  ModuleNeighbours.Frame[2] = &FrameC;
  ModuleNeighbours.Frame[3] = &FrameD;
  ModuleNeighbours.Frame[4] = &FrameE;

  // The layer renderer's mesh in the pool's frame-size vertex and normal arrays.
  RenderNeighbours.FrameVertice = &FrameVertice;
  RenderNeighbours.FrameNormal = &FrameNormal;

  // The deck front end's calls of the disk recorders and the transfer devices.
  VtrNeighbourHooks& v = VtrNeighbours;
  v.DeviceCheckBusy = DeviceCheckBusy;
  v.DeviceErrorIfBusy = DeviceErrorIfBusy;
  v.DdrDevice = &DdrDevice;
  v.DdrTotal = &DdrTotal;
  v.DdrDefined = [](int32_t i) -> int32_t { return i >= 0 && i < DdrTotal && i < DdrMaxEntries ? Ddr[i].valid : 0; };
  v.DdrStop = DdrStop;
  v.DdrVideoInputForDeck = []() -> int32_t {
    return DdrCurrent >= 0 && DdrCurrent < DdrMaxEntries ? DdrVideoInput(Ddr[DdrCurrent].inputPort) : 0;
  };
  v.DdrVideoDisk = DdrVideoDisk;
  v.DdrValid = DdrValid;
  v.DdrVariablePlay = DdrVariablePlay;
  v.DdrGoTo = DdrGoTo;
  v.DdrUpdateFrameNumber = DdrUpdateFrameNumber;
  v.DdrFrame = &DdrFrameNumeric.Value;
  v.DdrRecordStartFrame = &DdrRecordStartFrameNumeric.Value;
  v.DdrMenu = &DdrMenu;
  v.DdrLoopOff = DdrLoopOff;
  v.DdrPreRecordFrames = DdrPreRecordFrames;
  v.DdrPostRecordFrames = DdrPostRecordFrames;
  v.DdrStepForward = DdrStepForward;
  v.DdrVideoReference1 = DdrVideoReference1;
  v.DdrRecordMin = &DdrRecordMin.Value;
  v.DdrRecordMax = &DdrRecordMax.Value;
  v.DdrRecordDelay = []() -> float { return DdrSelected() ? DdrSelected()->delay : 0.0f; };
  v.DdrGetEditInfo = DdrGetEditInfo;
  v.EthernetWsdIsSOpen = EthernetWsdIsSOpen;
  v.EthernetWsdSClose = [](const char*) { EthernetWsdSClose(); };  // the one session, whatever host
  v.ScsiGetId = ScsiGetId;
  v.EthernetGetId = EthernetGetId;
  v.GioGetId = GioGetId;
  v.ScsiSelectDevice = ScsiSelectDevice;
  v.EthernetSelectDevice = EthernetSelectDevice;
  v.GioSelectDevice = GioSelectDevice;
  // The deck driver's calls carry a flag the transfers do not take.
#define TRANSFER_HOOK(F) \
  v.F = [](ClipRecord* c, int32_t a, int32_t n, int32_t t, int32_t d, int32_t code, int32_t) { return F(c, a, n, t, d, code); }
  TRANSFER_HOOK(ScsiReadFrames);
  TRANSFER_HOOK(ScsiWriteFrames);
  TRANSFER_HOOK(EthernetReadFrames);
  TRANSFER_HOOK(EthernetWriteFrames);
  TRANSFER_HOOK(GioReadFrames);
  TRANSFER_HOOK(GioWriteFrames);
#undef TRANSFER_HOOK
  // The scene draw binds the scene's own lights.
  CoLightInitialize();
}
