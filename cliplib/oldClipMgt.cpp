/*
 * Loads clips from an archive tape onto the desktop. A load of the whole archive or of its
 * contents first captures a header copy, decodes it and validates it; the header then gives the
 * frame offsets, relative to the archiving timecode, at which further captures start. Captures go
 * to the clip named by DestinationReel and DestinationClip, which the steps share along with
 * ocmArchivesHeader. ocmError does not return: it unwinds out of the running action. Loading a
 * single clip uses the header already in memory, so the contents must have been loaded before.
 */
#include "cliplib/oldClipMgt.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cliplib/clipLibMgt.h"
#include "cliplib/videoTapeCoding.h"
#include "desktop/desktop.h"
#include "model/timecode.h"
#include "platform/bytes/bigendian.h"
#include "base/error.h"
#include "base/message.h"
#include "base/neighbours.h"
#include "shell/cursor.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int ErrorNumber = 710;
constexpr int MessageNumber = 762;

// The decoding state this menu keeps for itself, and the frames of the clip it reads.
std::unique_ptr<VideoTapeCoding> ocmCoding;
VideoTapeClipFrames ocmFrames;

char ocmBuffer[1024];

void ocmFormat(const char* format, va_list ap) {
  // Text past 1023 characters is cut. The result stays in ocmBuffer, from which ocmMessage and
  // ocmError hand it on, so it holds until the next call.
  std::vsnprintf(ocmBuffer, sizeof ocmBuffer, format, ap);
  std::printf("CLIP MANAGEMENT: %s\n", ocmBuffer);
  std::fflush(stdout);
}

// The archiving timecode T.
void archivingTimecode(int32_t tc[4]) {
  tc[0] = OCMArchivingTimecodeHNumeric.Value;
  tc[1] = OCMArchivingTimecodeMNumeric.Value;
  tc[2] = OCMArchivingTimecodeSNumeric.Value;
  tc[3] = OCMArchivingTimecodeFNumeric.Value;
}

// a + n frames in the deck's timecode arithmetic.
void timecodePlus(const int32_t a[4], int32_t n, int32_t out[4]) {
  if (OldClipMgtNeighbours.VtrTimeCodeAdd) {
    OldClipMgtNeighbours.VtrTimeCodeAdd(&out[0], &out[1], &out[2], &out[3], a[0], a[1], a[2], a[3], 0, 0, 0, n);
    return;
  }
  // Without the deck's function, n is added to the frames field with no carry: 1:00:00:00 plus 90
  // gives 1:00:00:90.
  for (int i = 0; i < 4; ++i) out[i] = a[i];
  out[3] += n;
}

void setRecordValues(const int32_t in[4], const int32_t out[4], const int32_t duration[4], int32_t redraw) {
  if (OldClipMgtNeighbours.VtrSetRecordValues) OldClipMgtNeighbours.VtrSetRecordValues(in, out, duration, redraw);
}

// Captures n frames at tc into a new clip at the destination; gives the capture status.
int32_t capture(const int32_t tc[4], int32_t n) {
  ocmSetRecordRange(tc[0], tc[1], tc[2], tc[3], n);
  // With no capture function the status is 2, which the callers report as an abort by the VTR.
  // With no status to read it is 0, a success. Status 1 is an abort by the user and 3 means
  // dropped frames.
  if (!OldClipMgtNeighbours.VtrCapture) return 2;
  OldClipMgtNeighbours.VtrCapture(tc[0], tc[1], tc[2], tc[3], n, 1);
  return OldClipMgtNeighbours.VtrCaptureStatus ? *OldClipMgtNeighbours.VtrCaptureStatus : 0;
}

// The desktop clip at the destination, as the capture left it.
ClipRecord* destinationClip() {
  if (DestinationReel < 0 || DestinationReel >= ReelCount) return nullptr;
  return ReelClipAt(DestinationReel, DestinationClip);
}

void deleteDestination() {
  if (destinationClip()) ClipDelete(DestinationReel, DestinationClip);
}

