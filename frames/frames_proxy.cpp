// Proxy settings and regeneration: the proxy rows of the frames menu, the regeneration of the
// front clip's proxies, and the start-up pass over every frame in use when the partition's
// entry asks for it.
#include <string>

#include "model/clip_desktop.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "frames/frames.h"
#include "zevezazave/ioError.h"

int32_t ProxyType = 2;
int32_t ProxyAspectEnable = 1;

namespace {

constexpr int16_t ReelsShown = 20;

// The rows' second action is the desktop's, reached through its hook.
void resetReelPositions() { NeighbourCall(ShellNeighbours.ResetReelPositions); }

}  // namespace

MenuFunctionRecord FramesMenuFunctions[] = {
    {"ProxyField", 0x200, 0x213, &ProxyType, ProxyAspectEnableSC, resetReelPositions, 0, nullptr, MenuPickRect,
     nullptr},
    {"ProxyField1", 0x200, 0x243, &ProxyType, ProxyTypeSC, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ProxyField2", 0x200, 0x243, &ProxyType, ProxyTypeSC, nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"ProxyField1&2", 0x200, 0x243, &ProxyType, ProxyTypeSC, nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"ProxyRegenerate", 0x10, 0x9a, nullptr, RegenerateProxys, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ProxyAspectEnable", 0x200, 0x213, &ProxyAspectEnable, ProxyAspectEnableSC, resetReelPositions, 0, nullptr,
     MenuPickRect, nullptr},
    {"Proxys", 0x100, 0, &Proxys, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"TestDisks", 0x10, 0xa, nullptr, TestDisks, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TestDisksPasses", 0x200, 0x226, &TestDisksPasses, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TestDisksFrames", 0x200, 0x226, &TestDisksFrames, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TestDisksMode", 0x200, 0x213, &TestDisksMode, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TestDisksReadWrite", 0x200, 0x213, &TestDisksReadWrite, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TestDisksFrameProxy", 0x200, 0x213, &TestDisksFrameProxy, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    MENU_TABLE_END,
};

void RegenerateProxys() {
  if (!Proxys) return;
  const ShellNeighbourHooks& n = ShellNeighbours;
  if (!n.ClipSelect || !n.ClipSelect(1, 2)) ErrorAbort();
  // The pick's press is still held: let go, or the first frame's test would take it for a stop.
  PointerWaitOff();
  const int32_t frames = n.FrontFrames && *n.FrontFrames ? **n.FrontFrames : 0;
  ClipFrame* entries = n.FrontFramePtr ? *n.FrontFramePtr : nullptr;
  MessageDisplay(8, int(frames), 0);
  NeighbourSet(n.ReelReDraw, 1);
  for (int32_t i = 0; i < frames && entries; ++i) {
    ReadFrame(entries[i].No, FrameA);
    WriteProxy(entries[i].No, FrameA);
    entries[i].State &= ~(0x800 | 0x1000);
    MessageDisplay(8, int(frames), int(i + 1));
    if (PointerRead()) Error(4);
  }
}

// With proxies on disk the reels keep the field choice those proxies were made with; without
// them the reels are drawn from the frames with the new choice, the last cell image included.
void ProxyTypeSC() {
  if (Proxys) return;
  CurrentKelmariProxy = -1;
  NeighbourSet(ShellNeighbours.ReelReDraw, 1);
}

void ProxyAspectEnableSC() {
  const ShellNeighbourHooks& n = ShellNeighbours;
  if (!n.ReelFindCenterClip || !n.ChangeReelClip || !n.ChangeReelFrame || !n.ChangeReelPosition) return;
  // Finding each reel's centre goes through the destination clip and frame; the destination
  // the operator picked is kept across it.
  struct KeepDestination {
    int16_t* clip;
    int32_t* frame;
    int16_t c = clip ? *clip : 0;
    int32_t f = frame ? *frame : 0;
    ~KeepDestination() {
      if (clip) *clip = c;
      if (frame) *frame = f;
    }
  } keep{n.DestinationClip, n.DestinationFrame};
  for (int16_t reel = 0; reel < ReelsShown; ++reel) {
    n.ReelFindCenterClip(reel);
    const int16_t clip = n.DestinationClip ? *n.DestinationClip : -1;
    n.ChangeReelClip[reel] = clip;
    n.ChangeReelFrame[reel] = n.DestinationFrame ? *n.DestinationFrame : 0;
    if (clip != -1 && n.ClipGetFramePosition) n.ChangeReelPosition[reel] = n.ClipGetFramePosition(reel);
  }
}

void FramesProxyRegen() {
  VKPartitionTable t;
  if (GetPartitionParameters(ZevezAzavePartition, &t) != 0) ErrorFatal(116, IoStrError(IoGetError()));
  if (t.proxy != 1 || t.proxyregen == 0 || t.type != 0) return;
  for (int32_t f = FramesDataFrames; f < FramesTotal; ++f) {
    if (getFrameRef(f) == 0) continue;
    MessageDisplay(8, int(FramesTotal), int(f));
    ReadFrame(f, FrameA);
    WriteProxy(f, FrameA);
  }
  const std::string name(t.name, strnlen(t.name, sizeof t.name));
  const std::string path(t.path, strnlen(t.path, sizeof t.path));
  if (CreatePartitionL(ZevezAzavePartition, t.type, name.c_str(), path.c_str(), t.nblks, t.firstlbn,
                       uint32_t(t.width), uint32_t(t.height), uint32_t(t.depth), t.aspect, t.proxyratio,
                       t.proxydepth, 0) != 0)
    ErrorFatal(116, IoStrError(IoGetError()));
  WriteVolumeHeader();
}
