// The clip base object behind every clip of the system, and the audio track a clip carries.
// A clip may own one desktop record (on a visible reel or on the hidden working reel 18);
// its subclasses add the recipe that a render lays into that record.
#pragma once

#include <cstdint>

#include "model/clip_desktop.h"
#include "model/po_base.h"
#include "model/po_container.h"
#include "model/po_pointer.h"
#include "model/timecode.h"

class MoClip;
class MoTrack;

using MoClipPointer = PoPointer<MoClip>;

// Stored as an integer; on reading, any nonzero value becomes CLIP_DIRTY.
enum DirtinessState : int32_t { CLIP_CLEAN = 0, CLIP_DIRTY = 1 };
enum ComputeModes : int32_t { COMPUTE_LAYOUT = 0, COMPUTE_MISSING = 1 };

constexpr int32_t MB_CLASS_CLIP = ClassIdMoClip;
constexpr int32_t MB_CLASS_AUDIO = ClassIdMoAudio;
constexpr int32_t MB_CLASS_ASOURCE = ClassIdMoASource;

// Ties an audio clip to the clip that carries it. Tracks are counted objects: whoever puts one in
// a clip's array takes a reference, and the clip drops it on removal or destruction.
class MoTrack : public PoBase {
 public:
  // All arguments have defaults because the stream reader first creates an empty track and then
  // fills it.
  MoTrack(MoClip* clip = nullptr, const char* label = nullptr, long slip = 0, long window = 1, int sync = 0);
  MoTrack(const MoTrack& o);
  ~MoTrack() override;

  int whatIs() const override { return ClassIdMoTrack; }
  bool isA(int id) const override { return id == ClassIdMoTrack || PoBase::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  virtual MoTrack* dup(int);

  PoString label;
  int32_t slip;
  int32_t window;
  int32_t sync;
  // A counted pointer, so the audio clip stays alive as long as a track names it.
  MoClipPointer clip;
};

// Part of the state exists twice, in the fields here and in the desktop record. While there is a
// record it is the one that getName, GetLength and getLockState answer from, and the fields catch
// up in syncFromDesktop.
class MoClip : public PoBase {
 public:
  MoClip();
  MoClip(const MoClip& o);
  ~MoClip() override;

  void stamp() override;
  int whatIs() const override { return ClassIdMoClip; }
  bool isA(int id) const override { return id == ClassIdMoClip || PoBase::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  // The base returns a new clip whatever the argument; an override may return the same object for
  // 0, as the audio sources do.
  virtual MoClip* dup(int);
  virtual long* getFramesToSave(long& count);
  virtual void restoreFromSavedFrames(short reel, short position, const long* frames, long count);
  virtual DirtinessState SetZelkoClipDirtiness(DirtinessState s);
  virtual DirtinessState GetZelkoClipDirtiness();
  virtual ClipRecord* render(ComputeModes mode);
  virtual ClipFrame* GetInfoOnFrame(long frame, int* info);
  virtual long GetLength();
  virtual MoClipPointer commit();
  virtual int cut(MoClipPointer& left, MoClipPointer& right, long position);
  virtual MoClipPointer GetInputClip(int index);
  virtual int GetNumberInputClips();
  virtual MoClipPointer GetInputClipAt(long frame, long& inputFrame);
  virtual long getTimecode(FrameCodeModes* mode, long frame);
  virtual char* getTimecode(char* text, FrameCodeModes* mode, long frame);
  virtual long getSourceTimecode(FrameCodeModes* mode, long frame);
  virtual char* getSourceTimecode(char* text, FrameCodeModes* mode, long frame);
  virtual const char* getDescription();

  // One server serves all clips. It may be null, in which case stamping and unreferencing skip it.
  static void setServer(PoServer<MoClip>* s) { server = s; }
  static const char* getDefaultName() { return defaultName.text(); }

  ClipRecord* allocateClip(short reel, long frames, short position, int release);
  // Null arguments are allowed. Asking for either coordinate refreshes both first.
  ClipRecord* getClipStructPtr(short* reel, short* position);
  void checkCoordinates();
  void move(short reel, short position);
  void center(long frame);
  void removeFromDesktop();
  int unrefServer();
  const char* getName(int which);
  const char* getDisplayName(int which);
  void rename(const char* text);
  const char* constructDescription(const char* kind);
  int setLockState(int state);
  int getLockState();
  MoTrack* getTrack(int index);
  int addTrack(MoClipPointer audio, const char* label, long slip, long window);
  int remTrack(int index);
  long setTimecode(long frames, FrameCodeModes mode, long frame);
  char* setTimecode(char* text, FrameCodeModes mode, long frame);

  int32_t getCreationDate() const { return creationDate; }
  int32_t getNbTracks() const { return nbTracks; }
  // Gives the cached value as it stands; getClipStructPtr is the call that checks it against the
  // desktop.
  short getReel() const { return reel; }
  short getPosition() const { return position; }
  int32_t isFrozen() const { return frozen; }

 protected:
  // Copies the desktop record's name, flags, lock, rate and count into the stored fields.
  void syncFromDesktop();

  // Null until allocateClip makes a record. It is deleted with the clip, and its SoftClip points
  // back here.
  ClipRecord* clipStructPtr = nullptr;
  DirtinessState dirtiness = CLIP_DIRTY;
  PoString name;
  uint32_t displayFlags = 0;
  int32_t lockState = 0;
  int32_t creationDate;
  int32_t rate;
  int32_t length = 0;
  Timecode timecode;
  int32_t frozen = 0;
  int32_t nbTracks = 0;
  // nbTracks is 0 or 1 to match this single slot: addTrack replaces the track, and reading drops
  // any beyond the first.
  MoTrack* tracks[1] = {nullptr};
  // A cached place on the desktop, -1 before there is a record. Other clips' moves can make it
  // stale, so it is checked before use.
  int16_t reel = -1;
  int16_t position = -1;

  static inline PoServer<MoClip>* server = nullptr;
  static PoString defaultName;
};

PoBase* createMoClip();
PbError readMoClip(PoInput& in, PoBase* obj);
PoBase* createMoTrack();
PbError readMoTrack(PoInput& in, PoBase* obj);
