/*
 * Builds, edits, stores and renders a montage: a row of shots, each a range of a source clip,
 * joined by cuts or transitions. Two parallel arrays hold it, where transition slot i joins shots
 * i - 1 and i and slot 0 stays empty. A transition overlaps its two shots, so its length is taken
 * off the total once. Edits change the arrays and mark the montage dirty; render then writes a new
 * record, placing each transition before the unmixed part of the shot it leads into. Where an edit
 * falls inside an overlap, hardTail or hardHead first freezes the rendered frames into one plain
 * source.
 */
#include "model/mo_montage.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "model/libclip.h"
#include "model/po_stream.h"

using namespace clipstore;

namespace {

constexpr const char* Source = "MoMontage";
// Every stored shot is a record, and so is every transition slot, empty or not.
constexpr int64_t LeastStoredShotBytes = 16;

// A reference held for a scope, given back also when an edit the desktop refuses (a full
// hidden reel) raises half-way.
class HeldRef {
 public:
  // The object must not be null, as both ends dereference it. Copying is deleted because a second
  // holder would give the same reference back twice.
  explicit HeldRef(PoBase* o) : o_(o) { o_->ref(); }
  ~HeldRef() { o_->unref(); }
  HeldRef(const HeldRef&) = delete;
  HeldRef& operator=(const HeldRef&) = delete;

 private:
  PoBase* o_;
};

}  // namespace

// Clips and transitions are duplicated, not shared, and storeTrx binds each new transition to this
// montage's own shots.
MoMontage::MoMontage(const MoMontage& o) : MoVEdit(o) {
  setNbShots(o.nbShots);
  for (int32_t i = 0; i < o.nbShots; ++i) {
    MoClipPointer p = o.shots[i].clip;
    MoClip* copy = p ? p->dup(0) : nullptr;
    shots[i] = MoShot(MoClipPointer(copy), o.shots[i].in, o.shots[i].out);
  }
  for (int32_t i = 1; i < o.nbShots; ++i)
    if (o.transitions[i]) storeTrx(i, o.transitions[i]->dup());
}

MoMontage::~MoMontage() {
  // Walks the whole capacity; slots past nbShots are null, since growing clears them and shrinking
  // releases them. Transitions go before the shots because they hold pointers into that array.
  for (int32_t i = 0; i < shotCapacity; ++i)
    if (transitions[i]) transitions[i]->unref();
  delete[] transitions;
  delete[] shots;
}

// ---- construction ----

void MoMontage::takeNameAndAudio(MoClip* from) {
  rename(from->getName(0));
  if (MoClip* audio = getSoftAudioClip(from))
    setSoftAudioClip(this, audio, getSoftAudioLabel(from), getSoftAudioSlip(from), getSoftAudioWindow(from));
}

// The montages made below are deleted, with the shots they took, when an append raises.
MoMontage* MoMontage::view(MoClip* clip, long in, long out) {
  std::unique_ptr<MoMontage> m(new MoMontage);
  m->append(clip, in, out, nullptr);
  m->takeNameAndAudio(clip);
  return m.release();
}

MoMontage* MoMontage::splice(MoClip* outClip, long outIn, long outOut, MoClip* inClip, long inIn, long inOut) {
  std::unique_ptr<MoMontage> m(new MoMontage);
  m->append(outClip, outIn, outOut, nullptr);
  m->append(inClip, inIn, inOut, nullptr);
  m->rename(outClip->getName(0));
  return m.release();
}

MoMontage* MoMontage::dissolve(MoClip* outClip, long outIn, long outOut, MoClip* inClip, long inIn, long inOut,
                               long length, DissolveTypes type, RenderingModes mode, ChannelStruct* curve) {
  // The append stores a duplicate of the dissolve, so this original is needed just for the call
  // and is let go with the held reference.
  auto* d = new MoDissolve(length, type, mode, curve);
  HeldRef held(d);
  std::unique_ptr<MoMontage> m(new MoMontage);
  m->append(outClip, outIn, outOut, nullptr);
  m->append(inClip, inIn, inOut, d);
  return m.release();
}

MoMontage* MoMontage::insert(MoClip* dest, long from, long to, MoClip* src, long in, long out) {
  std::unique_ptr<MoMontage> m(new MoMontage);
  // Frames from to to, both included, are replaced. With 100 frames, from 40 and to 49, the result
  // is 0 to 39, the source range, then 50 to 99. With to at 39 nothing is replaced and the source
  // goes in before frame 40.
  long last = dest->GetLength() - 1;
  if (from > 0) m->append(dest, 0, from - 1, nullptr);
  m->append(src, in, out, nullptr);
  if (to < last) m->append(dest, to + 1, last, nullptr);
  m->rename(dest->getName(0));
  return m.release();
}

