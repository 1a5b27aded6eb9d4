/*
 * Mixes neighbouring shots of a montage and reads and writes the records for shots, transitions
 * and dissolves. A dissolve owns a table of frame entries with counted references, which can stay
 * unallocated until entries() fills it with black. Its owner binds it to two shots with setShots;
 * recompute then renders both source clips, gets two weights per frame and has a hook write each
 * mixed picture into the table. Changing its parameters clears the computed mark, and a full
 * recompute must reach its end to set it again. Curves, mixing and user interrupts go through the
 * ModelNeighbours hooks, tested for null before use.
 */
#include "model/mo_edit.h"

#include <algorithm>

#include "model/po_stream.h"
#include "base/clock.h"
#include "base/message.h"

using namespace clipstore;

namespace {

constexpr int MessageDissolveProgress = 250;

}  // namespace

// The negative test matters to the dissolve: an outgoing shot shorter than the transition makes
// outgoingEntry ask for frames before 0.
ClipFrame* MoEntryOf(MoClip* clip, long frame) {
  if (!clip || frame < 0) return nullptr;
  return clip->GetInfoOnFrame(frame, nullptr);
}

ChannelStruct* MoCurveCopy(ChannelStruct* c) {
  return c && ModelNeighbours.ChCopy ? ModelNeighbours.ChCopy(c) : nullptr;
}

void MoCurveDispose(ChannelStruct*& c) {
  if (c && ModelNeighbours.ChDispose) ModelNeighbours.ChDispose(&c);
  c = nullptr;
}

bool MoCurvesEqual(ChannelStruct* a, ChannelStruct* b) {
  return a && b && ModelNeighbours.ChCompareChannels && ModelNeighbours.ChCompareChannels(a, b) != 0;
}

// ---- MoVEdit ----

MoVEdit::~MoVEdit() = default;

PbError MoVEdit::write(PoOutput& out) {
  PoOutput base(out, ClassIdMoVideo);
  MoVideo::write(base);
  return 0;
}

PbError MoVEdit::read(PoInput& in) {
  poClassRead(in, *this);
  return 0;
}

PoBase* createMoVEdit() { return new MoVEdit; }
// The qualified call bypasses virtual dispatch, so it reads just the MoVEdit layer even when obj
// is of a derived class. The other readers here do the same.
PbError readMoVEdit(PoInput& in, PoBase* obj) { return static_cast<MoVEdit*>(obj)->MoVEdit::read(in); }

// ---- MoShot ----

MoShot::~MoShot() = default;

PbError MoShot::write(PoOutput& o) {
  {
    PoOutput base(o, ClassIdPoBase);
    PoBase::write(base);
  }
  // The order clip, in, out is the stored layout and must stay in step with read.
  o << clip;
  o << long(in) << long(out);
  return 0;
}

PbError MoShot::read(PoInput& i) {
  poClassRead(i, *this);
  // The range is stored as longs, so it is read into long locals and then narrowed to the 32-bit
  // fields. They start from the current range.
  long first = in, last = out;
  i >> clip >> first >> last;
  in = int32_t(first);
  out = int32_t(last);
  return 0;
}

PoBase* createMoShot() { return new MoShot; }
PbError readMoShot(PoInput& in, PoBase* obj) { return static_cast<MoShot*>(obj)->MoShot::read(in); }

// ---- MoTransition ----

MoTransition::~MoTransition() = default;

PbError MoTransition::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdPoBase);
    PoBase::write(base);
  }
  out << int(computed);
  return 0;
}

PbError MoTransition::read(PoInput& in) {
  poClassRead(in, *this);
  int c = computed;
  in >> c;
  computed = c;
  return 0;
}

PoBase* createMoTransition() { return new MoTransition; }
PbError readMoTransition(PoInput& in, PoBase* obj) {
  return static_cast<MoTransition*>(obj)->MoTransition::read(in);
}

// ---- MoDissolve ----

// A value the stream could not hold is brought to the nearest one it can (the defaults for a
// type or mode).
MoDissolve::MoDissolve(long n, DissolveTypes t, RenderingModes m, ChannelStruct* c)
    : type(MoStorableDissolveType(t) ? t : DISSOLVE_BLEND),
      renderMode(MoStorableRenderMode(m) ? m : RENDER_FRAMES),
      length(0) {
  // The length is set by allocateBlack, and keepCurve must follow it because the saved setup
  // includes the length.
  allocateBlack(std::clamp<long>(n, 0, MaxStoredEditLength));
  keepCurve(c);
}

// The copy takes its own reference on each frame and its own curve, but shares the setup name. An
// unallocated table stays unallocated. The shot pointers are not copied, so the owner must bind
// the copy before its sources can be found.
MoDissolve::MoDissolve(const MoDissolve& o)
    : MoTransition(o), type(o.type), renderMode(o.renderMode), length(o.length), setupName(o.setupName) {
  curve = MoCurveCopy(o.curve);
  curveLoadTried = o.curveLoadTried;
  if (!o.frames) return;
  frames = new ClipFrame[size_t(length)];
  for (int32_t j = 0; j < length; ++j) {
    frames[j] = o.frames[j];
    incFrameRef(frames[j].No);
  }
}

