// The Editing menu: match frame, cut, insert and replace, splice, swap shot, dissolves,
// copy, repeat, move, delete, commit and force render, all through the clip model's edit
// calls; the results are placed on the reels beside or in place of their inputs. Also the
// dissolve request that the dissolve editor hands back, and the settings of the dissolve
// and timewarp modules above the desktop that the menu and the soft edit read.
#pragma once

#include <cstdint>

#include "desktop/desktop.h"
#include "desktop/editing_curve.h"
#include "model/edit.h"
#include "base/numeric_record.h"

struct ChannelStruct;

// A dissolve request: what EditingDissolveCreate builds a dissolve montage from.
struct DissolveParamsStruct {
  MoClip* OutClip;
  int32_t OutFirst;  // always 0 here
  int32_t OutFrame;  // last outgoing frame used: the end of the dissolve
  MoClip* InClip;
  int32_t InFrame;   // first incoming frame used: its start
  int32_t InLast;
  int32_t Length;
  DissolveTypes Type;
  RenderingModes Mode;
  int32_t Unused;
  int16_t Reel;
  ChannelStruct* Curve;
  int32_t Zero;
};
extern DissolveParamsStruct DissolveParams;

// What the menu and the soft edit read and call of the dissolve and timewarp modules above
// the desktop; the program points these at them. Unset values read as 0 (a dissolve length
// of 10 frames); unset calls do nothing.
struct EditingNeighbourHooks {
  int32_t* CrossFadeType = nullptr;
  NumericRecord* QuickDissolveRateNumeric = nullptr;
  NumericRecord* CrossFadeTrail = nullptr;
  int32_t* DissolveOperation = nullptr;
  int32_t* DissolveEditCurve = nullptr;
  // The dissolve module's record: its rendering mode, its two inputs with their start and
  // slip frames, its quick flag, and the editor opened on it for a length.
  int32_t (*DissolveRenderMode)() = nullptr;
  void (*DissolveSetRenderMode)(int32_t mode) = nullptr;
  void (*DissolveSetInputs)(ClipStruct* first, int32_t firstStart, int32_t firstSlip, ClipStruct* second,
                            int32_t secondStart, int32_t secondSlip) = nullptr;
  void (*DissolveClearQuick)() = nullptr;
  void (*DissolveSetup)(long length) = nullptr;
  ChannelStruct** DissolveChannels = nullptr;
  // The timewarp module's curve as the soft edit's length change rescales it.
  void (*TimewarpSoftEditCurveInit)() = nullptr;
  void (*TimewarpUpdateLastEditedLength)(long length) = nullptr;
  void (*TimewarpScaleChannel)(long oldLength, long newLength) = nullptr;
  ChannelStruct* (*TimewarpChannel)() = nullptr;
};
extern EditingNeighbourHooks EditingNeighbours;

// ---- Menu state ----------------------------------------------------------------------
extern int32_t MatchFrameMode, MatchFrameType, InsertSyntax, SpliceMode, SwapSyntax, DissolveSyntax,
    DissolveMode, CopyMode, RepeatMode, MoveMode, DeleteMode, CommitMode, ForceRenderMode;
extern NumericRecord RepeatNumeric;
extern int32_t InsertReplace;
extern const int16_t InsertSyntaxRoles[6];
extern int32_t DeleteModePrevious;
extern int32_t ForceRenderEnabled;
extern ClipSet DissolveClipSet;
extern int32_t DissolveSameFlag;
extern int16_t DissolveDestinationClip;
extern MenuFunctionRecord EditingMenuFunctions[];

// ---- Rules the actions apply ---------------------------------------------------------
// The four points of an insert or replace: source in and out, destination in and out.
struct EditingPoints {
  int32_t SourceIn, SourceOut, DestinationIn, DestinationOut;
};
// Completes the point that syntax `syntax` does not ask for (syntax 0 and 5: the whole source
// clip of `sourceFrames` frames), then moves the destination in one on; an insert passes the
// destination in as it was before that as its out.
EditingPoints EditingCompletePoints(int32_t syntax, EditingPoints picked, int32_t sourceFrames, int32_t insert);