// ---- the arrays ----

void MoMontage::bind(long slot) {
  // A transition keeps the addresses of its two shots, so it must be bound again whenever the
  // array moves or it changes slot. Slots out of range are ignored, which lets callers pass shotNb
  // + 1 for the last shot.
  if (slot >= 1 && slot < nbShots && transitions[slot]) transitions[slot]->setShots(shots[slot - 1], shots[slot]);
}

void MoMontage::releaseTrx(long slot) {
  // The slot is emptied before the reference is given back, so it does not point at a deleted
  // transition. The slot must lie within the capacity.
  MoTransition* t = transitions[slot];
  transitions[slot] = nullptr;
  if (t) t->unref();
}

// Takes the transition (a copy the caller made) into the slot, with the montage's reference.
void MoMontage::storeTrx(long slot, MoTransition* trx) {
  // The reference is taken before the old one is released, in case the slot already holds this
  // same transition. nbShots must already cover the slot, or bind does nothing.
  if (trx) trx->ref();
  releaseTrx(slot);
  transitions[slot] = trx;
  bind(slot);
}

void MoMontage::setNbShots(long n) {
  if (n < 0) n = 0;
  if (n > shotCapacity) {
    auto* s = new MoShot[size_t(n)];
    // The trailing parentheses set the new slots to null, which releaseTrx and the destructor rely
    // on. Transition pointers then move across with their references, so no count changes.
    auto* t = new MoTransition*[size_t(n)]();
    for (int32_t i = 0; i < nbShots; ++i) {
      s[i] = shots[i];
      t[i] = transitions[i];
    }
    delete[] shots;
    delete[] transitions;
    shots = s;
    transitions = t;
    shotCapacity = int32_t(n);
    // The shots now live at new addresses, and the transitions still point into the deleted array.
    for (int32_t i = 1; i < nbShots; ++i) bind(i);
  }
  // Shrinking keeps the capacity, but dropped shots are overwritten so that their clip pointers
  // let go at once.
  for (long i = n; i < nbShots; ++i) {
    shots[i] = MoShot(MoClipPointer(), 0, 0);
    releaseTrx(i);
  }
  nbShots = int32_t(n);
}

void MoMontage::shiftShotsLeft(long k) {
  if (k <= 0) return;
  for (long j = 0; j + k < nbShots; ++j) {
    shots[j] = shots[j + k];
    MoTransition* moved = transitions[j + k];
    // For a while the transition sits in two slots, so it needs a second reference. The old slot
    // gives its own back when it is overwritten or trimmed.
    if (moved) moved->ref();
    releaseTrx(j);
    transitions[j] = moved;
  }
  setNbShots(nbShots - k);
  // The transition that reaches slot 0 joined a shot that is now gone. Shifting A, B, C by one
  // leaves B, C: the A to B transition is dropped and the B to C one lands in slot 1.
  if (nbShots > 0) releaseTrx(0);
  for (int32_t i = 1; i < nbShots; ++i) bind(i);
}

// Answers 0 for slot 0, an empty slot and any slot past the last shot, so the sums below need no
// special case at either end.
long MoMontage::getTrxLength(long slot) {
  if (slot < 1 || slot >= nbShots || !transitions[slot]) return 0;
  return transitions[slot]->getLength();
}

// The adjusted range is the part of a shot shown unmixed. With in 10, out 59, a transition of 8
// before and 5 after, it runs from 18 to 54.
long MoMontage::adjustedShotIn(long i) { return shots[i].in + getTrxLength(i); }
long MoMontage::adjustedShotOut(long i) { return shots[i].out - getTrxLength(i + 1); }

long MoMontage::lengthOfShots() {
  long n = 0;
  // Shots of 50 and 40 frames joined by a transition of 10 give 50 + 30 = 80.
  for (int32_t i = 0; i < nbShots; ++i) n += shots[i].getLength() - getTrxLength(i);
  return n;
}

long MoMontage::shotStart(long i) {
  long s = 0;
  // The start includes the transition leading in: in a montage of 50 and 40 frames with an overlap
  // of 10, shot 1 starts at frame 40.
  for (long j = 0; j < i; ++j) s += shots[j].getLength() - getTrxLength(j + 1);
  return s;
}