// Entry i of the header, checked against the clip count.
ArchivesClipEntry checkedEntry(int32_t i) {
  // The count is a signed number taken from the header, so it is bounded before the index is
  // compared with it. With a count of 12, indices 0 to 11 pass.
  const int32_t n = ocmArchivesHeader.clips();
  if (n < 0 || n > ArchivesMaxClips || i < 0 || i >= n) ocmError("INVALID ARCHIVES CONTENTS CLIP.");
  return ocmArchivesHeader.entry(i);
}

void nameClip(ClipRecord* clip, const ArchivesClipEntry& e) {
  if (!clip) return;
  // The name is cut to what the record holds, and is in place before SetAbbreviatedClipName is
  // called on the clip.
  std::snprintf(clip->Name, sizeof clip->Name, "%.63s", e.name);
  SetAbbreviatedClipName(clip);
  SetTimeCode(clip, e.hours, e.minutes, e.seconds, e.framesTc, GetDefaultFCM());
}

// A header refused is forgotten, so that no later action uses its entries.
[[noreturn]] void refuse(const char* text) {
  // Zeroed bytes give a clip count of 0, so checkedEntry then refuses every index.
  std::fill(ocmArchivesHeader.bytes.begin(), ocmArchivesHeader.bytes.end(), uint8_t(0));
  ocmError("%s", text);
}

void restoreAndValidate() {
  ocmRestoreHeader();
  ocmValidateArchives();
}

}  // namespace

// The deck is reached through these hooks. Each use below tests for null first, so an unset hook
// makes a cue do nothing.
OldClipMgtNeighbourHooks OldClipMgtNeighbours;

// The menu's own confirm and select calls are the defaults. The actions go through
// OldClipMgtInteraction, so replacing a member there changes what they ask.
OldClipMgtHooks::OldClipMgtHooks()
    : Confirm([] { return MenuCheckConfirm(nullptr); }),
      Select([](int16_t mask, int16_t flags) { return ClipSelect(mask, flags) ? int32_t(1) : int32_t(0); }) {}
OldClipMgtHooks OldClipMgtInteraction;

NumericRecord OCMArchivingTimecodeHNumeric = {{1}, {0}, {23}, 1.0f};
NumericRecord OCMArchivingTimecodeMNumeric = {{0}, {0}, {59}, 1.0f};
NumericRecord OCMArchivingTimecodeSNumeric = {{0}, {0}, {59}, 1.0f};
NumericRecord OCMArchivingTimecodeFNumeric = {{0}, {0}, {0}, 1.0f};
ArchivesHeader ocmArchivesHeader;
ClipRecord* ocmArchivesContentsClip = nullptr;

void ocmClipGoing(const ClipRecord* record) {
  // This has to be told of a clip before its record goes away: ocmLoadClipSelect reads the frame
  // count through this pointer.
  if (record && record == ocmArchivesContentsClip) ocmArchivesContentsClip = nullptr;
}

