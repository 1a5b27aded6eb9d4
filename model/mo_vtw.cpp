/*
 * Plays one input clip faster, slower or backwards, leaving the computation of frames to the
 * effect hooks in ModelNeighbours. The setters mark the clip dirty; the next full render lays out
 * a record, renders the input, fetches the curve and hands them to the effect, whose result
 * decides whether the clip becomes clean. Only the curve's setup name goes into the stream, and
 * loadCurve fetches the curve when it is first needed. The sign of length carries the direction.
 */
#include "model/mo_vtw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/mo_montage.h"
#include "model/po_stream.h"

using namespace clipstore;

namespace {

constexpr const char* Source = "MoVTW";
constexpr int32_t FrameStateComputed = 0x100;

}  // namespace

// A value the stream could not hold is brought to the nearest one it can (the defaults for a
// mix or mode).
MoVTW::MoVTW(MoClipPointer in, float mix, RenderingModes mode, long n, ChannelStruct* curve, long offset)
    : input(in),
      mixFactor(std::isfinite(mix) ? mix : 1.0f),
      renderMode(MoStorableRenderMode(mode) ? mode : RENDER_FRAMES),
      length(int32_t(std::clamp<long>(n, -MaxStoredEditLength, MaxStoredEditLength))),
      channelOffset(int32_t(offset)) {
  channel = MoCurveCopy(curve);
  if (channel) saveCurve();
}

// The copy owns a second curve but keeps the same setup name, so both clips name one saved setup
// until setChannel saves another.
MoVTW::MoVTW(const MoVTW& o)
    : MoVEdit(o),
      input(o.input),
      mixFactor(o.mixFactor),
      renderMode(o.renderMode),
      length(o.length),
      setupName(o.setupName),
      channelOffset(o.channelOffset) {
  channel = MoCurveCopy(o.channel);
}

MoVTW::~MoVTW() { MoCurveDispose(channel); }

void MoVTW::saveCurve() {
  if (!ModelNeighbours.TimewarpSave) return;
  const char* saved = ModelNeighbours.TimewarpSave(who().toString(), "", 1);
  setupName = saved ? saved : "";
}

// Does nothing once a curve is in memory or when no setup is named. The loaded curve is copied
// because this clip later disposes of its pointer.
void MoVTW::loadCurve() {
  if (channel || !setupName.text()[0] || !ModelNeighbours.TimewarpLoadChannel) return;
  channel = MoCurveCopy(ModelNeighbours.TimewarpLoadChannel(setupName.text(), 0));
}

PbError MoVTW::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdMoVEdit);
    MoVEdit::write(base);
  }
  out << input;
  out << mixFactor << int(renderMode) << long(length);
  out << setupName;
  return 0;
}

PbError MoVTW::read(PoInput& in) {
  poClassRead(in, *this);
  float mix = mixFactor;
  int mode = renderMode;
  long n = length;
  in >> input >> mix >> mode >> n;
  in >> setupName;
  // A damaged word is refused and the timewarp keeps its own value; a negative length is a
  // reversed timewarp.
  if (!MoStorableTimewarpLength(n)) {
    in.corruptRecord("a timewarp's length");
    n = length;
  }
  if (!MoStorableRenderMode(mode)) {
    in.corruptRecord("a timewarp's rendering mode");
    mode = renderMode;
  }
  if (!std::isfinite(mix)) {
    in.corruptRecord("a timewarp's mix factor");
    mix = mixFactor;
  }
  mixFactor = mix;
  renderMode = RenderingModes(mode);
  length = int32_t(n);
  // A curve held from before would stop loadCurve from fetching the one named by the setup just
  // read.
  MoCurveDispose(channel);
  channelOffset = 0;
  return 0;
}

void MoVTW::getInfo(TimewarpInfoStruct& info) {
  loadCurve();
  info.mixFactor = mixFactor;
  info.renderMode = renderMode;
  info.inputLength = input ? input->GetLength() : 0;
  info.length = length;
  info.channel = channel;
}

// The setters refuse (0) a value the stream could not hold, and change nothing.
int MoVTW::setRenderMode(RenderingModes mode) {
  if (frozen || !MoStorableRenderMode(mode)) return 0;
  if (mode == renderMode) return 1;
  renderMode = mode;
  SetZelkoClipDirtiness(CLIP_DIRTY);
  return 1;
}

int MoVTW::setMixFactor(float mix) {
  if (frozen || !std::isfinite(mix)) return 0;
  if (mix == mixFactor) return 1;
  mixFactor = mix;
  SetZelkoClipDirtiness(CLIP_DIRTY);
  return 1;
}