long MoMontage::getShotNbAt(long frame, long& sourceFrame, int& inTransition, long& offset) {
  long i = 0, p = frame;
  // Transition frames count with the outgoing shot, so p ends up measured from the first frame
  // after the transition in. Take shots 0 to 49 and 0 to 39 with an overlap of 10: frame 45 stays
  // in shot 0, while frame 50 becomes p 0 of shot 1, source frame 10.
  while (i + 1 < nbShots && p >= shots[i].getLength() - getTrxLength(i)) {
    p -= shots[i].getLength() - getTrxLength(i);
    ++i;
  }
  if (nbShots == 0) {
    sourceFrame = frame;
    inTransition = 0;
    return 0;
  }
  sourceFrame = shots[i].in + getTrxLength(i) + p;
  // In that example frame 45 is past the unmixed end 39, so the offset is 10 + 45 - 49 - 1 = 5.
  // Outside a transition offset is left untouched. A frame past the montage's end also sets the
  // flag, so getShotAt and getTrxAt check that a next shot exists.
  inTransition = sourceFrame > adjustedShotOut(i);
  if (inTransition) offset = getTrxLength(i + 1) + sourceFrame - shots[i].out - 1;
  return i;
}

// ---- persistent form ----

PbError MoMontage::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdMoVEdit);
    MoVEdit::write(base);
  }
  out << int(nbShots);
  for (int32_t i = 0; i < nbShots; ++i) out << static_cast<PoBase&>(shots[i]);
  // Empty slots are written too, so that read can match transitions to slots by position.
  for (int32_t i = 0; i < nbShots; ++i) out.put(transitions[i]);
  return 0;
}

PbError MoMontage::read(PoInput& in) {
  poClassRead(in, *this);
  int n = 0;
  in >> n;
  // Bounds the count by the bytes left before any array is sized: 1000 shots need at least 16000
  // bytes. The 64-bit product cannot overflow.
  if (n < 0 || int64_t(n) * LeastStoredShotBytes > in.remaining()) {
    in.corruptRecord("a montage's shot count");
    return 1;
  }
  // Going through 0 drops the old shots and transitions, so nothing held before the read survives
  // in a slot.
  setNbShots(0);
  setNbShots(n);
  for (int i = 0; i < n; ++i) in >> static_cast<PoBase&>(shots[i]);
  for (int i = 0; i < n; ++i) {
    MoTransition* t = nullptr;
    in >> t;
    if (!t) continue;
    // Slot 0 never holds a transition; the stream's reference passes to the slot.
    if (i == 0) {
      t->unref();
      continue;
    }
    // Stored directly and not through storeTrx, which would add a reference on top of the one the
    // stream gave.
    releaseTrx(i);
    transitions[i] = t;
    bind(i);
  }
  // Every transition must fit between the transitions of the shots it joins. A montage refused
  // here keeps no shots either: the damage that spoils the fit may be in a shot's range.
  bool fits = true;
  // A shot of 20 frames with transitions of 12 and 10 is refused, as the two would overlap by 2. A
  // shot with no unmixed frame left still passes.
  for (int i = 0; i < n && fits; ++i)
    fits = getTrxLength(i) >= 0 && shots[i].getLength() - getTrxLength(i) - getTrxLength(i + 1) >= 0;
  if (!fits) {
    setNbShots(0);
    in.corruptRecord("a montage's transition length");
    return 1;
  }
  // Every shot starts inside its source and, like the whole montage, stays within what a stored
  // montage may claim; a shot may run past its source's end (those frames render black). A montage
  // refused here keeps no shots, so nothing is sized by the damaged range.
  int64_t total = 0;
  bool inRange = true;
  for (int i = 0; i < n && inRange; ++i) {
    total += shots[i].getLength() - getTrxLength(i);
    inRange = shots[i].in >= 0 && shots[i].getLength() <= MaxStoredMontageLength &&
              total <= MaxStoredMontageLength;
  }
  if (!inRange) {
    setNbShots(0);
    in.corruptRecord("a montage's shot range");
    return 1;
  }
  return 0;
}

// Saves the transitions' frames alone, since the unmixed ones come from the source clips. They go
// in slot order, which restoreFromSavedFrames expects. The caller owns the array, but no
// references are added for its numbers.
long* MoMontage::getFramesToSave(long& count) {
  count = 0;
  for (int32_t i = 1; i < nbShots; ++i) count += getTrxLength(i);
  long* numbers = new long[size_t(count)];
  long k = 0;
  for (int32_t i = 1; i < nbShots; ++i) {
    if (!transitions[i]) continue;
    long n = 0;
    ClipFrame* f = transitions[i]->getFrames(n);
    for (long j = 0; j < n; ++j) numbers[k++] = f[j].No;
  }
  return numbers;
}

