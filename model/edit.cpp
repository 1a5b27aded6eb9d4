/*
 * Gives flat calls for building and trimming montages, transitions, dissolves and timewarps, each
 * ending in one method or constructor of the model classes. Clip calls that need a montage or a
 * timewarp, and the dissolve calls, go through montageOf, timewarpOf or dissolveOf, which turn the
 * general pointer into the exact class or end the process. Required outputs are asserted before
 * they are bound to references, while optional ones are collected in locals and copied out only
 * where the caller gave a pointer.
 */
#include "model/edit.h"

namespace {

constexpr const char* Source = "edit";

// The null check must come first, as isA is called through the pointer. The static_cast checks
// nothing itself, so the class test is what makes it valid; dissolveOf and timewarpOf follow the
// same pattern.
MoMontage* montageOf(MoClip* clip) {
  CLIP_ASSERT(clip, "clip", Source);
  CLIP_ASSERT(clip->isA(MB_CLASS_MONTAGE), "( ( MoClip* ) clip )->isA( MB_CLASS_MONTAGE )", Source);
  return static_cast<MoMontage*>(clip);
}

MoDissolve* dissolveOf(MoTransition* trx) {
  CLIP_ASSERT(trx, "trx", Source);
  CLIP_ASSERT(trx->isA(MB_CLASS_DISSOLVE), "( ( MoClip* ) trx )->isA( MB_CLASS_DISSOLVE )", Source);
  return static_cast<MoDissolve*>(trx);
}

MoVTW* timewarpOf(MoClip* clip) {
  CLIP_ASSERT(clip, "clip", Source);
  CLIP_ASSERT(clip->isA(MB_CLASS_VTW), "( ( MoClip* ) clip )->isA( MB_CLASS_VTW )", Source);
  return static_cast<MoVTW*>(clip);
}

}  // namespace

// The three builders below and this one accept a clip of whatever class: they test for null but do
// not go through montageOf, because the result is built by a static method of MoMontage.
MoClip* montageView(MoClip* clip, long in, long out) {
  CLIP_ASSERT(clip, "clip", Source);
  return MoMontage::view(clip, in, out);
}

MoClip* montageSplice(MoClip* outClip, long outIn, long outOut, MoClip* inClip, long inIn, long inOut) {
  CLIP_ASSERT(outClip, "outClip", Source);
  CLIP_ASSERT(inClip, "inClip", Source);
  return MoMontage::splice(outClip, outIn, outOut, inClip, inIn, inOut);
}

MoClip* montageDissolve(MoClip* outClip, long outIn, long outOut, MoClip* inClip, long inIn, long inOut, long length,
                        DissolveTypes type, RenderingModes mode, ChannelStruct* curve) {
  CLIP_ASSERT(outClip, "outClip", Source);
  CLIP_ASSERT(inClip, "inClip", Source);
  return MoMontage::dissolve(outClip, outIn, outOut, inClip, inIn, inOut, length, type, mode, curve);
}

MoClip* montageInsert(MoClip* destClip, long from, long to, MoClip* srcClip, long in, long out) {
  CLIP_ASSERT(destClip, "destClip", Source);
  CLIP_ASSERT(srcClip, "srcClip", Source);
  return MoMontage::insert(destClip, from, to, srcClip, in, out);
}

int montageChangeTrxLength(MoClip* clip, long trxNb, long length) {
  return montageOf(clip)->changeTrxLength(trxNb, length);
}

int montageSlideShot(MoClip* clip, long shotNb, long delta, SlidingModes mode) {
  return montageOf(clip)->slideShot(shotNb, delta, mode);
}

int montageSlideTrx(MoClip* clip, long trxNb, long delta) { return montageOf(clip)->slideTrx(trxNb, delta); }

// The model method takes max and min by reference, so both pointers are asserted before they are
// dereferenced. Unlike the lookups below, neither may be null. Note the order: max comes before
// min.
void montageGetBoundsSlideShot(MoClip* clip, long shotNb, SlidingModes mode, long* max, long* min) {
  MoMontage* m = montageOf(clip);
  CLIP_ASSERT(max, "max", Source);
  CLIP_ASSERT(min, "min", Source);
  m->getBoundsSlideShot(shotNb, mode, *max, *min);
}

