// The Editing menu. Every action loops: pick the inputs, make one edit through the clip
// model, place the result, pick again; a cancelled pick ends it. The menu renders nothing
// itself: the model's clips render when they are placed.
#include "desktop/editing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "desktop/softedit.h"
#include "model/libclip.h"
#include "platform/irisgl/gl.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "zevezazave/frameGeometry.h"
#include "frames/frames.h"
#include "frames/memory.h"

int32_t MatchFrameMode = 1, MatchFrameType = 0, InsertSyntax = 0, SpliceMode = 0, SwapSyntax = 1, DissolveSyntax = 0,
        DissolveMode = 0, CopyMode = 2, RepeatMode = 0, MoveMode = 2, DeleteMode = 2, CommitMode = 0,
        ForceRenderMode = 0;
NumericRecord RepeatNumeric = {{25}, {1}, {1000}, 1.0f};
int32_t InsertReplace = 0;
const int16_t InsertSyntaxRoles[6] = {5, 7, 11, 13, 14, 15};
int32_t DeleteModePrevious = 2;
int32_t ForceRenderEnabled = 0;
ClipSet DissolveClipSet = {};
int32_t DissolveSameFlag = 0;
int16_t DissolveDestinationClip = -1;
DissolveParamsStruct DissolveParams = {};
EditingNeighbourHooks EditingNeighbours;
EditingHooks::EditingHooks()
    : EraseAllReels(ReelsEraseConfirm),
      EraseFrontReel(ReelEraseFrontConfirm),
      Confirm([] { return MenuCheckConfirm(nullptr); }),
      Bell(ringbell) {}
EditingHooks EditingInteraction;