void MoMontage::restoreFromSavedFrames(short, short, const long* numbers, long count) {
  long total = 0;
  for (int32_t i = 1; i < nbShots; ++i) total += getTrxLength(i);
  if (count != total || (count > 0 && !numbers)) {
    // Saved for other transitions: the frames are let go and the transitions computed again.
    for (long j = 0; numbers && j < count; ++j) decFrameRef(int32_t(numbers[j]));
    for (int32_t i = 1; i < nbShots; ++i) {
      if (!transitions[i]) continue;
      transitions[i]->recompute(COMPUTE_LAYOUT);
      // The base transition's recompute leaves the computed mark alone in layout mode, so it is
      // cleared here explicitly.
      transitions[i]->setMustRecompute();
    }
    return;
  }
  long k = 0;
  for (int32_t i = 1; i < nbShots; ++i) {
    if (!transitions[i]) continue;
    // The references behind the saved numbers pass to the transition.
    transitions[i]->setFrames(numbers + k);
    k += transitions[i]->getLength();
  }
}

// ---- clip operations ----

DirtinessState MoMontage::GetZelkoClipDirtiness() {
  // The montage's own flag is asked first, then every source and transition. Staleness found below
  // is stored in the flag, so an interrupted dissolve makes a rendered montage dirty again.
  if (MoClip::GetZelkoClipDirtiness() != CLIP_CLEAN) return CLIP_DIRTY;
  for (int32_t i = 0; i < nbShots; ++i) {
    MoClipPointer& p = shots[i].clip;
    if ((p && p->GetZelkoClipDirtiness() != CLIP_CLEAN) || (transitions[i] && transitions[i]->mustRecompute()))
      return SetZelkoClipDirtiness(CLIP_DIRTY);
  }
  return CLIP_CLEAN;
}

long MoMontage::GetLength() {
  // A dirty montage is measured from its shots, without rendering, because its record may belong
  // to an earlier arrangement.
  if (GetZelkoClipDirtiness() == CLIP_CLEAN) return clipStructPtr->Frames;
  return lengthOfShots();
}

ClipRecord* MoMontage::render(ComputeModes mode) {
  if (GetZelkoClipDirtiness() == CLIP_CLEAN) return clipStructPtr;
  ClipRecord* rec = allocateClip(ReelHidden, lengthOfShots(), -1, 1);
  // Noted before anything is rendered: rendering a shot's clip below can make it clean, and the
  // next transition would then no longer see that its source had changed.
  std::vector<char> noted(size_t(nbShots), 0);
  for (int32_t i = 1; i < nbShots; ++i) noted[size_t(i)] = transitions[i] && transitions[i]->mustRecompute();
  bool glyph = ModelNeighbours.CursorCurrent && *ModelNeighbours.CursorCurrent != 0 && ModelNeighbours.CursorChange;
  if (glyph) ModelNeighbours.CursorChange(0);
  // The marks below are combined with whatever State holds, so it must start at 0.
  for (int32_t k = 0; k < rec->Frames; ++k) rec->Frame[k].State = 0;

  const int32_t frames = rec->Frames;
  int32_t k = 0;
  for (int32_t i = 0; i < nbShots; ++i) {
    if (MoTransition* t = transitions[i]) {
      if (noted[size_t(i)]) t->recompute(mode);
      long n = 0;
      ClipFrame* f = t->getFrames(n);
      int32_t first = k;
      // The test against frames keeps the writes inside the record even if a transition returns
      // more entries than were counted.
      for (long j = 0; j < n && k < frames; ++j, ++k) {
        ClipFrame& e = rec->Frame[k];
        // The record takes its own reference, as the transition keeps the one it holds.
        e.No = incFrameRef(f[j].No);
        e.State |= FrameStatePlaced | FrameStateTransition;
        e.TransitionIndex = int32_t(j);
        e.TransitionLength = int32_t(n);
      }
      if (n > 0 && first < frames)
        rec->Frame[first].State |= FrameStateSegmentFirst | FrameStateTransitionFirst;
    }
    MoClipPointer& p = shots[i].clip;
    if (p) p->render(mode);
    int32_t unmixed = k;
    // Shots of 50 and 40 frames with an overlap of 10 fill the record as 0 to 39 unmixed, 40 to 49
    // mixed and 50 to 79 unmixed.
    for (long s = adjustedShotIn(i); s <= adjustedShotOut(i) && k < frames; ++s, ++k) {
      ClipFrame& e = rec->Frame[k];
      if (const ClipFrame* src = MoEntryOf(p, s)) {
        e.No = incFrameRef(src->No);
        e.State = src->State;
      } else {
        e.No = FrameBlack;
      }
      e.State |= FrameStatePlaced;
    }
    // The first shot has no join before it. For the others, the first unmixed frame opens a
    // segment; it is marked as following a cut, or the frame before it is marked as the
    // transition's last.
    if (i > 0 && unmixed < frames) {
      rec->Frame[unmixed].State |= FrameStateSegmentFirst;
      if (!transitions[i]) rec->Frame[unmixed].State |= FrameStateAfterCut;
      else if (unmixed > 0) rec->Frame[unmixed - 1].State |= FrameStateTransitionLast;
    }
  }
  if (glyph) ModelNeighbours.CursorChange(-3);
  SetZelkoClipDirtiness(CLIP_CLEAN);
  return rec;
}

