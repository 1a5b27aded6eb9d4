// The montage: an ordered list of shots joined by cuts or transitions, itself a video clip.
// Nothing is copied when it is built; render lays references to the shots' frames and to the
// transitions' own frames into its desktop record.
//
// Time line: with len(i) the length of shot i and L(n) the length of the transition into
// shot n (0 for a cut), the montage is sum(len(i) - L(i)) frames long; transition n overlaps
// the last L(n) frames of shot n-1 with the first L(n) frames of shot n.
#pragma once

#include "model/mo_edit.h"

class MoMontage : public MoVEdit {
 public:
  MoMontage() = default;
  // A deep copy: every shot's clip duplicated, every transition copied and bound.
  MoMontage(const MoMontage& o);
  MoMontage& operator=(const MoMontage&) = delete;
  ~MoMontage() override;

  static MoMontage* view(MoClip* clip, long in, long out);
  static MoMontage* splice(MoClip* outClip, long outIn, long outOut, MoClip* inClip, long inIn, long inOut);
  static MoMontage* dissolve(MoClip* outClip, long outIn, long outOut, MoClip* inClip, long inIn, long inOut,
                             long length, DissolveTypes type, RenderingModes mode, ChannelStruct* curve);
  static MoMontage* insert(MoClip* destClip, long from, long to, MoClip* srcClip, long in, long out);

  int whatIs() const override { return ClassIdMoMontage; }
  bool isA(int id) const override { return id == ClassIdMoMontage || MoVEdit::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;
  MoClip* dup(int) override { return new MoMontage(*this); }
  long* getFramesToSave(long& count) override;
  void restoreFromSavedFrames(short reel, short position, const long* frames, long count) override;
  DirtinessState GetZelkoClipDirtiness() override;
  ClipRecord* render(ComputeModes mode) override;
  long GetLength() override;
  int cut(MoClipPointer& head, MoClipPointer& tail, long frame) override;
  MoClipPointer GetInputClip(int index) override;
  int GetNumberInputClips() override { return nbShots; }
  MoClipPointer GetInputClipAt(long frame, long& sourceFrame) override;
  long getSourceTimecode(FrameCodeModes* mode, long frame) override;
  using MoClip::getSourceTimecode;
  const char* getDescription() override { return constructDescription("Soft Edit"); }

  // Edits.
  void append(MoClip* clip, long in, long out, MoTransition* trx);
  void addShot(const MoShot& shot, MoTransition* trx);
  int slideShot(long shotNb, long delta, SlidingModes mode);
  int slideTrx(long trxNb, long delta);
  void getBoundsSlideShot(long shotNb, SlidingModes mode, long& max, long& min);
  void getBoundsSlideTrx(long trxNb, long& max, long& min);
  int changeTrxLength(long trxNb, long newLength);
  int setTrx(long trxNb, const MoTransition* trx);
  long getTrxAt(long frame, TrxLocators locator, const MoTransition*& found, long& offset);
  long getShotAt(long frame, int side, MoClipPointer& clip, long& in, long& out, long& sourceFrame);
  int setShotAt(long shotNb, MoClipPointer shot, long in, long out);
  void hardHead(long frame);
  void hardTail(long frame);
  void moveHead(long frame);
  void moveTail(long frame);

  // The time line; none of these marks the montage dirty.
  void setNbShots(long n);
  void shiftShotsLeft(long k);
  long getShotNbAt(long frame, long& sourceFrame, int& inTransition, long& offset);
  long adjustedShotIn(long shot);
  long adjustedShotOut(long shot);
  long getTrxLength(long slot);
  long getNbShots() const { return nbShots; }
  const MoShot& getShot(long i) const { return shots[i]; }
  MoTransition* getTrx(long slot) const { return slot >= 0 && slot < nbShots ? transitions[slot] : nullptr; }

 private:
  long lengthOfShots();
  void bind(long slot);
  void releaseTrx(long slot);
  void storeTrx(long slot, MoTransition* trx);
  void markNeighboursForRecompute(long shotNb);
  // Start on the time line of shot i's first source frame (`in`).
  long shotStart(long i);
  // A new source holding `count` frame numbers, each given one reference.
  static MoVSource* flattened(long* numbers, long count);
  void takeNameAndAudio(MoClip* from);

  MoShot* shots = nullptr;
  MoTransition** transitions = nullptr;
  int32_t nbShots = 0;
  int32_t shotCapacity = 0;
};

PoBase* createMoMontage();
PbError readMoMontage(PoInput& in, PoBase* obj);