MenuFunctionRecord oldClipMgtMenuFunctions[] = {
    {"OCMArchivingTimecodeH", MENU_INT, 0x226, &OCMArchivingTimecodeHNumeric, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"OCMArchivingTimecodeM", MENU_INT, 0x226, &OCMArchivingTimecodeMNumeric, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"OCMArchivingTimecodeS", MENU_INT, 0x226, &OCMArchivingTimecodeSNumeric, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"OCMArchivingTimecodeF", MENU_INT, 0x226, &OCMArchivingTimecodeFNumeric, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"OCMLoadArchivesConfirm", MENU_BUTTON, 0x21a, nullptr, ocmLoadArchivesConfirm, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"OCMLoadContentsSelect", MENU_BUTTON, 0x29a, nullptr, ocmLoadContentsSelect, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"OCMLoadContents", MENU_BUTTON, 0x21a, nullptr, ocmLoadContents, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OCMCueToContents", MENU_BUTTON, 0x21a, nullptr, ocmCueToContents, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OCMLoadClipSelect", MENU_BUTTON, 0x29a, nullptr, ocmLoadClipSelect, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"OCMLoadClip", MENU_BUTTON, 0x21a, nullptr, ocmLoadClip, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"OCMCueToClip", MENU_BUTTON, 0x21a, nullptr, ocmCueToClip, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};

// ---- The header -----------------------------------------------------------------------

int32_t ArchivesHeader::version() const { return int32_t(be::get32(bytes.data())); }
// The header's numbers are big-endian 32-bit words at fixed byte offsets. They are read as signed,
// so a word with its top bit set comes out negative, which is why the checks also test for values
// below zero.
void ArchivesHeader::setVersion(int32_t v) { be::put32(bytes.data(), uint32_t(v)); }
int32_t ArchivesHeader::width() const { return int32_t(be::get32(bytes.data() + 12)); }
int32_t ArchivesHeader::height() const { return int32_t(be::get32(bytes.data() + 16)); }
int32_t ArchivesHeader::depth() const { return int32_t(be::get32(bytes.data() + 20)); }
int32_t ArchivesHeader::clips() const { return int32_t(be::get32(bytes.data() + 24)); }

ArchivesClipEntry ArchivesHeader::entry(int32_t i) const {
  ArchivesClipEntry e{};
  // The bound is the table's capacity, not the clip count, which checkedEntry tests. Outside it
  // the entry is all zeros.
  if (i < 0 || i >= ArchivesMaxClips) return e;
  const uint8_t* p = bytes.data() + ArchivesEntriesOffset + size_t(i) * ArchivesClipEntrySize;
  e.offset = int32_t(be::get32(p));
  e.frames = int32_t(be::get32(p + 4));
  // 63 bytes are copied and the 64th is set to zero, so a name that fills its field on the tape is
  // still terminated. The timecode bytes start at 72.
  std::memcpy(e.name, p + 8, 63);
  e.name[63] = '\0';
  e.hours = p[72];
  e.minutes = p[73];
  e.seconds = p[74];
  e.framesTc = p[75];
  return e;
}

// ---- Messages -------------------------------------------------------------------------

void ocmMessage(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  ocmFormat(format, ap);
  va_end(ap);
  MessageDisplay(MessageNumber, ocmBuffer);
}

void ocmError(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  ocmFormat(format, ap);
  // The argument list is closed before Error, which leaves by unwinding.
  va_end(ap);
  Error(ErrorNumber, ocmBuffer);
}

void ocmDebug(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  ocmFormat(format, ap);
  va_end(ap);
}

// ---- Captures -------------------------------------------------------------------------

void ocmSetRecordRange(int32_t h, int32_t m, int32_t s, int32_t f, int32_t n) {
  const int32_t in[4] = {h, m, s, f}, zero[4] = {0, 0, 0, 0};
  int32_t out[4], duration[4];
  // The out point is the frame after the last one: 10 frames from 1:00:00:00 end at 1:00:00:10.
  // The duration is the same n added to a zero timecode, 0:00:00:10.
  timecodePlus(in, n, out);
  timecodePlus(zero, n, duration);
  setRecordValues(in, out, duration, 1);
}

void ocmCaptureHeaderCopy(int32_t k) {
  ocmMessage("Capturing archives header copy %d.", k + 1);
  int32_t t[4], tc[4];
  archivingTimecode(t);
  // Copy k starts k spacings after the archiving timecode, so copy 0 lies exactly on it.
  timecodePlus(t, ArchivesCopySpacing * k, tc);
  int32_t status = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The capture leaves its clip's position here, so it is reset before every try.
    DestinationClip = -1;
    status = capture(tc, ArchivesCopyFrames);
    // A success or an abort by the user ends the tries; a VTR abort or dropped frames is tried
    // again, three times in all.
    if (status == 0 || status == 1) break;
  }
  if (status == 1) ocmError("ARCHIVES HEADER CAPTURE ABORTED BY USER.");
  if (status == 2) ocmError("ARCHIVES HEADER CAPTURE ABORTED BY VTR.");
  if (status == 3) ocmError("ARCHIVES HEADER CAPTURE DROPPED FRAMES.");
}