int MoMontage::cut(MoClipPointer& head, MoClipPointer& tail, long frame) {
  // Both halves are views built from a duplicate of this montage, which keeps its own shots.
  // Cutting at frame 0 gives an empty head, because a range ending at -1 adds no shot.
  long last = GetLength() - 1;
  head = MoClipPointer(view(this, 0, frame - 1));
  tail = MoClipPointer(view(this, frame, last));
  return 1;
}

MoClipPointer MoMontage::GetInputClip(int index) {
  CLIP_ASSERT(index >= 0, "index >= 0", Source);
  CLIP_ASSERT(index < nbShots, "index < nbShots", Source);
  return shots[index].clip;
}

MoClipPointer MoMontage::GetInputClipAt(long frame, long& sourceFrame) {
  if (nbShots == 0) {
    sourceFrame = frame;
    return MoClipPointer();
  }
  int inTrx = 0;
  long offset = 0;
  // Inside a transition this yields the outgoing shot's clip and frame.
  long i = getShotNbAt(frame, sourceFrame, inTrx, offset);
  return shots[i].clip;
}

long MoMontage::getSourceTimecode(FrameCodeModes* mode, long frame) {
  long source = 0;
  MoClipPointer p = GetInputClipAt(frame, source);
  if (!p) return 0;
  return p->getSourceTimecode(mode, source);
}

// ---- edits ----

void MoMontage::addShot(const MoShot& shot, MoTransition* trx) {
  long last = nbShots;
  // Growing may replace the array, so the shot passed in must not be an element of this montage. A
  // transition given with the first shot is ignored, having nothing to join.
  setNbShots(last + 1);
  shots[last] = shot;
  if (trx && last > 0) storeTrx(last, trx->dup());
  SetZelkoClipDirtiness(CLIP_DIRTY);
}

void MoMontage::append(MoClip* clip, long in, long out, MoTransition* trx) {
  long L = trx ? trx->getLength() : 0;
  // Brings the tail that the transition will mix into one shot. After shots of 50 and 5 frames, a
  // transition of 10 asks for frame 44, so both are frozen into a single shot of 55.
  if (trx) hardTail(GetLength() - L - 1);
  if (clip->isA(ClassIdMoMontage)) {
    // An empty range adds no shot: the head and tail moves below need frames inside the montage.
    if (out < in) {
      SetZelkoClipDirtiness(CLIP_DIRTY);
      return;
    }
    auto* copy = static_cast<MoMontage*>(clip->dup(0));
    HeldRef held(copy);
    // The tail moves first because out counts in the clip's original frames; moving the head first
    // would renumber them.
    copy->moveTail(out);
    copy->moveHead(in);
    // Does for the incoming side what hardTail did above: frame L must fall in the first shot,
    // before its own transition out.
    if (trx) copy->hardHead(L);
    if (copy->nbShots > 0) addShot(copy->shots[0], trx);
    for (int32_t i = 1; i < copy->nbShots; ++i) addShot(copy->shots[i], copy->transitions[i]);
  } else {
    addShot(MoShot(MoClipPointer(clip), in, out), trx);
  }
  SetZelkoClipDirtiness(CLIP_DIRTY);
}

// A shot's range changed: the transitions that mix its frames are stale.
void MoMontage::markNeighboursForRecompute(long shotNb) {
  for (long slot : {shotNb, shotNb + 1})
    if (slot >= 1 && slot < nbShots && transitions[slot]) transitions[slot]->setMustRecompute();
}