MoDissolve::~MoDissolve() {
  releaseFrames();
  delete[] frames;
  MoCurveDispose(curve);
}

// Overwrites the table pointer without freeing it, so the caller must have freed or set aside an
// earlier table.
void MoDissolve::allocateBlack(long n) {
  frames = new ClipFrame[size_t(n)];
  for (long j = 0; j < n; ++j) {
    frames[j] = ClipFrame{};
    frames[j].No = FrameBlack;
  }
  length = int32_t(n);
}

ClipFrame* MoDissolve::entries() {
  if (!frames) allocateBlack(length);
  return frames;
}

// Entries are reset to black as their references are given back, so a second call cannot give back
// the same reference twice. The table and its length stay.
void MoDissolve::releaseFrames() {
  if (!frames) return;
  for (int32_t j = 0; j < length; ++j) {
    decFrameRef(frames[j].No);
    frames[j] = ClipFrame{};
    frames[j].No = FrameBlack;
  }
}

// Keeps a copy of the curve and saves it in a setup file named after this dissolve.
void MoDissolve::keepCurve(ChannelStruct* c) {
  if (!c) return;
  MoCurveDispose(curve);
  curve = MoCurveCopy(c);
  // A null curve returned above, leaving the present curve and setup name as they were.
  if (curve && ModelNeighbours.DissolveSaveTransition) {
    const char* saved = ModelNeighbours.DissolveSaveTransition(who().toString(), type, renderMode, length, curve);
    setupName = saved ? saved : "";
  }
}

PbError MoDissolve::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdMoTransition);
    MoTransition::write(base);
  }
  out << long(length);
  out << setupName;
  out << int(type) << int(renderMode);
  return 0;
}

PbError MoDissolve::read(PoInput& in) {
  poClassRead(in, *this);
  long n = 0;
  int t = type, m = renderMode;
  in >> n;
  in >> setupName;
  in >> t >> m;
  if (!MoStorableDissolveLength(n)) {
    in.corruptRecord("a dissolve's length");
    n = 0;
  }
  // A damaged word is refused and the dissolve keeps its own value: the kernel does nothing
  // for a type it does not know, which would store a stale picture as the rendered frame.
  if (!MoStorableDissolveType(t)) {
    in.corruptRecord("a dissolve's type");
    t = type;
  }
  if (!MoStorableRenderMode(m)) {
    in.corruptRecord("a dissolve's rendering mode");
    m = renderMode;
  }
  type = DissolveTypes(t);
  renderMode = RenderingModes(m);
  // The old table is released while length still describes it; only then may the new length be
  // stored. The curve is dropped too, so that getCurve loads it again under the name just read.
  releaseFrames();
  delete[] frames;
  frames = nullptr;
  length = int32_t(n);
  MoCurveDispose(curve);
  curveLoadTried = false;
  return 0;
}

void MoDissolve::setLength(const long& n) {
  if (n == length || !MoStorableDissolveLength(n)) return;
  if (!frames) {
    // All black and unreferenced: the new length is all there is to change.
    length = int32_t(n);
    setMustRecompute();
    return;
  }
  ClipFrame* old = frames;
  int32_t oldLength = length;
  allocateBlack(n);
  int32_t kept = int32_t(std::min<long>(n, oldLength));
  // Kept entries move with their references, so no count changes. Going from 10 to 6 frames moves
  // entries 0 to 5 and gives back 6 to 9; going from 6 to 10 leaves 6 to 9 black.
  for (int32_t j = 0; j < kept; ++j) frames[j] = old[j];
  for (int32_t j = kept; j < oldLength; ++j) decFrameRef(old[j].No);
  delete[] old;
  setMustRecompute();
}

int MoDissolve::mustRecompute() {
  if (MoTransition::mustRecompute()) return 1;
  // A finished dissolve is stale again as soon as either source clip is no longer clean, since its
  // mixed frames came from the old pictures.
  for (const MoShot* s : {prevShot, nextShot}) {
    if (!s) continue;
    MoClipPointer p = s->clip;
    if (p && p->GetZelkoClipDirtiness() != CLIP_CLEAN) return 1;
  }
  return 0;
}

void MoDissolve::setFrames(const long* numbers) {
  if (!numbers) return;
  // A dissolve just read from a stream has no table yet. The numbers array must hold at least
  // length values.
  entries();
  for (int32_t j = 0; j < length; ++j) {
    decFrameRef(frames[j].No);
    frames[j].No = int32_t(numbers[j]);
  }
}

ChannelStruct* MoDissolve::getCurve() {
  if (!curve && !curveLoadTried && setupName.text()[0] && ModelNeighbours.DissolveLoadTransition) {
    // Set before the load, so a setup that cannot be loaded is tried once and not on every call.
    // The dissolve keeps its own copy because it disposes of the curve itself; callers merely
    // borrow the result.
    curveLoadTried = true;
    curve = MoCurveCopy(ModelNeighbours.DissolveLoadTransition(setupName.text(), 0));
  }
  return curve;
}

