/*
 * Keeps a clip object and its desktop record in step, and stores both as one stream record. The
 * desktop is reached through the ModelNeighbours hooks, which are tested for null before use.
 * allocateClip makes or resizes the record, move carries it between reels, and the destructor
 * deletes it. A clip on a visible reel holds one extra reference for that reel, taken and dropped
 * only as the record enters or leaves the hidden one. The cached reel and position can go stale as
 * other clips move, so checkCoordinates must run before they are passed to the desktop.
 */
#include "model/mo_clip.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "model/mo_edit.h"
#include "model/mo_video.h"
#include "model/po_stream.h"

using namespace clipstore;

PoString MoClip::defaultName;

namespace {

constexpr const char* Source = "MoClip";

// Cuts the text to fit and terminates it, and null gives an empty name. The "%s" format keeps a
// percent sign in a name from being read as a conversion.
void copyName(char* to, const char* text, size_t size) {
  std::snprintf(to, size, "%s", text ? text : "");
}

void abbreviate(ClipRecord* rec) {
  if (ModelNeighbours.SetAbbreviatedClipName) ModelNeighbours.SetAbbreviatedClipName(rec);
}

// Where the desktop put the last clip it placed. It has to be read straight after an allocation or
// a move, and is -1 when the hook is not set.
int16_t destinationClip() { return ModelNeighbours.DestinationClip ? *ModelNeighbours.DestinationClip : -1; }

}  // namespace

// ---- MoTrack ----

MoTrack::MoTrack(MoClip* clip, const char* label, long slip, long window, int sync)
    : label(label ? label : ""), slip(int32_t(slip)), window(int32_t(window)), sync(sync), clip(clip) {}

// The copied track points at the same audio clip; the sound itself is not duplicated.
MoTrack::MoTrack(const MoTrack& o)
    : PoBase(o), label(o.label), slip(o.slip), window(o.window), sync(o.sync), clip(o.clip) {}

MoTrack::~MoTrack() = default;

MoTrack* MoTrack::dup(int) { return new MoTrack(*this); }

PbError MoTrack::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdPoBase);
    PoBase::write(base);
  }
  // The order label, slip, clip, window, sync is the stored format: read takes them in the same
  // order, so a change here must be made there too.
  out << label;
  out << long(slip);
  out << clip;
  out << long(window) << int(sync);
  return 0;
}

PbError MoTrack::read(PoInput& in) {
  poClassRead(in, *this);
  long s = slip, w = window;
  int sy = sync;
  in >> label >> s >> clip >> w >> sy;
  slip = int32_t(s);
  window = int32_t(w);
  sync = sy;
  return 0;
}

PoBase* createMoTrack() { return new MoTrack; }
PbError readMoTrack(PoInput& in, PoBase* obj) { return static_cast<MoTrack*>(obj)->MoTrack::read(in); }

// ---- MoClip ----

MoClip::MoClip()
    : creationDate(int32_t(std::time(nullptr))),
      rate(ModelNeighbours.FramesPerSecondNumeric ? ModelNeighbours.FramesPerSecondNumeric->Value : 0) {}

// The copy gets a record of its own on the hidden reel, whatever reel the source is on, but shares
// the source's store frames by counting them again. The lock state is not carried over and starts
// at 0.
MoClip::MoClip(const MoClip& o)
    : PoBase(o),
      dirtiness(o.dirtiness),
      name(o.name),
      displayFlags(o.displayFlags),
      creationDate(o.creationDate),
      rate(o.rate),
      length(o.length),
      timecode(o.timecode),
      frozen(o.frozen) {
  const ClipRecord* from = o.clipStructPtr;
  if (from && from->Frames > 0) {
    ClipRecord* rec = allocateClip(ReelHidden, from->Frames, -1, 1);
    // allocateClip filled these from the copied fields, but the source's record may have been
    // changed since those were last synchronized, so its own values win.
    copyName(rec->Name, from->Name, sizeof rec->Name);
    copyName(rec->AbbreviatedName, from->AbbreviatedName, sizeof rec->AbbreviatedName);
    rec->FramesPerSecond = from->FramesPerSecond;
    for (int32_t i = 0; i < from->Frames; ++i) {
      const ClipFrame& src = from->Frame[i];
      ClipFrame& dst = rec->Frame[i];
      if (CheckFlag(src.State, FrameStateNoCopy)) {
        dst.No = FrameBlack;
      } else {
        dst.No = src.No;
        // Both records now name this frame and each gives up one reference when it lets go.
        // Without this count the first release could free a frame the other still shows.
        incFrameRef(src.No);
      }
      std::memcpy(dst.Bytes, src.Bytes, sizeof dst.Bytes);
      dst.TransitionIndex = src.TransitionIndex;
      dst.TransitionLength = src.TransitionLength;
      dst.State = FilterFlag(src.State, FrameStateNoCopy);
    }
  }
  for (int32_t i = 0; i < o.nbTracks; ++i) {
    // Tracks are duplicated, not shared, so that a later change to one clip's track does not show
    // in the other.
    tracks[i] = o.tracks[i]->dup(0);
    tracks[i]->ref();
  }
  nbTracks = o.nbTracks;
}