void ocmCaptureContents() {
  ocmMessage("Capturing archives contents.");
  int32_t t[4], tc[4];
  archivingTimecode(t);
  timecodePlus(t, ArchivesContentsOffset, tc);
  // The contents clip has one frame per archived clip, in header order: with 12 clips, 12 frames
  // are captured and frame 3 stands for entry 3. The header must therefore be restored first.
  const int32_t status = capture(tc, ocmArchivesHeader.clips());
  if (status == 1) ocmError("ARCHIVES CONTENTS CAPTURE ABORTED BY USER.");
  if (status == 2) ocmError("ARCHIVES CONTENTS CAPTURE ABORTED BY VTR.");
  if (status == 3) ocmError("ARCHIVES CONTENTS CAPTURE DROPPED FRAMES.");
}

void ocmCaptureClip(int32_t i) {
  const ArchivesClipEntry e = checkedEntry(i);
  ocmMessage("Capturing archives clip \"%s\".", e.name);
  int32_t t[4], tc[4];
  archivingTimecode(t);
  // The entry's offset counts frames from the archiving timecode: offset 300 with 50 frames
  // captures 50 frames starting at T + 300.
  timecodePlus(t, e.offset, tc);
  const int32_t status = capture(tc, e.frames);
  if (status == 1) ocmError("ARCHIVES CLIP CAPTURE ABORTED BY USER.");
  if (status == 2) ocmError("ARCHIVES CLIP CAPTURE ABORTED BY VTR.");
  if (status == 3) ocmError("ARCHIVES CLIP CAPTURE DROPPED FRAMES.");
}

// ---- Decoding -------------------------------------------------------------------------

void ocmInitCoding() {
  // Any earlier decoding state is replaced. The new one reads through ocmFrames, whose clip is set
  // separately for each decoding.
  ocmCoding = std::make_unique<VideoTapeCoding>();
  ocmCoding->setFrames(&ocmFrames);
}

void ocmUnInit() {
  ocmCoding.reset();
  ocmFrames.setClip(nullptr);
  // With the contents clip forgotten, ocmLoadClipSelect refuses to go on until ocmLoadContents has
  // run again.
  ocmArchivesContentsClip = nullptr;
  ocmArchivesHeader.setVersion(0);
}

// The decoding calls from here on need ocmInitCoding to have run; ocmRestoreHeader sees to it when
// nobody has.
int32_t ocmAlignFrames() { return ocmCoding->findAlignment(ArchivesAlignBytes, ArchivesAlignFrames); }

int32_t ocmDecodeBuffer(uint8_t* buffer, int32_t n) {
  // The last group's checksum is left to the caller (ocmDecodeChecksum).
  switch (ocmCoding->decodeBytes(buffer, n, false)) {
    case VideoTapeDecode::Done:
      return 1;
    case VideoTapeDecode::Overflow:
      // The call does not return, so this case never reaches the default.
      ocmError("INTERNAL ERROR: SCANLINE OVERFLOW.");
    default:
      return 0;
  }
}

int32_t ocmDecodeChecksum() { return ocmCoding->decodeChecksum(); }

int32_t ocmDecodeHeader() {
  ocmMessage("Validating archives header.");
  ocmFrames.setClip(destinationClip());
  // The decoding state outlives one attempt, so the origin is reset before aligning on the new
  // clip. Alignment, bytes and checksum must follow in this order, each going on from where the
  // last one stopped. A failure gives 0, so that the caller can try again.
  ocmCoding->resetOrigin();
  if (!ocmAlignFrames()) {
    ocmDebug("Cannot align archives header frames.");
    return 0;
  }
  // Decoded aside: a copy that fails part-way leaves none of its bytes in the header.
  ArchivesHeader decoded;
  if (!ocmDecodeBuffer(decoded.bytes.data(), ArchivesHeaderSize)) {
    ocmDebug("Cannot decode archives header.");
    return 0;
  }
  if (!ocmDecodeChecksum()) {
    ocmDebug("Invalid archives header checksum.");
    return 0;
  }
  ocmArchivesHeader.bytes.swap(decoded.bytes);
  return 1;
}