// The clips and frames of a dissolve for a cross-fade type and syntax.
struct EditingDissolvePlan {
  int32_t OutgoingIsBlack;  // 1: the outgoing clip is the black source
  int32_t IncomingIsBlack;
  int32_t OutgoingCount, OutFrame;
  int32_t InFrame, InLast;
  int32_t Length;
};
// From the Front and Back counts and frames, the length L and black length (trail + L).
// Raises error 27 with the text of the side that is too short.
EditingDissolvePlan EditingDissolvePlanFor(int32_t crossFadeType, int32_t syntax, int32_t frontCount,
                                           int32_t frontFrame, int32_t backCount, int32_t backFrame, int32_t length,
                                           int32_t blackLength);

// The entry order of a repeat: source entry of result entry k (mode 0: the Front frame).
int32_t EditingRepeatSource(int32_t mode, int32_t k, int32_t count, int32_t repeats, int32_t frontFrame);
// The entries of a repeat; error 323 when they are more than a record holds.
int32_t EditingRepeatLength(int32_t mode, int32_t count, int32_t repeats);

// One reference held on a clip for the length of a scope: a result that an error leaves off
// the desktop goes when the error unwinds, and lets go of its inputs and their frames.
class EditingHold {
 public:
  explicit EditingHold(MoClip* clip);
  ~EditingHold();
  EditingHold(const EditingHold&) = delete;
  EditingHold& operator=(const EditingHold&) = delete;

 private:
  MoClip* clip_;
};

// ---- Actions -------------------------------------------------------------------------
void EditingMatchFrame();
void EditingCut();
void EditingInsert();
void EditingReplace();
void EditingInsertReplace();
void EditingSyntaxChanged();
void EditingSplice();
void EditingSwapShot();
MoClip* EditingSwapShotBuild(MoClip* destination, long destinationFrame, int destinationSyntax, MoClip* source,
                             long sourceFrame, int sourceSyntax);
void EditingDissolveSelect();
void EditingDissolveSame();
void EditingDissolveEdit();
void EditingDissolve();
MoClip* EditingDissolveCreate(DissolveParamsStruct* request);
// DissolveParams holds a reference on each of its clips for as long as it lives: its editor
// stays open while an input may leave the desktop, and a black source it made has no other
// owner. Ending it lets them go (a black no dissolve took goes with its record) and leaves it
// with no inputs; the next request, the editor's Cancel and its Done end it.
void EditingDissolveRequestEnd();
// Done on the request: its dissolve, made as EditingDissolveCreate makes it, and the request
// ended however that goes.
MoClip* EditingDissolveRequestDone();
void EditingCopy();
void EditingRepeat();
void EditingMove();
void EditingMoveClip();
void EditingRemoveFrame(MoClip* clip, int16_t reel, int16_t position, int32_t frame);
void EditingDelete();
void EditingDeleteModeChanged();
void EditingCommit();
void EditingForceRender();

// The confirmations and the bell of the menu (tests put their own).
struct EditingHooks {
  void (*EraseAllReels)();   // ReelsEraseConfirm
  void (*EraseFrontReel)();  // ReelEraseFrontConfirm
  int32_t (*Confirm)();      // MenuCheckConfirm
  void (*Bell)();
  EditingHooks();
};
extern EditingHooks EditingInteraction;

// One pass of an action on the roles already picked; the actions above loop over these.
// Those that take an input off the desktop (the clip a frame moves out of, a swap-shot matte,
// an insert destination, the sources a splice or dissolve removes, a committed clip) raise
// error 33 before they build anything when a transfer still reads or writes its record.
void EditingDoCut();
void EditingDoInsertReplace(int32_t syntax, ClipStruct* source, ClipStruct* destination, int16_t destinationReel,
                            int16_t destinationPosition, EditingPoints picked);
void EditingDoSplice();
void EditingDoSwapShot();
void EditingDoCopy();
void EditingDoRepeat();
void EditingDoMove();
void EditingDoDelete();
void EditingDoCommit();