MoClip::~MoClip() {
  if (clipStructPtr) {
    // Must come before clipStructPtr is cleared, since the check does nothing without it, and the
    // delete below finds the record by reel and position.
    checkCoordinates();
    ClipRecord* rec = clipStructPtr;
    clipStructPtr = nullptr;
    // Both links are cut before the delete, so the desktop no longer finds a half-destroyed clip
    // through the record.
    rec->SoftClip = nullptr;
    if (ModelNeighbours.ClipDoDelete) ModelNeighbours.ClipDoDelete(reel, position);
  }
  for (int32_t i = nbTracks - 1; i >= 0; --i) tracks[i]->unref();
  nbTracks = 0;
}

void MoClip::stamp() {
  // The temporary reference keeps the clip alive if the server drops its own while unregistering
  // it. unrefNoDelete then takes it back without destroying the object.
  ref();
  if (server) server->unregisterObject(this);
  PoBase::stamp();
  unrefNoDelete();
}

void MoClip::syncFromDesktop() {
  if (!clipStructPtr) return;
  name = clipStructPtr->Name;
  displayFlags = clipStructPtr->Display;
  lockState = clipStructPtr->Lock;
  rate = clipStructPtr->FramesPerSecond;
  length = clipStructPtr->Frames;
}

PbError MoClip::write(PoOutput& out) {
  // Changes such as setLockState reach only the desktop record, so they are pulled into the fields
  // before these are stored.
  syncFromDesktop();
  {
    PoOutput base(out, ClassIdPoBase);
    PoBase::write(base);
  }
  out << int(dirtiness) << int(nbTracks);
  for (int32_t i = 0; i < nbTracks; ++i) out.put(tracks[i]);
  out << static_cast<unsigned long>(displayFlags) << int(lockState) << long(creationDate) << int(rate);
  out << name;
  out << long(length);
  out << timecode;
  out << int(frozen);
  return 0;
}

PbError MoClip::read(PoInput& in) {
  poClassRead(in, *this);
  int d = dirtiness, count = 0;
  in >> d >> count;
  dirtiness = DirtinessState(d != 0);
  // Every track is a record of at least a header's 8 bytes.
  if (count < 0 || int64_t(count) * 8 > in.remaining()) {
    // Ten tracks need 80 bytes, so with 79 left the count is refused. The clip's present tracks
    // are still in place, as they are dropped only after this test.
    in.corruptRecord("a clip's track count");
    return 1;
  }
  for (int32_t i = nbTracks - 1; i >= 0; --i) tracks[i]->unref();
  nbTracks = 0;
  // The clip has room for one track: a stored record with more keeps the first.
  for (int i = 0; i < count; ++i) {
    MoTrack* t = nullptr;
    in >> t;
    if (!t) continue;
    // The extracted track is taken as already referenced: the kept one passes its reference to the
    // clip without another ref(), and extra ones give theirs up.
    if (nbTracks == 0) tracks[nbTracks++] = t;
    else t->unref();
  }
  unsigned long flags = displayFlags;
  int lock = lockState, r = rate, fz = frozen;
  long created = creationDate, len = length;
  in >> flags >> lock >> created >> r;
  in >> name;
  in >> len;
  in >> timecode;
  in >> fz;
  // A clip without a record is sized by its stored length when it is first rendered: a
  // damaged word is refused and the clip keeps its own length.
  if (len < 0 || len > MaxStoredMontageLength) {
    in.corruptRecord("a clip's length");
    len = length;
  }
  displayFlags = uint32_t(flags);
  lockState = lock;
  creationDate = int32_t(created);
  rate = r;
  length = int32_t(len);
  frozen = fz;
  return 0;
}

PoBase* createMoClip() { return new MoClip; }
PbError readMoClip(PoInput& in, PoBase* obj) { return static_cast<MoClip*>(obj)->MoClip::read(in); }

MoClip* MoClip::dup(int) { return new MoClip(*this); }