int MoMontage::slideShot(long shotNb, long delta, SlidingModes mode) {
  CLIP_ASSERT(shotNb >= 0, "shotNb >= 0", Source);
  CLIP_ASSERT(shotNb < nbShots, "shotNb < nbShots", Source);
  MoShot& s = shots[shotNb];
  // A positive delta lowers the range: with in 10 and delta 3, SLIDE_IN gives 7 and a shot three
  // frames longer. No limit is applied here; getBoundsSlideShot supplies them.
  switch (mode) {
    case SLIDE_IN: s.in -= int32_t(delta); break;
    case SLIDE_OUT: s.out -= int32_t(delta); break;
    case SLIDE_BOTH:
      s.in -= int32_t(delta);
      s.out -= int32_t(delta);
      break;
    default: return 0;
  }
  if (delta != 0) {
    markNeighboursForRecompute(shotNb);
    SetZelkoClipDirtiness(CLIP_DIRTY);
  }
  return 0;
}

int MoMontage::slideTrx(long trxNb, long delta) {
  CLIP_ASSERT(trxNb > 0, "trxNb > 0", Source);
  CLIP_ASSERT(trxNb < nbShots, "trxNb < nbShots", Source);
  // With both deltas negated, the previous shot's out and the next shot's in rise together. The
  // join moves later by delta while the montage keeps its length.
  slideShot(trxNb - 1, -delta, SLIDE_OUT);
  slideShot(trxNb, -delta, SLIDE_IN);
  return 0;
}

void MoMontage::getBoundsSlideShot(long shotNb, SlidingModes mode, long& max, long& min) {
  CLIP_ASSERT(shotNb >= 0, "shotNb >= 0", Source);
  CLIP_ASSERT(shotNb < nbShots, "shotNb < nbShots", Source);
  MoShot& s = shots[shotNb];
  long clipLength = s.clip ? s.clip->GetLength() : 0;
  // The limits keep one unmixed frame and stay inside the source. For in 10, out 59 and a clip of
  // 100 frames without transitions, SLIDE_IN allows 10 to -49, SLIDE_OUT 49 to -40 and SLIDE_BOTH
  // 10 to -40.
  switch (mode) {
    case SLIDE_IN:
      max = s.in;
      min = adjustedShotIn(shotNb) - adjustedShotOut(shotNb);
      break;
    case SLIDE_OUT:
      max = adjustedShotOut(shotNb) - adjustedShotIn(shotNb);
      min = s.out - clipLength + 1;
      break;
    case SLIDE_BOTH:
      max = s.in;
      min = s.out - clipLength + 1;
      break;
    default: break;
  }
}

void MoMontage::getBoundsSlideTrx(long trxNb, long& max, long& min) {
  CLIP_ASSERT(trxNb > 0, "trxNb > 0", Source);
  CLIP_ASSERT(trxNb < nbShots, "trxNb < nbShots", Source);
  MoShot& prev = shots[trxNb - 1];
  long prevLength = prev.clip ? prev.clip->GetLength() : 0;
  // Moving later is limited by the frames left after the previous shot's out and by the next
  // shot's unmixed part. With 40 left and an unmixed range of 18 to 54, max is 36.
  max = std::min(prevLength - prev.out - 1, adjustedShotOut(trxNb) - adjustedShotIn(trxNb));
  min = std::max(-long(shots[trxNb].in), adjustedShotIn(trxNb - 1) - adjustedShotOut(trxNb - 1));
}

int MoMontage::changeTrxLength(long trxNb, long newLength) {
  CLIP_ASSERT(trxNb > 0, "trxNb > 0", Source);
  CLIP_ASSERT(trxNb < nbShots, "trxNb < nbShots", Source);
  long max = 0, min = 0;
  getBoundsSlideTrx(trxNb, max, min);
  MoTransition* t = transitions[trxNb];
  long current = getTrxLength(trxNb);
  // Refused before any shot slides: a length the dissolve cannot hold would leave it unchanged.
  if (!t || !MoStorableDissolveLength(newLength) || newLength > current + max - min) return -1;
  long diff = newLength - current;
  // The change is shared between the two shots, so the montage keeps its length. From 10 to 15,
  // the next shot's in drops by 2 and the previous shot's out rises by 3.
  long half = diff / 2;
  long rest = diff - half;
  // What one side cannot take goes to the other. With max 1, the split 2 and 3 becomes 4 and 1.
  // The check above ensures that both sides together have room.
  if (max < rest) {
    half += rest - max;
    rest = max;
  }
  if (-min < half) {
    rest += half + min;
    half = -min;
  }
  slideShot(trxNb - 1, -rest, SLIDE_OUT);
  slideShot(trxNb, half, SLIDE_IN);
  t->setLength(newLength);
  SetZelkoClipDirtiness(CLIP_DIRTY);
  return 0;
}