MenuFunctionRecord EditingMenuFunctions[] = {
    {"MatchFrameMode", MENU_INT, 0x213, &MatchFrameMode, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"MatchFrameType", MENU_INT, 0x213, &MatchFrameType, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MatchFrame", MENU_BUTTON, 0x9a, nullptr, EditingMatchFrame, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"Cut", MENU_BUTTON, 0x9a, nullptr, EditingCut, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"Insert", MENU_BUTTON, 0x9a, nullptr, EditingInsert, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"InsertSyntax", MENU_INT, 0x213, &InsertSyntax, EditingSyntaxChanged, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"Splice", MENU_BUTTON, 0x9a, nullptr, EditingSplice, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SpliceMode", MENU_INT, 0x213, &SpliceMode, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"Replace", MENU_BUTTON, 0x9a, nullptr, EditingReplace, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SwapShot", MENU_BUTTON, 0x9a, nullptr, EditingSwapShot, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SwapSyntax", MENU_INT, 0x213, &SwapSyntax, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"DissolveSelect", MENU_BUTTON, 0x29a, nullptr, EditingDissolveSelect, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DissolveSame", MENU_BUTTON, 0x21a, nullptr, EditingDissolveSame, ErrorAbort, 0, nullptr, MenuPickRect, nullptr},
    {"DissolveEdit", MENU_BUTTON, 0x21a, nullptr, EditingDissolveEdit, ErrorAbort, 0, nullptr, MenuPickRect, nullptr},
    {"DissolveSyntax", MENU_INT, 0x213, &DissolveSyntax, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"DissolveMode", MENU_INT, 0x213, &DissolveMode, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"Copy", MENU_BUTTON, 0x9a, nullptr, EditingCopy, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"CopyMode", MENU_INT, 0x213, &CopyMode, nullptr, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"Repeat", MENU_BUTTON, 0x9a, nullptr, EditingRepeat, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"RepeatMode", MENU_INT, 0x213, &RepeatMode, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"RepeatCount", MENU_INT, 0x226, &RepeatNumeric, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"Move", MENU_BUTTON, 0x9a, nullptr, EditingMove, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MoveMode", MENU_INT, 0x213, &MoveMode, nullptr, nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"Delete", MENU_BUTTON, 0x9a, nullptr, EditingDelete, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DeleteMode", MENU_INT, 0x213, &DeleteMode, nullptr, EditingDeleteModeChanged, 2, nullptr, MenuPickRect, nullptr},
    {"Commit", MENU_BUTTON, 0x9a, nullptr, EditingCommit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"CommitMode", MENU_INT, 0x213, &CommitMode, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ForceRender", MENU_BUTTON, 0x9a, nullptr, EditingForceRender, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ForceRenderMode", MENU_INT, 0x213, &ForceRenderMode, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};

namespace {

constexpr int32_t VideoSourceClass = 103, MontageClass = 121, TimewarpClass = 110;
constexpr int16_t RoleFront = 1, RoleBack = 2, RoleMatte = 4, RoleEffect = 8, RoleDestination = 32;

void busy() { CursorChange(0); }
void normal() { CursorChange(1); }
void saveDesktop() { NeighbourCall(ShellNeighbours.clipMgtSaveDesktop); }

MoClip* softOf(ClipStruct* rec) { return rec ? rec->SoftClip : nullptr; }

// The number of frames of a clip: a reversed timewarp's length is negative.
long frameCount(MoClip* clip) { return std::labs(softGetLength(clip)); }

// A transfer reading or writing a clip holds its record: an edit that takes the clip off the
// desktop would free the record under it. Refused as deleting the clip is.
void refuseBusy(const ClipStruct* rec) {
  if (ReelClipIsBusy(rec)) Error(33);
}
void refuseBusy(MoClip* clip) {
  if (clip) refuseBusy(softGetCoordinates(clip, nullptr, nullptr));
}
void refuseBusyReel(int16_t reel) {
  for (int16_t c = 0; c < Reel[reel].ClipCount; ++c) refuseBusy(Clip[reel][c]);
}

// Renders a result and puts it after the clip at `position`; it becomes the destination clip.
void place(MoClip* result, ComputeModes mode, int16_t reel, int16_t position) {
  EditingHold held(result);
  softRender(result, mode);
  softMove(result, reel, position);
}

// A copy is laid out only when the duplication gave it no record.
void placeCopy(MoClip* copy, int16_t reel, int16_t position) {
  EditingHold held(copy);
  if (!softGetCoordinates(copy, nullptr, nullptr)) softRender(copy, COMPUTE_LAYOUT);
  softMove(copy, reel, position);
}

// A clip the menu made or picked leaves the desktop; off-desktop clips stay where they are.
void removeFromDesktop(MoClip* clip) {
  short reel = -1, position = -1;
  if (clip && softGetCoordinates(clip, &reel, &position) && reel >= 0 && reel < ReelDesktopCount)
    SoftClipRemoveFromDesktop(clip);
}

int32_t value(const int32_t* v, int32_t fallback = 0) { return v ? *v : fallback; }

}  // namespace

EditingHold::EditingHold(MoClip* clip) : clip_(clip) {
  if (clip_) objRef(clip_);
}
EditingHold::~EditingHold() {
  if (clip_) objUnref(clip_);
}

// ---- Rules ---------------------------------------------------------------------------

EditingPoints EditingCompletePoints(int32_t syntax, EditingPoints p, int32_t sourceFrames, int32_t insert) {
  switch (syntax) {
    case 1: p.DestinationOut = p.SourceOut - p.SourceIn + p.DestinationIn; break;
    case 2: p.DestinationIn = p.DestinationOut - p.SourceOut + p.SourceIn; break;
    case 3: p.SourceOut = p.DestinationOut - p.DestinationIn + p.SourceIn; break;
    case 4: p.SourceIn = p.SourceOut - p.DestinationOut + p.DestinationIn; break;
    default:
      p.SourceIn = 0;
      p.SourceOut = sourceFrames - 1;
      p.DestinationOut = p.SourceOut + p.DestinationIn;
      break;
  }
  const int32_t picked = p.DestinationIn;
  p.DestinationIn = picked + 1;
  if (insert) p.DestinationOut = picked;
  return p;
}

namespace {
// The room a dissolve of `length` frames needs in its clips: the outgoing clip's frames up to
// the end frame, the incoming clip's from the start frame. Error 27 names the side too short.
void checkDissolveRoom(long outgoingCount, long outFrame, long inFrame, long inLast, long length) {
  // The out frame must be a frame of the outgoing clip: a count equal to it is too short.
  if (outgoingCount <= outFrame || outFrame < length) Error(27, "OUTGOING CLIP TOO SHORT.");
  if (inFrame < 0 || inLast - inFrame < length) Error(27, "INCOMING CLIP TOO SHORT.");
}
}  // namespace

EditingDissolvePlan EditingDissolvePlanFor(int32_t type, int32_t syntax, int32_t frontCount, int32_t f,
                                           int32_t backCount, int32_t b, int32_t length, int32_t blackLength) {
  EditingDissolvePlan p{};
  const int32_t l = length;
  switch (type) {
    case 0:
      p.OutgoingCount = frontCount, p.OutFrame = frontCount - 1;
      p.InFrame = 0, p.InLast = backCount - 1;
      p.Length = b + 1;
      break;
    case 1:
      p.OutgoingCount = frontCount;
      p.OutFrame = syntax == 1 ? f + l / 2 : syntax == 2 ? f : f + l - 1;
      p.InFrame = syntax == 1 ? b - (l + 1) / 2 + 1 : syntax == 2 ? b - l + 1 : b;
      p.InLast = backCount - 1;
      p.Length = l;
      break;
    case 2:
      p.OutgoingIsBlack = 1;
      p.OutgoingCount = blackLength, p.OutFrame = blackLength - 1;
      p.InFrame = syntax == 1 ? f - (l + 1) / 2 + 1 : syntax == 2 ? f - l + 1 : f;
      p.InLast = frontCount - 1;
      p.Length = l;
      break;
    default:
      p.OutgoingCount = frontCount;
      p.OutFrame = syntax == 1 ? f + l / 2 : syntax == 2 ? f : f + l - 1;
      p.IncomingIsBlack = 1;
      p.InFrame = 0, p.InLast = blackLength - 1;
      p.Length = l;
      break;
  }
  checkDissolveRoom(p.OutgoingCount, p.OutFrame, p.InFrame, p.InLast, p.Length);
  return p;
}

int32_t EditingRepeatLength(int32_t mode, int32_t count, int32_t repeats) {
  const int64_t total = mode == 0 ? repeats : int64_t(count) * repeats;
  if (total > INT32_MAX) Error(323);
  return int32_t(total);
}

int32_t EditingRepeatSource(int32_t mode, int32_t k, int32_t count, int32_t repeats, int32_t frontFrame) {
  if (mode == 0) return frontFrame;
  if (mode == 1) return count > 0 ? k % count : 0;
  return repeats > 0 ? k / repeats : 0;
}

// ---- Match frame ---------------------------------------------------------------------

namespace {

void reportMatch(int16_t reel, int16_t position, int32_t frame) {
  ReelCenterClip(reel, position, frame);
  const char* name = Clip[reel][position]->Name;
  MessageDisplay(401, frame + 1, *name ? name : "Untitled");
}

// Compares two pictures on their first `words` 32-bit words, or whole when they have fewer.
bool samePicture(const uint8_t* a, const uint8_t* b, int64_t words) {
  const int64_t bytes = words * 4 > FrameByteSize ? FrameByteSize : words * 4;
  return std::memcmp(a, b, size_t(bytes > 0 ? bytes : 0)) == 0;
}

bool matchInClip(int16_t reel, int16_t position, int32_t key, bool byPicture) {
  ClipStruct* rec = Clip[reel][position];
  for (int32_t i = 0; i < rec->Frames; ++i) {
    if (!byPicture) {
      if (rec->Frame[i].No == key) {
        reportMatch(reel, position, i);
        return true;
      }
      continue;
    }
    if (i % 10 == 0) MessageDisplay(400, rec->Frames, i);
    ReadFrame(rec->Frame[i].No, FrameB);
    if (!samePicture(FrameA, FrameB, 10)) {
      if (PointerRead()) Error(4);
      continue;
    }
    if (samePicture(FrameA, FrameB, 100) && samePicture(FrameA, FrameB, FramePixelSize)) {
      reportMatch(reel, position, i);
      return true;
    }
  }
  return false;
}

void matchBySource() {
  MoClip* front = softOf(FrontClipPtr);
  if (!front) return;
  long frame = 0;
  MoClip* source = softGetInputClipAt(front, FrontFrame, &frame);
  if (!source) return;
  short reel = -1, position = -1;
  if (!softGetCoordinates(source, &reel, &position)) return;
  if (reel >= ReelHidden) {
    MessageDisplay(710, "Choose destination reel.");
    if (!ClipSelect(RoleDestination, 5)) return;
    softMove(source, DestinationReel, DestinationClip);
    softGetCoordinates(source, &reel, &position);
  }
  ReelCenterClip(reel, position, int32_t(frame));
  char text[160];
  const char* name = Clip[reel][position]->Name;
  if (*name) std::snprintf(text, sizeof text, "\"%s\" centered on reel %d", name, reel + 1);
  else std::snprintf(text, sizeof text, "centered on reel %d", reel + 1);
  if (Reel[reel].Name[0]) {
    const size_t n = std::strlen(text);
    std::snprintf(text + n, sizeof text - n, " (%s)", Reel[reel].Name);
  }
  MessageDisplay(401, int32_t(frame) + 1, text);
}

void matchByFrame(bool byPicture) {
  if (!FrontClipPtr || FrontFrame < 0 || FrontFrame >= FrontClipPtr->Frames) return;
  const int32_t key = FrontClipPtr->Frame[FrontFrame].No;
  const bool wholeReel = MatchFrameMode == 1;
  if (!ClipSelect(wholeReel ? RoleDestination : RoleBack, 6)) return;
  if (byPicture) {
    PointerWaitOff();
    ReadFrame(key, FrameA);
  }
  bool found = false;
  if (wholeReel) {
    const int16_t reel = DestinationReel;
    for (int16_t c = 0; !found && reel >= 0 && reel < ReelCount && c < Reel[reel].ClipCount; ++c)
      found = matchInClip(reel, c, key, byPicture);
  } else if (BackClipPtr) {
    found = matchInClip(BackReel, BackClip, key, byPicture);
  }
  if (!found) {
    EditingInteraction.Bell();
    MessageDisplay(402);
  }
}

}  // namespace

void EditingMatchFrame() {
  for (;;) {
    ClipSelect(0, 10);
    if (!ClipSelect(RoleFront, 8)) return;
    MoClip* front = softOf(FrontClipPtr);
    if (front && objIsA(front, VideoSourceClass)) {
      EditingInteraction.Bell();
      MessageDisplay(403);
    }
    if (MatchFrameType == 0) matchBySource();
    else matchByFrame(MatchFrameType == 2);
  }
}

// ---- Cut -----------------------------------------------------------------------------

void EditingDoCut() {
  ClipStruct* rec = FrontClipPtr;
  MoClip* clip = softOf(rec);
  if (!clip) return;
  if (rec->Lock != 0) Error(30);
  refuseBusy(rec);
  if (FrontFrame >= rec->Frames - 1) Error(27, "CAN'T CUT");
  const int16_t reel = FrontReel, position = FrontClip;
  MoClip* head = nullptr;
  MoClip* tail = nullptr;
  softCut(clip, &head, &tail, FrontFrame + 1);
  // A part the reel refuses (full) undoes the cut: a head already placed goes back off the
  // reel, and both parts are released, so the reel keeps the clip as it was.
  try {
    if (head) place(head, COMPUTE_LAYOUT, reel, position);
    try {
      if (tail) place(tail, COMPUTE_LAYOUT, reel, int16_t(head ? position + 1 : position));
    } catch (...) {
      if (head) softMove(head, ReelHidden, -1);
      throw;
    }
  } catch (...) {
    if (head) objUnref(head);
    if (tail) objUnref(tail);
    throw;
  }
  if (head) objUnref(head);
  if (tail) objUnref(tail);
  SoftClipRemoveFromDesktop(clip);
}

void EditingCut() {
  for (;;) {
    if (!ClipSelect(RoleFront, 6)) return;
    EditingDoCut();
  }
}

// ---- Insert and replace --------------------------------------------------------------

void EditingSyntaxChanged() { ClipSelectResetFlag = 1; }
void EditingInsert() {
  InsertReplace = 0;
  EditingInsertReplace();
}
void EditingReplace() {
  InsertReplace = 1;
  EditingInsertReplace();
}

void EditingDoInsertReplace(int32_t syntax, ClipStruct* source, ClipStruct* destination, int16_t reel,
                            int16_t position, EditingPoints picked) {
  MoClip* src = softOf(source);
  MoClip* dst = softOf(destination);
  if (!src || !dst) return;
  refuseBusy(destination);
  if (syntax == 0 && src != dst) refuseBusy(source);
  const EditingPoints p = EditingCompletePoints(syntax, picked, source->Frames, InsertReplace == 0);
  busy();
  saveDesktop();
  MoClip* result = montageInsert(dst, p.DestinationIn, p.DestinationOut, src, p.SourceIn, p.SourceOut);
  if (!result) {
    normal();
    return;
  }
  place(result, COMPUTE_LAYOUT, reel, position);
  SoftClipRemoveFromDesktop(dst);
  if (syntax == 0 && src != dst) removeFromDesktop(src);
  normal();
}

void EditingInsertReplace() {
  for (;;) {
    const int32_t syntax = InsertSyntax >= 0 && InsertSyntax < 6 ? InsertSyntax : 0;
    const int16_t mask = InsertSyntaxRoles[syntax];
    ClipSelectResetFlag = 0;
    ClipSelect(0, 10);
    EditingPoints p{};
    ClipStruct* source = nullptr;
    ClipStruct* destination = nullptr;
    int16_t reel = -1, position = -1;
    bool restart = false;
    for (int16_t bit : {RoleFront, RoleBack, RoleMatte, RoleEffect}) {
      if (!(mask & bit)) continue;
      if (!ClipSelect(bit, 9)) {
        if (!ClipSelectResetFlag) return;
        restart = true;
        break;
      }
      switch (bit) {
        case RoleFront: p.SourceIn = FrontFrame, source = FrontClipPtr; break;
        case RoleBack: p.SourceOut = BackFrame, source = BackClipPtr; break;
        case RoleMatte: p.DestinationIn = MatteFrame, destination = MatteClipPtr, reel = MatteReel, position = MatteClip; break;
        default: p.DestinationOut = EffectFrame, destination = EffectClipPtr, reel = EffectReel, position = EffectClip; break;
      }
    }
    if (restart) continue;
    const bool sourceBoth = (mask & 3) == 3, destinationBoth = (mask & 12) == 12;
    if ((sourceBoth && (BackClipPtr != FrontClipPtr || BackFrame < FrontFrame)) ||
        (destinationBoth && (EffectClipPtr != MatteClipPtr || EffectFrame < MatteFrame))) {
      EditingInteraction.Bell();
      ClipSelect(0, 2);
      normal();
      return;
    }
    ClipSelect(0, 10);
    EditingDoInsertReplace(syntax, source, destination, reel, position, p);
  }
}

// ---- Splice and swap shot ------------------------------------------------------------

void EditingDoSplice() {
  MoClip* front = softOf(FrontClipPtr);
  MoClip* back = softOf(BackClipPtr);
  if (!front || !back) return;
  if (SpliceMode == 1) {
    refuseBusy(FrontClipPtr);
    refuseBusy(BackClipPtr);
  }
  saveDesktop();
  const int16_t reel = DestinationReel, position = DestinationClip;
  MoClip* result = montageSplice(front, 0, FrontFrame, back, BackFrame, BackClipPtr->Frames - 1);
  if (!result) return;
  place(result, COMPUTE_LAYOUT, reel, position);
  if (SpliceMode == 1) {
    SoftClipRemoveFromDesktop(front);
    if (back != front) SoftClipRemoveFromDesktop(back);
  }
  softCenter(result, FrontFrame + 1);
}

void EditingSplice() {
  for (;;) {
    if (!ClipSelect(RoleFront | RoleBack | RoleDestination, 2)) return;
    EditingDoSplice();
  }
}

MoClip* EditingSwapShotBuild(MoClip* destination, long destinationFrame, int destinationSyntax, MoClip* source,
                             long sourceFrame, int sourceSyntax) {
  if (!destination || !source) return nullptr;
  MoClip* sourceShot = source;
  long sourceOffset = sourceFrame;
  if (objIsA(source, MontageClass)) {
    long in = 0, out = 0;
    montageGetShotAt(source, sourceFrame, sourceSyntax, &sourceShot, &in, &out, &sourceOffset);
  }
  long destinationIn = 0, destinationOut = frameCount(destination) - 1, destinationOffset = destinationFrame;
  long shotIndex = 0;
  const bool montage = objIsA(destination, MontageClass);
  if (montage) {
    MoClip* shot = nullptr;
    shotIndex = montageGetShotAt(destination, destinationFrame, destinationSyntax, &shot, &destinationIn,
                                 &destinationOut, &destinationOffset);
  }
  if (!sourceShot) return nullptr;
  const long in = sourceOffset - destinationOffset + destinationIn;
  const long out = destinationOut - destinationOffset + sourceOffset;
  if (in < 0 || out >= frameCount(sourceShot)) return nullptr;
  MoClip* result = montage ? softDup(destination, 1) : montageView(destination, 0, frameCount(destination) - 1);
  if (!result) return nullptr;
  montageSetShotAt(result, shotIndex, softDup(sourceShot, 1), in, out);
  return result;
}

void EditingDoSwapShot() {
  refuseBusy(MatteClipPtr);
  busy();
  saveDesktop();
  MoClip* matte = softOf(MatteClipPtr);
  const int16_t reel = MatteReel, position = MatteClip;
  MoClip* result = EditingSwapShotBuild(matte, MatteFrame, SwapSyntax, softOf(FrontClipPtr), FrontFrame, SwapSyntax);
  if (!result) {
    normal();
    Error(514);
  }
  place(result, ComputeModes(GlobalComputeMode), reel, position);
  SoftClipRemoveFromDesktop(matte);
  normal();
}

void EditingSwapShot() {
  for (;;) {
    if (!ClipSelect(RoleFront, 8)) return;
    if (!ClipSelect(RoleMatte, 11)) return;
    EditingDoSwapShot();
  }
}

// ---- Dissolves -----------------------------------------------------------------------

void EditingDissolveSelect() {
  const EditingNeighbourHooks& e = EditingNeighbours;
  if (e.DissolveEditCurve) *e.DissolveEditCurve = 0;
  DissolveSameFlag = 0;
  if (!ClipSelect(RoleFront, 8)) return;
  const int32_t type = value(e.CrossFadeType);
  if ((type == 0 || type == 1) && !ClipSelect(RoleBack, 9)) return;
  if (!ClipSelect(RoleDestination, 9)) return;
  DissolveDestinationClip = DestinationClip;
  ClipSetSave(&DissolveClipSet);
  EditingDissolve();
}

void EditingDissolveSame() {
  if (!DissolveClipSet.Valid) Error(331);
  DissolveSameFlag = 1;
  ClipSetFind(&DissolveClipSet);
  if (!ClipSelect(RoleDestination, 1)) return;
  EditingDissolve();
}

void EditingDissolveEdit() {
  if (EditingNeighbours.DissolveEditCurve) *EditingNeighbours.DissolveEditCurve = 1;
  if (!DissolveSameFlag) ClipSetSave(&DissolveClipSet);
  if (!ClipSelect(RoleDestination, 1)) return;
  EditingDissolve();
}

void EditingDissolveRequestEnd() {
  MoClip* const held[] = {DissolveParams.OutClip, DissolveParams.InClip};
  DissolveParams.OutClip = DissolveParams.InClip = nullptr;
  for (MoClip* clip : held)
    if (clip) softUnrefServer(clip);
}

MoClip* EditingDissolveRequestDone() {
  struct Ending {
    ~Ending() { EditingDissolveRequestEnd(); }
  } ending;
  return EditingDissolveCreate(&DissolveParams);
}

void EditingDissolve() {
  const EditingNeighbourHooks& e = EditingNeighbours;
  const int32_t type = value(e.CrossFadeType);
  const int32_t length = e.QuickDissolveRateNumeric ? e.QuickDissolveRateNumeric->Value : 10;
  const int32_t trail = e.CrossFadeTrail ? e.CrossFadeTrail->Value : 1;
  MoClip* front = softOf(FrontClipPtr);
  if (!front) return;
  MoClip* back = type <= 1 ? softOf(BackClipPtr) : nullptr;
  if (type <= 1 && !back) return;
  const EditingDissolvePlan p =
      EditingDissolvePlanFor(type, DissolveSyntax, FrontClipPtr->Frames, FrontFrame, back ? BackClipPtr->Frames : 0,
                             back ? BackFrame : 0, length, trail + length);
  // The request this one replaces lets go of its clips.
  EditingDissolveRequestEnd();
  MoClip* black =
      p.OutgoingIsBlack || p.IncomingIsBlack ? SoftVSrcVirtualCreate(FrameBlackSecond, trail + length) : nullptr;
  MoClip* outgoing = p.OutgoingIsBlack ? black : front;
  MoClip* incoming = p.IncomingIsBlack ? black : type == 2 ? front : back;
  DissolveParams = DissolveParamsStruct{outgoing,
                                        0,
                                        p.OutFrame,
                                        incoming,
                                        p.InFrame,
                                        p.InLast,
                                        p.Length,
                                        DissolveTypes(value(e.DissolveOperation)),
                                        RenderingModes(e.DissolveRenderMode ? e.DissolveRenderMode() : 0),
                                        0,
                                        DestinationReel,
                                        nullptr,
                                        0};
  // The request holds a reference on each of its clips until it ends.
  objRef(outgoing), objRef(incoming);
  if (black) softRender(black, COMPUTE_MISSING);
  if (value(e.DissolveEditCurve)) {
    if (e.DissolveSetInputs)
      e.DissolveSetInputs(softGetCoordinates(outgoing, nullptr, nullptr), 0, 0,
                          softGetCoordinates(incoming, nullptr, nullptr), p.InFrame, p.InFrame);
    if (e.DissolveClearQuick) e.DissolveClearQuick();
    // The module's viewer installs its key handlers: this menu gets back its own.
    const MenuKeyboardHandlers keys = MenuKeyboardHandlersNow();
    if (e.DissolveSetup) e.DissolveSetup(p.Length);
    PushMenuByName("DissolveEdit", keys);
    MenuDisplay();
    return;
  }
  busy();
  saveDesktop();
  EditingDissolveRequestDone();
  normal();
}

MoClip* EditingDissolveCreate(DissolveParamsStruct* r) {
  if (!r || !r->OutClip || !r->InClip) return nullptr;
  // The length may have been changed since the plan was checked (the curve editor's Done).
  checkDissolveRoom(frameCount(r->OutClip), r->OutFrame, r->InFrame, r->InLast, r->Length);
  if (DissolveMode == 1) {
    refuseBusy(r->OutClip);
    refuseBusy(r->InClip);
  }
  MoClip* result = montageDissolve(r->OutClip, r->OutFirst, r->OutFrame, r->InClip, r->InFrame, r->InLast, r->Length,
                                   r->Type, r->Mode, r->Curve);
  if (!result) return nullptr;
  place(result, ComputeModes(GlobalComputeMode), r->Reel, DissolveDestinationClip);
  if (DissolveMode == 1) {
    removeFromDesktop(r->OutClip);
    if (r->InClip != r->OutClip) removeFromDesktop(r->InClip);
  }
  softCenter(result, r->OutFrame - r->Length / 2);
  return result;
}

// ---- Copy, repeat and move -----------------------------------------------------------

namespace {

void copyAudio(MoClip* from, MoClip* to) {
  if (MoClip* audio = getSoftAudioClip(from))
    setSoftAudioClip(to, audio, getSoftAudioLabel(from), getSoftAudioSlip(from), getSoftAudioWindow(from));
}

// Reels the destination takes the front reel's name when it holds no clip.
void nameEmptyReel(int16_t destination, int16_t front) {
  if (Reel[destination].ClipCount == 0) std::memcpy(Reel[destination].Name, Reel[front].Name, ReelNameSize);
}

}  // namespace

// The picked position is read before a copy is made: a copy's record is made on the holding
// reel, and that moves the destination clip index there.
void EditingDoCopy() {
  MoClip* front = softOf(FrontClipPtr);
  if (!front) return;
  switch (CopyMode) {
    case 0:
      if (softOf(BackClipPtr)) copyAudio(front, softOf(BackClipPtr));
      break;
    case 1: {
      const ClipFrame entry = FrontClipPtr->Frame[FrontFrame];
      ClipStruct* rec = ReelAllocateClip(DestinationReel, 1, DestinationClip);
      rec->Frame[0] = entry;
      clipstore::incFrameRef(entry.No);
      ReelCenterClip(DestinationReel, DestinationClip, 0);
      break;
    }
    case 2: {
      const int16_t to = DestinationReel, after = DestinationClip;
      MoClip* copy = softDup(front, 1);
      placeCopy(copy, to, after);
      softCenter(copy, 0);
      break;
    }
    default: {
      const int16_t from = FrontReel, to = DestinationReel;
      short after = DestinationClip;
      nameEmptyReel(to, from);
      // The reel's clips are taken before any copy lands: a copy onto the same reel goes in
      // among them. Each copy goes after the one before it.
      std::vector<MoClip*> clips;
      for (int16_t c = 0; c < Reel[from].ClipCount; ++c)
        if (MoClip* clip = softOf(Clip[from][c])) clips.push_back(clip);
      MoClip* last = nullptr;
      for (MoClip* clip : clips) {
        last = softDup(clip, 1);
        placeCopy(last, to, after);
        short reel = to;
        softGetCoordinates(last, &reel, &after);
      }
      if (last) softCenter(last, 0);
      break;
    }
  }
}

void EditingCopy() {
  for (;;) {
    if (!ClipSelect(RoleFront, 8)) return;
    if (!softOf(FrontClipPtr)) continue;
    if (CopyMode != 0) {
      if (!ClipSelect(RoleDestination, 5)) return;
    } else {
      if (!ClipSelect(RoleBack, 7)) return;
      if (BackClipPtr == FrontClipPtr) {
        ClipSelect(0, 2);
        normal();
        return;
      }
    }
    EditingDoCopy();
  }
}

void EditingDoRepeat() {
  ClipStruct* front = FrontClipPtr;
  if (!front || front->Frames <= 0) return;
  const int32_t n = RepeatNumeric.Value < 1 ? 1 : RepeatNumeric.Value > 1000 ? 1000 : RepeatNumeric.Value;
  const int32_t count = front->Frames;
  const int32_t frame = FrontFrame < 0 ? 0 : FrontFrame >= count ? count - 1 : FrontFrame;
  const int32_t total = EditingRepeatLength(RepeatMode, count, n);
  ClipStruct* rec = ReelAllocateClip(DestinationReel, total, DestinationClip);
  for (int32_t k = 0; k < total; ++k) {
    rec->Frame[k] = front->Frame[EditingRepeatSource(RepeatMode, k, count, n, frame)];
    clipstore::incFrameRef(rec->Frame[k].No);
  }
  if (front->SoftClip && rec->SoftClip) {
    char timecode[32] = "";
    FrameCodeModes mode = FCM_DEFAULT;
    softGetTimecode(front->SoftClip, 1, 0, timecode, &mode);
    softSetTimecode(rec->SoftClip, 0, timecode, mode);
  }
  ReelCenterClip(DestinationReel, DestinationClip, 0);
}

void EditingRepeat() {
  for (;;) {
    if (!ClipSelect(RoleFront | RoleDestination, 6)) return;
    EditingDoRepeat();
  }
}

void EditingRemoveFrame(MoClip* clip, int16_t reel, int16_t position, int32_t frame) {
  const long last = frameCount(clip) - 1;
  if (frame > 0 && frame < last) {
    if (MoClip* result = montageSplice(clip, 0, frame - 1, clip, frame + 1, last))
      place(result, COMPUTE_LAYOUT, reel, position);
    return;
  }
  MoClip* head = nullptr;
  MoClip* tail = nullptr;
  softCut(clip, &head, &tail, frame == 0 ? 1 : frame);
  MoClip* kept = frame == 0 ? tail : head;
  MoClip* dropped = frame == 0 ? head : tail;
  if (dropped) softUnrefServer(dropped);
  if (kept) {
    // A reel that refuses the piece (full) keeps the clip; the piece is released either way.
    try {
      place(kept, COMPUTE_LAYOUT, reel, position);
    } catch (...) {
      objUnref(kept);
      throw;
    }
    objUnref(kept);
  }
}

namespace {

// A Front clip of fewer than 2 frames moves whole.
int32_t moveMode() { return MoveMode == 1 && FrontClipPtr && FrontClipPtr->Frames < 2 ? 2 : MoveMode; }

void moveClip() {
  MoClip* front = softOf(FrontClipPtr);
  if (!front) return;
  const int16_t fromReel = FrontReel, fromClip = FrontClip;
  softMove(front, DestinationReel, DestinationClip);
  ReelCenterClip(fromReel, fromClip, 0);
  ReelCenterClip(DestinationReel, DestinationClip, 0);
}

}  // namespace

void EditingMoveClip() {
  if (!ClipSelect(RoleDestination, 5)) return;
  moveClip();
}

void EditingDoMove() {
  MoClip* front = softOf(FrontClipPtr);
  if (!front) return;
  switch (moveMode()) {
    case 0: {
      MoClip* back = softOf(BackClipPtr);
      // Onto the clip itself the track would be cleared with nothing left to give back.
      if (back && back != front && getSoftAudioClip(front)) {
        setSoftAudioClip(back, nullptr, nullptr, 0, 0);
        copyAudio(front, back);
        setSoftAudioClip(front, nullptr, nullptr, 0, 0);
      }
      break;
    }
    case 1: {
      refuseBusy(FrontClipPtr);
      // The picked position is read before the extract, whose record on the holding reel
      // moves the destination clip index there.
      const int16_t reel = FrontReel, position = FrontClip, to = DestinationReel, after = DestinationClip;
      const int32_t frame = FrontFrame;
      MoClip* one = softExtract(front, frame, frame);
      if (one) {
        place(one, COMPUTE_LAYOUT, to, after);
        softCenter(one, 0);
      }
      short r = reel, p = position;
      softGetCoordinates(front, &r, &p);
      // A removal the front reel refuses (full) takes the placed frame back off the
      // destination: the desktop is its only holder, so both reels stay as they were.
      try {
        EditingRemoveFrame(front, r, p, frame);
      } catch (...) {
        if (one) SoftClipRemoveFromDesktop(one);
        throw;
      }
      SoftClipRemoveFromDesktop(front);
      break;
    }
    case 2: moveClip(); break;
    default: {
      const int16_t from = FrontReel, to = DestinationReel;
      // The holding and soft-edit reels' clips hold no desktop reference of their own (an Alt
      // pick can put the Front role there): only desktop reels move.
      if (from >= ReelDesktopCount || to >= ReelDesktopCount) Error(27, "CAN'T MOVE THIS REEL");
      if (from == to) break;
      nameEmptyReel(to, from);
      // Each clip goes after the one moved before it.
      int16_t position = DestinationClip;
      for (int16_t n = Reel[from].ClipCount; n > 0 && Reel[from].ClipCount > 0; --n) {
        if (MoClip* clip = softOf(Clip[from][0])) softMove(clip, to, position);
        else ClipDoMove(from, 0, to, position);
        position = DestinationClip;
      }
      ReelCenterClip(to, position, 0);
      break;
    }
  }
}

void EditingMove() {
  for (;;) {
    if (!ClipSelect(RoleFront, 8)) return;
    if (!softOf(FrontClipPtr)) continue;
    switch (moveMode()) {
      case 0:
        if (!ClipSelect(RoleBack, 7)) return;
        // The Front clip's own track would be cleared before it is given back: refused as
        // Copy refuses it.
        if (BackClipPtr == FrontClipPtr) {
          ClipSelect(0, 2);
          normal();
          return;
        }
        break;
      case 2: EditingMoveClip(); continue;
      default:
        if (!ClipSelect(RoleDestination, 5)) return;
        break;
    }
    EditingDoMove();
  }
}

// ---- Delete, commit and force render -------------------------------------------------

void EditingDoDelete() {
  ClipStruct* rec = FrontClipPtr;
  if (!rec) return;
  if (rec->Lock != 0) Error(30);
  const int16_t reel = FrontReel, position = FrontClip;
  MoClip* clip = rec->SoftClip;
  switch (DeleteMode) {
    case 0:
      if (clip) setSoftAudioClip(clip, nullptr, nullptr, 0, 0);
      ReelDisplayDirty(reel);
      break;
    case 1:
      if (ReelClipIsBusy(rec)) Error(33);
      if (rec->Frames < 2 || !clip) {
        ClipDelete(reel, position);
        ReelCenterClip(reel, position, 0);
      } else {
        EditingRemoveFrame(clip, reel, position, FrontFrame);
        SoftClipRemoveFromDesktop(clip);
      }
      break;
    case 2:
      ClipDelete(reel, position);
      ReelCenterClip(reel, position, 0);
      break;
    case 3: EditingInteraction.EraseFrontReel(); break;
    default: break;
  }
}

void EditingDelete() {
  for (;;) {
    if (!ClipSelect(RoleFront, 6)) return;
    EditingDoDelete();
  }
}

void EditingDeleteModeChanged() {
  if (DeleteMode != 4) {
    DeleteModePrevious = DeleteMode;
    return;
  }
  EditingInteraction.EraseAllReels();
  DeleteMode = DeleteModePrevious;
  MenuUpdate(&DeleteMode, 1);
}

namespace {

constexpr int ErrorInterrupted = 5;

// While a commit renders, the pen's interrupt is read through `noteInterrupt`, which remembers
// a press. A render the pen stopped leaves its clip dirty with the frames not done black, for
// a later render to complete: committing it would keep those black frames for good.
int32_t (*penInterrupt)() = nullptr;
bool interruptSeen = false;

int32_t noteInterrupt() {
  const int32_t pressed = penInterrupt();
  if (pressed) interruptSeen = true;
  return pressed;
}

struct WatchInterrupt {
  int32_t (*kept)() = ModelNeighbours.PointerGetUserInterrupt;
  WatchInterrupt() {
    interruptSeen = false;
    if (!kept) return;
    kept();  // a press made before the commit does not stop it
    penInterrupt = kept;
    ModelNeighbours.PointerGetUserInterrupt = noteInterrupt;
  }
  ~WatchInterrupt() {
    ModelNeighbours.PointerGetUserInterrupt = kept;
    penInterrupt = nullptr;
  }
  WatchInterrupt(const WatchInterrupt&) = delete;
  WatchInterrupt& operator=(const WatchInterrupt&) = delete;
};

// Renders the clip and commits it in place; false, with the clip left as it is, when the pen
// interrupted the render. Runs under a WatchInterrupt.
bool commit(int16_t reel, int16_t position) {
  MoClip* clip = softOf(Clip[reel][position]);
  if (!clip) return true;
  softRender(clip, COMPUTE_MISSING);
  if (interruptSeen) return false;
  SoftClipCommit(clip, reel, position);
  return true;
}

void renderOf(ClipStruct* rec) {
  if (MoClip* clip = softOf(rec)) softRender(clip, COMPUTE_MISSING);
}

// A transition at `frame` recomputed, or else a timewarp shot there rendered; the last of each
// done is remembered so that a range does each once.
void renderAt(MoClip* montage, long frame, const MoTransition** lastTrx, MoClip** lastShot) {
  const MoTransition* trx = nullptr;
  if (montageGetTrxAt(montage, frame, TRX_INSIDE, &trx, nullptr) != -1 && trx) {
    if (trx != *lastTrx) trxRecompute(const_cast<MoTransition*>(trx), COMPUTE_MISSING);
    *lastTrx = trx;
    return;
  }
  MoClip* shot = nullptr;
  montageGetShotAt(montage, frame, 1, &shot, nullptr, nullptr, nullptr);
  if (shot && objIsA(shot, TimewarpClass) && shot != *lastShot) softRender(shot, COMPUTE_MISSING);
  if (shot) *lastShot = shot;
}

}  // namespace

// A committed clip may be replaced: every clip a commit would touch is checked first. An
// interrupted render stops the commit at its clip (those before it stay committed) with
// error 5.
void EditingDoCommit() {
  const int16_t reel = FrontReel;
  bool done = true;
  switch (CommitMode) {
    case 0: {
      refuseBusy(FrontClipPtr);
      WatchInterrupt watch;
      done = commit(reel, FrontClip);
      ReelUpdate(reel);
      break;
    }
    case 1: {
      refuseBusyReel(reel);
      WatchInterrupt watch;
      for (int16_t c = 0; done && c < Reel[reel].ClipCount; ++c) done = commit(reel, c);
      ReelUpdate(reel);
      break;
    }
    default: {
      for (int16_t r = 0; r < ReelDesktopCount; ++r) refuseBusyReel(r);
      if (!EditingInteraction.Confirm()) break;
      WatchInterrupt watch;
      for (int16_t r = 0; done && r < ReelDesktopCount; ++r)
        for (int16_t c = 0; done && c < Reel[r].ClipCount; ++c) done = commit(r, c);
      ReelReDraw = 1;
      break;
    }
  }
  if (!done) Error(ErrorInterrupted);
}

// A clip pick returns with its press still held; a render the pick starts lets it go first,
// since with a mouse a held button is a stop.
void EditingCommit() {
  for (;;) {
    if (!ClipSelect(RoleFront, 6)) return;
    PointerWaitOff();
    EditingDoCommit();
  }
}

void EditingForceRender() {
  // The mark holds while Force Render loops and goes however it ends: a cancelled pick, or an
  // error (a full store, an abort) unwinding out of a pick or a render.
  struct Mark {
    Mark() { ForceRenderEnabled = 1; }
    ~Mark() { ForceRenderEnabled = 0; }
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;
  } mark;
  for (;;) {
    if (!ClipSelect(RoleFront, 13)) return;
    PointerWaitOff();
    ClipStruct* rec = FrontClipPtr;
    const int16_t reel = FrontReel;
    const int32_t frame = FrontFrame;
    ClipSelect(0, 10);
    MoClip* clip = softOf(rec);
    switch (ForceRenderMode) {
      case 0:
        renderOf(rec);
        ReelUpdate(reel);
        break;
      case 1:
        for (int16_t c = 0; c < Reel[reel].ClipCount; ++c) renderOf(Clip[reel][c]);
        ReelUpdate(reel);
        break;
      case 2:
        if (!EditingInteraction.Confirm()) break;
        for (int16_t r = 0; r < ReelDesktopCount; ++r)
          for (int16_t c = 0; c < Reel[r].ClipCount; ++c) renderOf(Clip[r][c]);
        ReelReDraw = 1;
        break;
      case 3:
        if (clip && objIsA(clip, MontageClass)) {
          const MoTransition* lastTrx = nullptr;
          MoClip* lastShot = nullptr;
          renderAt(clip, frame, &lastTrx, &lastShot);
          softRender(clip, COMPUTE_LAYOUT);
        } else {
          renderOf(rec);
        }
        ReelUpdate(reel);
        break;
      default: {
        if (!ClipSelect(RoleBack, 10)) return;
        int32_t other = BackFrame;
        if (BackClipPtr != rec) {
          EditingInteraction.Bell();
          MessageDisplay(712);
          other = frame;
        }
        if (clip && objIsA(clip, MontageClass)) {
          const MoTransition* lastTrx = nullptr;
          MoClip* lastShot = nullptr;
          for (long f = frame < other ? frame : other, end = frame < other ? other : frame; f <= end; ++f)
            renderAt(clip, f, &lastTrx, &lastShot);
          softRender(clip, COMPUTE_LAYOUT);
        } else {
          renderOf(rec);
        }
        ReelUpdate(reel);
        break;
      }
    }
  }
}