// The caller owns the array and frees it with delete[]. No frame references are taken, so the
// numbers are only good while something else holds the frames.
long* MoClip::getFramesToSave(long& count) {
  if (!clipStructPtr) {
    count = 0;
    return nullptr;
  }
  count = clipStructPtr->Frames;
  long* frames = new long[size_t(count > 0 ? count : 0)];
  for (long i = 0; i < count; ++i) frames[i] = clipStructPtr->Frame[i].No;
  return frames;
}

// The old frames are released first, then the numbers are put in without counting them. The record
// will later give up one reference for each entry, so they must already be held on its behalf.
void MoClip::restoreFromSavedFrames(short r, short p, const long* frames, long count) {
  ClipRecord* rec = allocateClip(r, count, p, 1);
  for (long i = 0; i < count; ++i) rec->Frame[i].No = int32_t(frames[i]);
}

DirtinessState MoClip::SetZelkoClipDirtiness(DirtinessState s) {
  dirtiness = s;
  // Only the change to dirty stamps the clip; marking it clean leaves its identity with the server
  // alone.
  if (s == CLIP_DIRTY) stamp();
  return s;
}

DirtinessState MoClip::GetZelkoClipDirtiness() {
  // Without a record there is nothing rendered to be clean, so the stored state is corrected too,
  // not just the answer.
  if (!clipStructPtr) dirtiness = CLIP_DIRTY;
  return dirtiness;
}

// A plain clip has no recipe to lay out, so the mode is ignored and the result is null when there
// is no record.
ClipRecord* MoClip::render(ComputeModes) { return clipStructPtr; }

ClipFrame* MoClip::GetInfoOnFrame(long frame, int* info) {
  if (info) *info = 0;
  if (!clipStructPtr || frame < 0 || frame >= clipStructPtr->Frames) return nullptr;
  return &clipStructPtr->Frame[frame];
}

// The record's count wins while there is one; the stored length stands in until then.
long MoClip::GetLength() { return clipStructPtr ? clipStructPtr->Frames : length; }

MoClipPointer MoClip::commit() { return MoClipPointer(this); }

int MoClip::cut(MoClipPointer& left, MoClipPointer& right, long pos) {
  CLIP_ASSERT(pos >= 0, "pos >= 0", Source);
  // Rendering first lets a subclass build its record, as the cut works on its frames. Both ends
  // given to extract are inclusive: cutting 25 frames at 10 gives 0 to 9 and 10 to 24.
  render(COMPUTE_LAYOUT);
  if (!clipStructPtr) return 1;
  left = MoClipPointer(MoVSource::extract(this, 0, pos - 1));
  right = MoClipPointer(MoVSource::extract(this, pos, GetLength() - 1));
  return 1;
}

MoClipPointer MoClip::GetInputClip(int) { return MoClipPointer(); }
int MoClip::GetNumberInputClips() { return 0; }

MoClipPointer MoClip::GetInputClipAt(long frame, long& inputFrame) {
  inputFrame = frame;
  return MoClipPointer();
}

long MoClip::getTimecode(FrameCodeModes* mode, long frame) {
  if (mode) *mode = timecode.get_fcm();
  // The clip's timecode is that of its first frame, so a start of 100 gives 105 for frame 5.
  return timecode.get_frames() + frame;
}

char* MoClip::getTimecode(char* text, FrameCodeModes* mode, long frame) {
  long count = getTimecode(static_cast<FrameCodeModes*>(nullptr), frame);
  Timecode::to_string(count, timecode.get_fcm(), text);
  if (mode) *mode = timecode.get_fcm();
  return text;
}

long MoClip::getSourceTimecode(FrameCodeModes* mode, long frame) { return getTimecode(mode, frame); }

char* MoClip::getSourceTimecode(char* text, FrameCodeModes* mode, long frame) {
  // The text conversion needs the counting mode even if the caller did not ask for it, and an
  // overriding getSourceTimecode may answer with a mode other than this clip's.
  FrameCodeModes local = FCM_DEFAULT;
  FrameCodeModes* m = mode ? mode : &local;
  long count = getSourceTimecode(m, frame);
  Timecode::to_string(count, *m, text);
  return text;
}

const char* MoClip::getDescription() { return constructDescription("Clip"); }