void montageGetBoundsSlideTrx(MoClip* clip, long trxNb, long* max, long* min) {
  MoMontage* m = montageOf(clip);
  CLIP_ASSERT(max, "max", Source);
  CLIP_ASSERT(min, "min", Source);
  m->getBoundsSlideTrx(trxNb, *max, *min);
}

// The lookup fills locals, so a caller may pass null for whatever it does not want. Outputs that
// are given are always overwritten, with null and 0 if the lookup leaves the locals alone.
long montageGetTrxAt(MoClip* clip, long frame, TrxLocators locator, const MoTransition** found, long* offset) {
  MoMontage* m = montageOf(clip);
  const MoTransition* t = nullptr;
  long off = 0;
  long index = m->getTrxAt(frame, locator, t, off);
  if (found) *found = t;
  if (offset) *offset = off;
  return index;
}

int montageSetTrx(MoClip* clip, long trxNb, const MoTransition* trx) { return montageOf(clip)->setTrx(trxNb, trx); }

long montageGetShotAt(MoClip* clip, long frame, int side, MoClip** shotClip, long* in, long* out,
                      long* sourceFrame) {
  MoMontage* m = montageOf(clip);
  MoClipPointer p;
  long first = 0, last = 0, source = 0;
  long index = m->getShotAt(frame, side, p, first, last, source);
  // The smart pointer is handed out as a plain one and no reference is taken for the caller here;
  // p itself goes out of scope on return.
  if (shotClip) *shotClip = p;
  if (in) *in = first;
  if (out) *out = last;
  if (sourceFrame) *sourceFrame = source;
  return index;
}

// Wraps the plain pointer in a MoClipPointer for the call, the reverse of what montageGetShotAt
// does on its way out.
int montageSetShotAt(MoClip* clip, long shotNb, MoClip* shotClip, long in, long out) {
  return montageOf(clip)->setShotAt(shotNb, MoClipPointer(shotClip), in, out);
}

// These three work on a transition of whatever class and call it directly, so trx must not be
// null. The dissolve calls below check both the pointer and the class.
MoTransition* trxDup(MoTransition* trx) { return trx->dup(); }
long trxGetLength(MoTransition* trx) { return trx->getLength(); }
void trxRecompute(MoTransition* trx, ComputeModes mode) { trx->recompute(mode); }

void dissolveGetInfo(MoTransition* trx, DissolveInfoStruct* info) { dissolveOf(trx)->getInfo(*info); }

void dissolveGetInfoOnFrame(MoTransition* trx, long frame, DissolveFrameInfoStruct* info) {
  dissolveOf(trx)->getInfoOnFrame(frame, *info);
}

void dissolveGetParameters(MoTransition* trx, long* length, DissolveTypes* type, RenderingModes* mode,
                           const ChannelStruct** curve) {
  dissolveOf(trx)->getParameters(*length, *type, *mode, *curve);
}

void dissolveSetParameters(MoTransition* trx, long length, DissolveTypes type, RenderingModes mode,
                           ChannelStruct* curve) {
  dissolveOf(trx)->setParameters(length, type, mode, curve);
}

// Makes a new object on each call. The input is wrapped in a MoClipPointer for the constructor,
// and only its null check happens here: mix, length, curve and offset go on as given.
MoClip* timewarpCreate(MoClip* clip, float mix, RenderingModes mode, long length, ChannelStruct* curve,
                       long offset) {
  CLIP_ASSERT(clip, "clip", Source);
  return new MoVTW(MoClipPointer(clip), mix, mode, length, curve, offset);
}

void timewarpGetInfo(MoClip* clip, TimewarpInfoStruct* twInfo) {
  MoVTW* t = timewarpOf(clip);
  CLIP_ASSERT(twInfo, "twInfo", Source);
  t->getInfo(*twInfo);
}

int timewarpSetRenderMode(MoClip* clip, RenderingModes mode) { return timewarpOf(clip)->setRenderMode(mode); }
int timewarpSetMixFactor(MoClip* clip, float mix) { return timewarpOf(clip)->setMixFactor(mix); }
int timewarpSetLength(MoClip* clip, long length) { return timewarpOf(clip)->setLength(length); }
void timewarpSetChannel(MoClip* clip, ChannelStruct* curve) { timewarpOf(clip)->setChannel(curve); }