void ocmRestoreHeader() {
  if (!ocmCoding) ocmInitCoding();
  // Cleared before the first capture, so a restore that unwinds does not leave the version of an
  // earlier header in place.
  ocmArchivesHeader.setVersion(0);
  // Copy 0 gets three attempts before copy 1 is tried. That makes at most 9 decodings, and at most
  // 27 deck captures, as ocmCaptureHeaderCopy itself tries up to three times.
  for (int32_t copy = 0; copy < 3; ++copy)
    for (int32_t attempt = 0; attempt < 3; ++attempt) {
      // This stands outside the try: a capture that fails for good ends the whole restore. A
      // header that does not decode leads to the next attempt or copy.
      ocmCaptureHeaderCopy(copy);
      int32_t good = 0;
      try {
        good = ocmDecodeHeader();
      } catch (const ErrorUnwind&) {
        // A scanline overflow raises out of the decoding, so the captured clip is removed here
        // before the error goes on. The frames let go of the clip before it is deleted, here and
        // on the normal path.
        ocmFrames.setClip(nullptr);
        deleteDestination();
        throw;
      }
      ocmFrames.setClip(nullptr);
      deleteDestination();
      if (good) return;
    }
  refuse("CANNOT RESTORE ARCHIVES HEADER.");
}

void ocmValidateArchives() {
  ocmMessage("Validating archives.");
  // For the version and the frame sizes, the two values that differ are printed first, as the
  // refusal itself carries fixed text and then clears the header.
  const ArchivesHeader& h = ocmArchivesHeader;
  if (h.version() != ArchivesFormatVersion) {
    ocmDebug("Tape format version %d != Software format version %d", h.version(), ArchivesFormatVersion);
    refuse("INCOMPATIBLE ARCHIVES FORMAT VERSION.");
  }
  if (h.width() != FrameWidth) {
    ocmDebug("Tape frame width %d != Zevezazave frame width %d", h.width(), int32_t(FrameWidth));
    refuse("INCOMPATIBLE FRAME WIDTH.");
  }
  if (h.height() != FrameHeight) {
    ocmDebug("Tape frame height %d != Zevezazave frame height %d", h.height(), int32_t(FrameHeight));
    refuse("INCOMPATIBLE FRAME HEIGHT.");
  }
  if (h.depth() != FrameDepth) {
    ocmDebug("Tape frame depth %d != Zevezazave frame depth %d", h.depth(), int32_t(FrameDepth));
    refuse("INCOMPATIBLE FRAME DEPTH.");
  }
  // The count must lie inside the header, and every clip within a day of timecode from the
  // archiving timecode, before anything uses them.
  const int32_t n = h.clips();
  // The count is tested first, so the loop never runs past the table. It stops at the first bad
  // entry; an archive with no clips passes.
  bool sound = n >= 0 && n <= ArchivesMaxClips;
  for (int32_t i = 0; sound && i < n; ++i) {
    const ArchivesClipEntry e = h.entry(i);
    // The sum is made in 64 bits: an offset and a length of 2,000,000,000 each would overflow 32
    // bits and could slip under the limit.
    sound = e.offset >= 0 && e.frames >= 0 && int64_t(e.offset) + e.frames <= ArchivesTapeFrames;
  }
  if (!sound) refuse("INVALID ARCHIVES HEADER.");
}

// ---- Actions --------------------------------------------------------------------------

void ocmLoadArchivesConfirm() {
  if (NeighbourVideoFieldDominance() == 1) ocmError("INVALID FIELD DOMINANCE.");
  ocmMessage("Confirm Load Archives?");
  if (!OldClipMgtInteraction.Confirm || !OldClipMgtInteraction.Confirm()) return;
  CursorChange(0);
  ocmInitCoding();
  DestinationReel = 0;
  ReelReDraw = 1;
  restoreAndValidate();
  const int32_t n = ocmArchivesHeader.clips();
  // One clip at a time: it is named, saved to the library under that name, then deleted from the
  // desktop before the next capture. An error part-way ends the load, and the clips saved so far
  // stay in the library.
  for (int32_t i = 0; i < n; ++i) {
    ocmCaptureClip(i);
    ClipRecord* clip = destinationClip();
    nameClip(clip, ocmArchivesHeader.entry(i));
    if (clip) clipMgtSaveClipToLibrary(clip->SoftClip);
    deleteDestination();
  }
  CursorChange(1);
}