// A clip that already has a record keeps it where it lies: r and p count only when a new one is
// made. A nonzero release gives up all the old frames, while 0 keeps those that still fit. Going
// from 10 frames to 6 with release 0 lets go of entries 6 to 9.
ClipRecord* MoClip::allocateClip(short r, long frames, short p, int release) {
  CLIP_ASSERT(frames >= 0, "reqNbFrames >= 0", Source);
  CLIP_ASSERT(r >= 0 && r < REEL_MAX, "( newReelNo >= 0 ) && ( newReelNo < REEL_MAX )", Source);
  if (ClipRecord* rec = clipStructPtr) {
    // Without release the entries kept hold their frames, but the entries cut off give theirs
    // up: the record only ever lets go of its first Frames entries.
    const int32_t kept = release ? 0 : int32_t(std::min<long>(frames, rec->Frames));
    for (int32_t i = kept; i < rec->Frames; ++i) {
      decFrameRef(rec->Frame[i].No);
      // Blackened at once so that the entry no longer names a frame it holds no reference to, and
      // cannot release it twice.
      rec->Frame[i].No = FrameBlack;
    }
    // The hook takes the change in length, not the new length: 10 frames down to 6 passes -4. It
    // runs after the release because the entries cut off can't be reached afterwards.
    if (frames != rec->Frames && ModelNeighbours.ClipAllocateFrames)
      ModelNeighbours.ClipAllocateFrames(rec, int32_t(frames - rec->Frames));
    return rec;
  }
  ClipRecord* rec =
      ModelNeighbours.ReelDoAllocateClip ? ModelNeighbours.ReelDoAllocateClip(r, int32_t(frames), p) : nullptr;
  CLIP_ASSERT(rec, "clipStructPtr", Source);
  clipStructPtr = rec;
  reel = r;
  position = destinationClip();
  // The link back from record to clip is what lets checkCoordinates correct the clip's position.
  rec->SoftClip = this;
  copyName(rec->Name, name.text(), sizeof rec->Name);
  abbreviate(rec);
  rec->Display = displayFlags;
  rec->Lock = lockState;
  rec->FramesPerSecond = int16_t(rate);
  length = rec->Frames;
  // The visible reel's own reference. move drops it when the record goes to the hidden reel, so
  // the two must change together.
  if (r != ReelHidden) ref();
  return rec;
}

ClipRecord* MoClip::getClipStructPtr(short* r, short* p) {
  if (r || p) {
    // The reels are checked only when a coordinate is wanted, which keeps a plain request for the
    // record cheap.
    checkCoordinates();
    if (r) *r = reel;
    if (p) *p = position;
  }
  return clipStructPtr;
}

void MoClip::checkCoordinates() {
  if (!clipStructPtr || !ModelNeighbours.ReelClipCount || !ModelNeighbours.ReelClipAt) return;
  // The cached place is tried first, with its bounds tested before the lookup. Only a mismatch
  // leads to the full scan.
  if (reel >= 0 && reel < REEL_MAX && position >= 0 && position < ModelNeighbours.ReelClipCount(reel) &&
      ModelNeighbours.ReelClipAt(reel, position) == clipStructPtr)
    return;
  for (int16_t r = 0; r < REEL_MAX; ++r) {
    int16_t n = ModelNeighbours.ReelClipCount(r);
    for (int16_t p = 0; p < n; ++p) {
      ClipRecord* rec = ModelNeighbours.ReelClipAt(r, p);
      if (rec && rec->SoftClip) {
        // The scan corrects every clip it meets, not just this one, so others displaced by the
        // same change pass the quick test next time.
        rec->SoftClip->reel = r;
        rec->SoftClip->position = p;
      }
    }
  }
}

void MoClip::move(short r, short p) {
  if (!clipStructPtr) return;
  checkCoordinates();
  // The reference follows the record, so it changes only once the desktop has moved it: a
  // move that fails (a full reel) leaves both as they were.
  const short from = reel;
  if (ModelNeighbours.ClipDoMove) ModelNeighbours.ClipDoMove(reel, position, r, p);
  reel = r;
  position = destinationClip();
  // Moves between two visible reels leave the count alone. On the way to the hidden reel the
  // reference is dropped without deletion, because this method is still running on the object.
  if (from == ReelHidden && r != ReelHidden) ref();
  else if (from != ReelHidden && r == ReelHidden) unrefNoDelete();
}

void MoClip::center(long frame) {
  if (!clipStructPtr) return;
  checkCoordinates();
  if (ModelNeighbours.ReelDoCenterClip) ModelNeighbours.ReelDoCenterClip(reel, position, int32_t(frame));
}

void MoClip::removeFromDesktop() {
  // move drops the visible reel's reference, so this one keeps the clip alive until unrefServer.
  // That call may destroy it, and nothing may touch the clip afterwards.
  ref();
  // A move the hidden reel refuses (full) leaves the clip where it was: only the temporary
  // reference goes, the reel still holds its own.
  try {
    move(ReelHidden, -1);
  } catch (...) {
    unrefNoDelete();
    throw;
  }
  unrefServer();
}