int MoMontage::setTrx(long trxNb, const MoTransition* trx) {
  CLIP_ASSERT(trxNb > 0, "trxNb > 0", Source);
  CLIP_ASSERT(trxNb < nbShots, "trxNb < nbShots", Source);
  releaseTrx(trxNb);
  // A null transition leaves a plain cut. The shots keep their ranges, so the montage's length
  // changes with the overlap.
  if (trx) storeTrx(trxNb, const_cast<MoTransition*>(trx)->dup());
  SetZelkoClipDirtiness(CLIP_DIRTY);
  return 0;
}

long MoMontage::getTrxAt(long frame, TrxLocators locator, const MoTransition*& found, long& offset) {
  found = nullptr;
  long result = -1;
  if (nbShots == 0) return -1;
  long src = 0;
  int inTrx = 0;
  long i = getShotNbAt(frame, src, inTrx, offset);
  long a = adjustedShotIn(i), b = adjustedShotOut(i);
  // The result is a slot number or -1. With shots of 50 and 40 frames and an overlap of 10, frame
  // 50 is the first after the transition and answers 1 for TRX_ENDS_BEFORE; frame 49, its last,
  // answers 1 for TRX_ENDS_AT. At a cut the slot is returned while found stays null.
  switch (locator) {
    case TRX_ENDS_BEFORE:
      if (src == a) result = i;
      else if (src == b + 1) result = i + 1;
      break;
    case TRX_ENDS_AT:
      if (src == b) {
        if (i + 1 < nbShots) result = i + 1;
      } else if (src == shots[i].out) {
        result = i + 1;
      }
      break;
    default:
      if (inTrx) result = i + 1;
      break;
  }
  if (result >= nbShots) return -1;
  if (result >= 0) found = transitions[result];
  return result;
}

long MoMontage::getShotAt(long frame, int side, MoClipPointer& clip, long& in, long& out, long& sourceFrame) {
  int inTrx = 0;
  long offset = 0;
  long i = getShotNbAt(frame, sourceFrame, inTrx, offset);
  // Side 0 selects the incoming shot of a transition, any other side the outgoing one. An offset
  // of 5 into a shot starting at 20 gives source frame 25.
  if (side == 0 && inTrx && i + 1 < nbShots) {
    ++i;
    sourceFrame = shots[i].in + offset;
  }
  if (i < nbShots) {
    clip = shots[i].clip;
    in = shots[i].in;
    out = shots[i].out;
  }
  return i;
}

int MoMontage::setShotAt(long shotNb, MoClipPointer shot, long in, long out) {
  CLIP_ASSERT(shotNb >= 0, "shotNb >= 0", Source);
  CLIP_ASSERT(shotNb < nbShots, "shotNb < nbShots", Source);
  CLIP_ASSERT(static_cast<MoClip*>(shot), "shot", Source);
  shots[shotNb] = MoShot(shot, in, out);
  bind(shotNb);
  bind(shotNb + 1);
  markNeighboursForRecompute(shotNb);
  SetZelkoClipDirtiness(CLIP_DIRTY);
  return 0;
}

MoVSource* MoMontage::flattened(long* numbers, long count) {
  // The new source needs a reference for each entry, counted again where a number repeats, since
  // the montage's record and transitions keep their own.
  for (long j = 0; j < count; ++j) incFrameRef(int32_t(numbers[j]));
  auto* s = new MoVSource;
  try {
    s->restoreFromSavedFrames(ReelHidden, -1, numbers, count);
  } catch (...) {
    // The hidden reel had no room for the source: the references taken for it go back.
    for (long j = 0; j < count; ++j) decFrameRef(int32_t(numbers[j]));
    delete s;
    throw;
  }
  s->render(COMPUTE_LAYOUT);
  return s;
}