int MoVTW::setLength(long n) {
  if (frozen || !MoStorableTimewarpLength(n)) return 0;
  if (n == length) return 1;
  length = int32_t(n);
  SetZelkoClipDirtiness(CLIP_DIRTY);
  return 1;
}

int MoVTW::setChannel(ChannelStruct* curve) {
  if (frozen) return 0;
  if (MoCurvesEqual(channel, curve)) return 1;
  MoCurveDispose(channel);
  channel = MoCurveCopy(curve);
  saveCurve();
  SetZelkoClipDirtiness(CLIP_DIRTY);
  return 1;
}

ClipRecord* MoVTW::render(ComputeModes mode) {
  auto markAll = [](ClipRecord* rec) {
    for (int32_t i = 0; rec && i < rec->Frames; ++i) rec->Frame[i].State |= FrameStateComputed;
  };
  if (GetZelkoClipDirtiness() == CLIP_CLEAN) {
    markAll(clipStructPtr);
    return clipStructPtr;
  }
  ClipRecord* rec = allocateClip(ReelHidden, std::labs(long(length)), -1, mode != COMPUTE_LAYOUT);
  markAll(rec);
  // A layout has its entries but no computed frames, so the clip is not marked clean here and a
  // later full render still does the work.
  if (mode == COMPUTE_LAYOUT || !input) return rec;
  ClipRecord* in = input->render(COMPUTE_MISSING);
  // A virtual source shows one frame at every position, so its entry is copied without the effect.
  // Each copy takes its own reference to the frame.
  if (input->isA(ClassIdMoVSrcVirtual)) {
    if (const ClipFrame* e = input->GetInfoOnFrame(0, nullptr)) {
      for (int32_t i = 0; i < rec->Frames; ++i) {
        rec->Frame[i] = *e;
        incFrameRef(e->No);
      }
    }
    return rec;
  }
  loadCurve();
  // Without the hook, or when it returns 0, the clip is not marked clean, so the next render tries
  // again.
  if (ModelNeighbours.TimewarpDoProcess &&
      ModelNeighbours.TimewarpDoProcess(in, rec, length, mixFactor, renderMode, channel, channelOffset))
    SetZelkoClipDirtiness(CLIP_CLEAN);
  return rec;
}

ClipFrame* MoVTW::GetInfoOnFrame(long frame, int* info) {
  ClipFrame* e = MoClip::GetInfoOnFrame(frame, info);
  if (info) *info = 8;
  return e;
}

int MoVTW::cut(MoClipPointer& left, MoClipPointer& right, long cutAt) {
  CLIP_ASSERT(cutAt >= 0, "cutAt >= 0", Source);
  // Both halves are views on this clip, not copies: 50 frames cut at 20 give 0 to 19 and 20 to 49.
  left = MoClipPointer(MoMontage::view(this, 0, cutAt - 1));
  // A reversed timewarp's length is negative; its frames run to |length| - 1.
  right = MoClipPointer(MoMontage::view(this, cutAt, std::labs(GetLength()) - 1));
  return 1;
}

// A reversed timewarp maps its first frame onto the input's last.
MoClipPointer MoVTW::GetInputClipAt(long frame, long& inputFrame) {
  // inputFrame is not written on this path; a zero length would divide by zero below.
  if (!input || length == 0) return input;
  long n = input->GetLength();
  // With 100 input frames and a length of 50, frame 10 maps to 20; at -50 it maps to 99 - 20 = 79.
  long k = frame * n / std::labs(long(length));
  inputFrame = length > 0 ? k : n - 1 - k;
  return input;
}

long MoVTW::getSourceTimecode(FrameCodeModes* mode, long frame) {
  if (!input) return 0;
  FrameCodeModes local = FCM_DEFAULT;
  long s = input->getTimecode(&local, 0);
  if (mode) *mode = local;
  long k = 0;
  long a = std::labs(long(length));
  if (length != 0) {
    float r = float(input->GetLength()) / float(a);
    k = long(float(frame) * r);
    // A speed-up moves k to the end of its step: 100 frames in 50 give r = 2, so frame 49 becomes
    // 98 + 1 = 99, the input's last.
    if (r > 1.0f) k += long(r) - 1;
  }
  // Reversed, frame k counts back from the input's last frame, whatever the result's length.
  return length >= 0 ? s + k : s + input->GetLength() - 1 - k;
}

PoBase* createMoVTW() { return new MoVTW; }
// The qualified call reads this class's level even if obj is of a derived class; a virtual call
// would start at the derived read.
PbError readMoVTW(PoInput& in, PoBase* obj) { return static_cast<MoVTW*>(obj)->MoVTW::read(in); }

static PoClass classMoVTW(ClassIdMoVTW, "MoVTW", createMoVTW, readMoVTW, ClassIdMoVTW);