int MoClip::unrefServer() {
  PoServer<MoClip>* s = server;
  int n = unref();
  // Only a clip that still has references is offered to the server as unused; at 0 the object may
  // already be gone.
  if (n > 0 && s) return s->unregisterUnusedObject(this);
  return n;
}

const char* MoClip::getName(int which) {
  if (clipStructPtr) {
    if (!which) return clipStructPtr->Name;
    // The short name is worked out again on each request. Without a record, which has no effect
    // and the full name is returned.
    abbreviate(clipStructPtr);
    return clipStructPtr->AbbreviatedName;
  }
  return name.text();
}

const char* MoClip::getDisplayName(int which) {
  const char* n = getName(which);
  return n && *n ? n : "<untitled>";
}

void MoClip::rename(const char* text) {
  name = text ? text : "";
  // The last name given to any clip becomes the default shared by all of them.
  defaultName = name.text();
  if (!clipStructPtr) return;
  copyName(clipStructPtr->Name, name.text(), sizeof clipStructPtr->Name);
  abbreviate(clipStructPtr);
  checkCoordinates();
  if (ModelNeighbours.ReelDisplayDirty) ModelNeighbours.ReelDisplayDirty(reel);
}

const char* MoClip::constructDescription(const char* kind) {
  // What "%s%s - %ld %s" of the mark, the kind, the length and the track mark would give, cut
  // to the buffer, put by hand: a saved desktop describes every clip it holds.
  static char description[256];
  char length[24];
  const char* lengthEnd = std::to_chars(length, length + sizeof length, GetLength()).ptr;
  size_t n = 0;
  const auto put = [&n](const char* text, size_t count) {
    // One byte is held back for the terminator, so n stays at or below 255 and the subtraction
    // cannot wrap. A frozen "Clip" of 120 frames without a track gives "*Clip - 120 ". The buffer
    // is shared, so the next call on any clip overwrites the text.
    count = std::min(count, sizeof description - 1 - n);
    std::memcpy(description + n, text, count);
    n += count;
  };
  if (frozen) put("*", 1);
  if (!kind) kind = "(null)";
  put(kind, std::strlen(kind));
  put(" - ", 3);
  put(length, size_t(lengthEnd - length));
  put(" ", 1);
  if (nbTracks) put(" - A", 4);
  description[n] = '\0';
  return description;
}

int MoClip::setLockState(int state) {
  if (!clipStructPtr) return -1;
  // Only the record is changed; the stored field follows at the next synchronization.
  clipStructPtr->Lock = state;
  return state;
}

int MoClip::getLockState() { return clipStructPtr ? clipStructPtr->Lock : -1; }

MoTrack* MoClip::getTrack(int index) { return index >= 0 && index < nbTracks ? tracks[index] : nullptr; }

// The clip has room for one track: a new track takes the place of the one it had.
int MoClip::addTrack(MoClipPointer audio, const char* label, long slip, long window) {
  MoTrack* t = new MoTrack(audio, label, slip, window, 0);
  // The clip's reference is taken before the old track is let go, matching the unref in remTrack
  // and the destructor.
  t->ref();
  if (nbTracks > 0) tracks[0]->unref();
  tracks[0] = t;
  nbTracks = 1;
  stamp();
  return 1;
}

int MoClip::remTrack(int index) {
  if (index < 0 || index >= nbTracks) return 0;
  tracks[index]->unref();
  for (int32_t i = index; i + 1 < nbTracks; ++i) tracks[i] = tracks[i + 1];
  tracks[--nbTracks] = nullptr;
  stamp();
  return 1;
}

long MoClip::setTimecode(long frames, FrameCodeModes mode, long frame) {
  // frames is the timecode wanted at the given frame, so the start lies that much earlier: 1000 at
  // frame 10 stores 990. A start below zero is wrapped.
  timecode.set_frames(frames - frame, mode);
  if (timecode.get_frames() < 0) timecode.wrap_frames();
  return timecode.get_frames();
}

char* MoClip::setTimecode(char* text, FrameCodeModes mode, long frame) {
  timecode.set_string(text, mode);
  if (frame) timecode = timecode - Timecode(frame, mode);
  if (timecode.get_frames() < 0) timecode.wrap_frames();
  // text is both input and output: it comes back holding the clip's start timecode, so it must be
  // writable and have room for a full one.
  return timecode.to_string(text);
}

// These static objects are built at program start and tie each class id to its create and read
// functions.
static PoClass classMoClip(ClassIdMoClip, "MoClip", createMoClip, readMoClip, ClassIdMoClip);
static PoClass classMoTrack(ClassIdMoTrack, "MoTrack", createMoTrack, readMoTrack, ClassIdMoTrack);
