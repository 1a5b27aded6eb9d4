#include "model/mo_video.h"

#include <algorithm>
#include <memory>

#include "model/mo_edit.h"
#include "model/po_stream.h"

using namespace clipstore;

// ---- MoVideo ----

MoVideo::~MoVideo() = default;

PbError MoVideo::write(PoOutput& out) {
  PoOutput base(out, ClassIdMoClip);
  return MoClip::write(base);
}

PbError MoVideo::read(PoInput& in) {
  poClassRead(in, *this);
  return 0;
}

MoClipPointer MoVideo::commit() { return MoClipPointer(new MoVSource(*this)); }

PoBase* createMoVideo() { return new MoVideo; }
PbError readMoVideo(PoInput& in, PoBase* obj) { return static_cast<MoVideo*>(obj)->MoVideo::read(in); }

// ---- MoVSource ----

MoVSource::~MoVSource() = default;

PbError MoVSource::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdMoVideo);
    MoVideo::write(base);
  }
  out << int(reserved);
  return 0;
}

PbError MoVSource::read(PoInput& in) {
  poClassRead(in, *this);
  int r = reserved;
  in >> r;
  reserved = r;
  return 0;
}

ClipRecord* MoVSource::render(ComputeModes) {
  if (!clipStructPtr) allocateClip(ReelHidden, GetLength(), -1, 1);
  SetZelkoClipDirtiness(CLIP_CLEAN);
  return clipStructPtr;
}

const char* MoVSource::getDescription() {
  char text[TimecodeTextSize];
  return constructDescription(getTimecode(text, nullptr, 0));
}

MoClipPointer MoVSource::commit(short, short) { return MoClipPointer(this); }

MoVSource* MoVSource::extract(MoClip* source, long first, long last) {
  // Held until it is complete: a hidden reel with no room for its record leaves it unowned.
  std::unique_ptr<MoVSource> clip(new MoVSource);
  long count = last - first + 1;
  ClipRecord* rec = clip->allocateClip(ReelHidden, count, -1, 1);
  for (long f = first; f <= last; ++f) {
    if (const ClipFrame* e = source->GetInfoOnFrame(f, nullptr)) {
      rec->Frame[f - first].No = e->No;
      incFrameRef(e->No);
    }
  }
  FrameCodeModes mode = FCM_DEFAULT;
  long start = source->getSourceTimecode(&mode, first);
  clip->setTimecode(start, mode, 0);
  clip->rename(source->getName(0));
  if (MoTrack* t = source->getTrack(0); t && t->clip.held())
    clip->addTrack(t->clip, t->label.text(), t->slip, t->window);
  return clip.release();
}

PoBase* createMoVSource() { return new MoVSource; }
PbError readMoVSource(PoInput& in, PoBase* obj) { return static_cast<MoVSource*>(obj)->MoVSource::read(in); }

// ---- MoVSrcVirtual ----

// A length the stream could not hold is brought to the nearest one it can.
MoVSrcVirtual::MoVSrcVirtual(long frame, long length)
    : frame(int32_t(frame)), length(int32_t(std::clamp<long>(length, 0, MaxStoredMontageLength))) {}

MoVSrcVirtual::~MoVSrcVirtual() = default;

PbError MoVSrcVirtual::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdMoVSource);
    MoVSource::write(base);
  }
  out << long(frame) << long(length);
  return 0;
}

PbError MoVSrcVirtual::read(PoInput& in) {
  poClassRead(in, *this);
  long f = frame, n = length;
  in >> f >> n;
  // The first render takes a frame entry per position: a damaged length is refused before it.
  if (!MoStorableSourceLength(n)) {
    in.corruptRecord("a virtual source's length");
    return 1;
  }
  frame = int32_t(f);
  length = int32_t(n);
  return 0;
}

ClipRecord* MoVSrcVirtual::render(ComputeModes) {
  if (GetZelkoClipDirtiness() == CLIP_DIRTY) {
    // The new references come before the record releases its old ones, which may be the
    // frame's only holders; a record the hidden reel has no room for gives them back.
    for (int32_t i = 0; i < length; ++i) incFrameRef(frame);
    ClipRecord* rec = nullptr;
    try {
      rec = allocateClip(ReelHidden, length, -1, 1);
    } catch (...) {
      for (int32_t i = 0; i < length; ++i) decFrameRef(frame);
      throw;
    }
    for (int32_t i = 0; i < rec->Frames; ++i) rec->Frame[i].No = frame;
    SetZelkoClipDirtiness(CLIP_CLEAN);
  }
  return clipStructPtr;
}

ClipFrame* MoVSrcVirtual::GetInfoOnFrame(long, int*) {
  ClipRecord* rec = render(COMPUTE_LAYOUT);
  return rec && rec->Frames > 0 ? &rec->Frame[0] : nullptr;
}

PoBase* createMoVSrcVirtual() { return new MoVSrcVirtual; }
PbError readMoVSrcVirtual(PoInput& in, PoBase* obj) {
  return static_cast<MoVSrcVirtual*>(obj)->MoVSrcVirtual::read(in);
}

static PoClass classMoVideo(ClassIdMoVideo, "MoVideo", createMoVideo, readMoVideo, ClassIdMoVideo);
static PoClass classMoVSource(ClassIdMoVSource, "MoVSource", createMoVSource, readMoVSource, ClassIdMoVSource);
static PoClass classMoVSrcVirtual(ClassIdMoVSrcVirtual, "MoVSrcVirtual", createMoVSrcVirtual, readMoVSrcVirtual,
                                  ClassIdMoVSrcVirtual);