void MoMontage::hardTail(long frame) {
  long i = 0, s = 0;
  for (; i < nbShots; ++i) {
    if (frame < s + shots[i].getLength()) break;
    s += shots[i].getLength() - getTrxLength(i + 1);
  }
  // The last shot already holds the frame, or the frame lies past the end, so there is nothing to
  // merge.
  if (i >= nbShots - 1) return;
  ClipRecord* rec = render(COMPUTE_LAYOUT);
  MoShot& shot = shots[i];
  long headEnd = shot.out - getTrxLength(i + 1);  // last source frame before the transition out
  long from = s + shot.getLength() - getTrxLength(i + 1);
  long total = rec->Frames;
  std::vector<long> numbers;
  numbers.reserve(size_t(std::max(0L, headEnd + 1 + total - from)));
  MoClipPointer p = shot.clip;
  // Source frames before the shot's in are kept, so in stays valid. With in 5, out 54 and an
  // overlap of 10 into a shot of 40, frames 0 to 44 are followed by record frames 40 to 79, giving
  // 85 frames and a new out of 84.
  for (long f = 0; f <= headEnd; ++f) {
    const ClipFrame* e = MoEntryOf(p, f);
    numbers.push_back(e ? e->No : FrameBlack);
  }
  for (long k = std::max(0L, from); k < total; ++k) numbers.push_back(rec->Frame[k].No);
  MoVSource* source = flattened(numbers.data(), long(numbers.size()));
  MoShot replacement(MoClipPointer(source), shot.in, source->GetLength() - 1);
  // Later shots and transitions can go now, as the new source holds references to the frames they
  // supplied.
  setNbShots(i + 1);
  shots[i] = replacement;
  SetZelkoClipDirtiness(CLIP_DIRTY);
}

void MoMontage::hardHead(long frame) {
  long i = 0, s = 0;
  for (; i < nbShots; ++i) {
    // Unlike hardTail, this counts a transition with the shot it leads into, so a frame inside an
    // overlap picks the incoming shot.
    if (frame < s + shots[i].getLength() - getTrxLength(i + 1)) break;
    s += shots[i].getLength() - getTrxLength(i + 1);
  }
  if (i == 0 || i >= nbShots) return;
  ClipRecord* rec = render(COMPUTE_LAYOUT);
  MoShot& shot = shots[i];
  MoClipPointer p = shot.clip;
  // A shot that runs past its clip is padded with black up to its out, which keeps the arithmetic
  // for the new out valid.
  long srcLength = std::max(p ? p->GetLength() : 0L, long(shot.out) + 1);
  long headEnd = std::min<long>(s + shot.getLength() - getTrxLength(i + 1), rec->Frames);
  std::vector<long> numbers;
  for (long k = 0; k < headEnd; ++k) numbers.push_back(rec->Frame[k].No);
  for (long f = shot.out - getTrxLength(i + 1) + 1; f < srcLength; ++f) {
    const ClipFrame* e = MoEntryOf(p, f);
    numbers.push_back(e ? e->No : FrameBlack);
  }
  MoVSource* source = flattened(numbers.data(), long(numbers.size()));
  // For a join of 50 and 40 frames overlapping by 10, where shot 1 ends at 39 of a 100-frame clip,
  // 80 record frames and source frames 40 to 99 make 140, so out is 140 - 100 + 39 = 79.
  shots[i] = MoShot(MoClipPointer(source), 0, source->GetLength() - srcLength + shot.out);
  shiftShotsLeft(i);
  SetZelkoClipDirtiness(CLIP_DIRTY);
}

void MoMontage::moveHead(long frame) {
  long src = 0, offset = 0;
  int inTrx = 0;
  long i = getShotNbAt(frame, src, inTrx, offset);
  shiftShotsLeft(i);
  if (nbShots == 0) return;
  if (inTrx) {
    // After the shift the montage starts at shot 0's in, so this difference is the frame's new
    // position. hardHead merges the overlap into a shot starting at 0, where that position is the
    // new in.
    long at = src - shots[0].in;
    hardHead(at);
    shots[0].in = int32_t(at);
  } else {
    shots[0].in = int32_t(src);
  }
}

void MoMontage::moveTail(long frame) {
  long src = 0, offset = 0;
  int inTrx = 0;
  long i = getShotNbAt(frame, src, inTrx, offset);
  if (nbShots == 0) return;
  if (inTrx) {
    // Just the two shots of the transition are kept, so hardTail freezes no more than needed. The
    // frame is then looked up again because the merged shot has new source numbers.
    setNbShots(i + 2);
    hardTail(frame);
    i = getShotNbAt(frame, src, inTrx, offset);
  }
  setNbShots(i + 1);
  shots[i].out = int32_t(src);
  SetZelkoClipDirtiness(CLIP_DIRTY);
}

PoBase* createMoMontage() { return new MoMontage; }
PbError readMoMontage(PoInput& in, PoBase* obj) { return static_cast<MoMontage*>(obj)->MoMontage::read(in); }

// Registers the montage under its class id with its maker and reader during static initialisation.
static PoClass classMoMontage(ClassIdMoMontage, "MoMontage", createMoMontage, readMoMontage, ClassIdMoMontage);