void ocmLoadContentsSelect() {
  if (!OldClipMgtInteraction.Select || !OldClipMgtInteraction.Select(32, 2)) ErrorAbort();
  if (OldClipMgtNeighbours.VtrStart) OldClipMgtNeighbours.VtrStart();
  int32_t t[4], in[4];
  archivingTimecode(t);
  timecodePlus(t, ArchivesContentsOffset, in);
  const int32_t zero[4] = {0, 0, 0, 0};
  // The clip count is read from the tape later, in ocmLoadContents, so the out point and duration
  // are given as zeros here.
  setRecordValues(in, zero, zero, 0);
  CursorChange(1);
}

void ocmLoadContents() {
  // Restoring the header sets DestinationClip to -1 and captures clips of its own, so the chosen
  // position is kept here and put back before the contents are captured.
  const int16_t destination = DestinationClip;
  CursorChange(0);
  ocmInitCoding();
  ReelReDraw = 1;
  restoreAndValidate();
  DestinationClip = destination;
  ocmCaptureContents();
  // Remembered so that ocmLoadClipSelect can tell whether the user picked a frame of this very
  // clip.
  ocmArchivesContentsClip = destinationClip();
  ReelCenterClip(DestinationReel, DestinationClip, 0);
  CursorChange(1);
}

void ocmCueToContents() {
  int32_t t[4], in[4];
  archivingTimecode(t);
  timecodePlus(t, ArchivesContentsOffset, in);
  // VtrRecIn takes no argument, so the in point has to be set before it is called.
  setRecordValues(in, nullptr, nullptr, 1);
  if (OldClipMgtNeighbours.VtrRecIn) OldClipMgtNeighbours.VtrRecIn();
}

void ocmLoadClipSelect() {
  if (!ocmArchivesContentsClip) ocmError("NO AVAILABLE ARCHIVES CONTENTS CLIP.");
  if (!OldClipMgtInteraction.Select || !OldClipMgtInteraction.Select(1, 1)) ErrorAbort();
  // The picked frame's number becomes the entry index, which holds only for this clip at its full
  // length. A clip that has gained or lost frames since loading is refused.
  if (FrontClipPtr != ocmArchivesContentsClip || ocmArchivesContentsClip->Frames != ocmArchivesHeader.clips())
    ocmError("INVALID ARCHIVES CONTENTS CLIP.");
  if (!OldClipMgtInteraction.Select(32, 2)) ErrorAbort();
  if (OldClipMgtNeighbours.VtrStart) OldClipMgtNeighbours.VtrStart();
  // Frame 0 of the contents clip is entry 0. With offset 300 and 50 frames, the in point is T +
  // 300, the out point T + 350 and the duration 50 frames.
  const ArchivesClipEntry e = checkedEntry(FrontFrame);
  int32_t t[4], in[4], out[4];
  archivingTimecode(t);
  timecodePlus(t, e.offset, in);
  timecodePlus(in, e.frames, out);
  const int32_t zero[4] = {0, 0, 0, 0};
  int32_t duration[4];
  timecodePlus(zero, e.frames, duration);
  setRecordValues(in, out, duration, 0);
  CursorChange(1);
}

void ocmLoadClip() {
  // Copied at the start, so that the capture and the naming use the same entry even if the front
  // frame changes in between.
  const int32_t i = FrontFrame;
  CursorChange(0);
  ocmInitCoding();
  ReelReDraw = 1;
  // The index is checked against the clip count in here, so the entry can be read directly for the
  // name afterwards.
  ocmCaptureClip(i);
  nameClip(destinationClip(), ocmArchivesHeader.entry(i));
  ReelCenterClip(DestinationReel, DestinationClip, 0);
  CursorChange(1);
}

void ocmCueToClip() {
  const ArchivesClipEntry e = checkedEntry(FrontFrame);
  int32_t t[4], in[4];
  archivingTimecode(t);
  timecodePlus(t, e.offset, in);
  // Unlike the cue to the contents, the entry gives a length, so the out point and duration are
  // set as well.
  ocmSetRecordRange(in[0], in[1], in[2], in[3], e.frames);
  if (OldClipMgtNeighbours.VtrRecIn) OldClipMgtNeighbours.VtrRecIn();
}