void MoDissolve::getParameters(long& len, DissolveTypes& t, RenderingModes& m, const ChannelStruct*& c) {
  len = getLength();
  t = type;
  m = renderMode;
  c = getCurve();
}

// A length, type or mode the stream could not hold leaves the current one.
void MoDissolve::setParameters(long len, DissolveTypes t, RenderingModes m, ChannelStruct* c) {
  setLength(len);
  if (MoStorableDissolveType(t)) type = t;
  if (MoStorableRenderMode(m)) renderMode = m;
  // setLength returns early for an unchanged length, so a change of type or mode alone needs this
  // mark.
  setMustRecompute();
  // Comes last so that the setup is saved with the new length, type and mode.
  keepCurve(c);
}

void MoDissolve::getInfo(DissolveInfoStruct& info) {
  info.length = length;
  info.type = type;
  info.renderMode = renderMode;
  info.curve = getCurve();
}

void MoDissolve::weights(long j, float* first, float* second) {
  *first = *second = 0.0f;
  // Uses the curve field directly, so callers run getCurve first to load a stored curve. Without
  // the hook both weights stay 0.
  if (ModelNeighbours.DissolveCompute) ModelNeighbours.DissolveCompute(j, length, renderMode, curve, first, second);
}

ClipFrame* MoDissolve::outgoingEntry(long j) {
  if (!prevShot) return nullptr;
  MoClipPointer p = prevShot->clip;
  // The transition covers the last length frames of the outgoing shot: with out 99 and length 10,
  // j 0 gives frame 90 and j 9 gives frame 99.
  return MoEntryOf(p, long(prevShot->out) - length + j + 1);
}

ClipFrame* MoDissolve::incomingEntry(long j) {
  if (!nextShot) return nullptr;
  MoClipPointer p = nextShot->clip;
  // The transition covers the first frames of the incoming shot: with in 20, j 0 gives frame 20
  // and j 9 gives frame 29.
  return MoEntryOf(p, long(nextShot->in) + j);
}

void MoDissolve::getInfoOnFrame(long j, DissolveFrameInfoStruct& info) {
  info.outgoing = outgoingEntry(j);
  info.incoming = incomingEntry(j);
  getCurve();
  weights(j, &info.first, &info.second);
}

void MoDissolve::recompute(ComputeModes mode) {
  // Old frames go and the mark is cleared before any work, so a layout pass or an interrupted run
  // leaves the dissolve due for computing.
  releaseFrames();
  setMustRecompute();
  if (mode == COMPUTE_LAYOUT) return;
  getCurve();
  // The sources are rendered first because the loop below mixes entries looked up in their clips.
  for (const MoShot* s : {prevShot, nextShot}) {
    if (!s) continue;
    MoClipPointer p = s->clip;
    if (p) p->render(mode);
  }
  entries();
  ProcessTimer timer;
  ProcessTimerStart(&timer, length);
  MessageDisplay(MessageDissolveProgress, int(length), 0, 0, 0);
  for (int32_t j = 0; j < length; ++j) {
    float first = 0, second = 0;
    weights(j, &first, &second);
    ClipFrame* a = outgoingEntry(j);
    ClipFrame* b = incomingEntry(j);
    // Without both source pictures the frame stays black.
    if (a && b && ModelNeighbours.DissolveRenderFrame)
      ModelNeighbours.DissolveRenderFrame(type, a, b, first, second, &frames[j]);
    ProcessTime(&timer);
    MessageDisplay(MessageDissolveProgress, int(length), int(j + 1), int(timer.minutesLeft),
                   int(timer.secondsLeft));
    // Returning here skips the base recompute, which sets the computed mark. Frames mixed so far
    // stay in the table, but mustRecompute still answers 1.
    if (ModelNeighbours.PointerGetUserInterrupt && ModelNeighbours.PointerGetUserInterrupt()) return;
  }
  MoTransition::recompute(mode);
}

PoBase* createMoDissolve() { return new MoDissolve; }
PbError readMoDissolve(PoInput& in, PoBase* obj) { return static_cast<MoDissolve*>(obj)->MoDissolve::read(in); }

// These static objects are constructed at start-up, tying each class id to the function that makes
// an empty object and the one that fills it.
static PoClass classMoVEdit(ClassIdMoVEdit, "MoVEdit", createMoVEdit, readMoVEdit, ClassIdMoVEdit);
static PoClass classMoShot(ClassIdMoShot, "MoShot", createMoShot, readMoShot, ClassIdMoShot);
static PoClass classMoTransition(ClassIdMoTransition, "MoTransition", createMoTransition, readMoTransition,
                                 ClassIdMoTransition);
static PoClass classMoDissolve(ClassIdMoDissolve, "MoDissolve", createMoDissolve, readMoDissolve,
                               ClassIdMoDissolve);
