// Loading the older video-tape archives (format version 3): a header coded as data frames and
// recorded three times, a contents clip with one picture per archived clip, and the clips
// themselves as plain video. The menu loads every clip into the current clip library, or
// captures the contents, lets the user pick one of its pictures and captures that clip.
// The system only reads this format.
#pragma once

#include <cstdint>
#include <vector>

#include "model/clip_desktop.h"
#include "base/numeric_record.h"
#include "shell/menu.h"

constexpr int32_t ArchivesHeaderSize = 607020;
constexpr int32_t ArchivesFormatVersion = 3;
constexpr int32_t ArchivesEntriesOffset = 44;
constexpr int32_t ArchivesClipEntrySize = 76;
constexpr int32_t ArchivesMaxClips = (ArchivesHeaderSize - ArchivesEntriesOffset) / ArchivesClipEntrySize;  // 7,986
// A day of timecode at 30 frames a second: no clip ends further from the archiving timecode.
constexpr int32_t ArchivesTapeFrames = 24 * 60 * 60 * 30;
// Tape layout, in frames from the archiving timecode.
constexpr int32_t ArchivesCopySpacing = 385;
constexpr int32_t ArchivesCopyFrames = 85;
constexpr int32_t ArchivesContentsOffset = 1155;
// The alignment pattern of these tapes is the first 20 pixels of the coding's, searched over
// the first 61 frames of a copy.
constexpr int32_t ArchivesAlignBytes = 60;
constexpr int32_t ArchivesAlignFrames = 61;

// One clip of the archives, as read from the header.
struct ArchivesClipEntry {
  int32_t offset;  // of the clip's first frame from the archiving timecode
  int32_t frames;
  char name[64];   // 63 characters at most, NUL-terminated
  uint8_t hours, minutes, seconds, framesTc;  // start timecode
};

// The decoded header: its 607,020 bytes and the fields read from them (big-endian 32-bit).
struct ArchivesHeader {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(ArchivesHeaderSize), 0);
  int32_t version() const;
  void setVersion(int32_t version);
  int32_t width() const;
  int32_t height() const;
  int32_t depth() const;
  int32_t clips() const;
  // Entry i, 0 <= i < ArchivesMaxClips.
  ArchivesClipEntry entry(int32_t i) const;
};

// The deck and the desktop services the loader calls above its library; the program points
// them at the deck front end. Unset, a capture gives nothing with status 2.
struct OldClipMgtNeighbourHooks {
  void (*VtrStart)() = nullptr;
  ClipRecord* (*VtrCapture)(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, int32_t count,
                            int32_t newClip) = nullptr;
  const int32_t* VtrCaptureStatus = nullptr;
  int32_t (*VtrTimeCodeAdd)(int32_t* h, int32_t* m, int32_t* s, int32_t* f, int32_t h1, int32_t m1, int32_t s1,
                            int32_t f1, int32_t h2, int32_t m2, int32_t s2, int32_t f2) = nullptr;
  void (*VtrRecIn)() = nullptr;
  // Sets the deck menu's record in, out and duration values (hours, minutes, seconds, frames
  // each; a null group stays as it is), redrawing them when redraw is set.
  void (*VtrSetRecordValues)(const int32_t in[4], const int32_t out[4], const int32_t duration[4],
                             int32_t redraw) = nullptr;
};
extern OldClipMgtNeighbourHooks OldClipMgtNeighbours;

// The user's side: the confirmation and the picks (tests put their own). Select gives 0 when
// nothing was picked.
struct OldClipMgtHooks {
  int32_t (*Confirm)();
  int32_t (*Select)(int16_t mask, int16_t flags);
  OldClipMgtHooks();
};
extern OldClipMgtHooks OldClipMgtInteraction;

// The archiving timecode rows and the state of the last load.
extern NumericRecord OCMArchivingTimecodeHNumeric, OCMArchivingTimecodeMNumeric, OCMArchivingTimecodeSNumeric,
    OCMArchivingTimecodeFNumeric;
extern ArchivesHeader ocmArchivesHeader;
extern ClipRecord* ocmArchivesContentsClip;
// A desktop record about to be freed: when it is the archives contents clip, the load has
// none until the contents are read again.
void ocmClipGoing(const ClipRecord* record);

extern MenuFunctionRecord oldClipMgtMenuFunctions[];

void ocmMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ocmError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ocmDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ocmSetRecordRange(int32_t h, int32_t m, int32_t s, int32_t f, int32_t n);
void ocmCaptureHeaderCopy(int32_t k);
void ocmCaptureContents();
void ocmCaptureClip(int32_t i);
void ocmRestoreHeader();
int32_t ocmDecodeHeader();
void ocmValidateArchives();
void ocmInitCoding();
int32_t ocmAlignFrames();
int32_t ocmDecodeBuffer(uint8_t* buffer, int32_t n);
int32_t ocmDecodeChecksum();

// The actions of the buttons.
void ocmLoadArchivesConfirm();
void ocmLoadContentsSelect();
void ocmLoadContents();
void ocmCueToContents();
void ocmLoadClipSelect();
void ocmLoadClip();
void ocmCueToClip();
// Frees the decoding state (the program's shut-down and the tests).
void ocmUnInit();
