// OMF import and export: the module state, the AVR resolutions, and the work between the
// OMF interchange layer's frames (3 bytes a pixel, R G B, rows top to bottom, optionally
// padded) and the frame store's (the bytes of each pixel reversed, rows bottom to top):
// reading a frame in any of the three layouts, placing and resizing pictures, and the
// import and export loops. The menu that drives them is cliplib/omfmenu.
#pragma once

#include <cstdint>

#include "model/clip_desktop.h"
#include "platform/omf/omf.h"
#include "base/config.h"

constexpr int OMFNameSize = 1024;
constexpr int OMFExtensionSize = 20;
constexpr int32_t OMFAVRNone = 5;
constexpr int32_t OMFAVRWidth = 640, OMFAVRFieldHeight = 248, OMFAVRPadLines = 8;
constexpr int32_t OMFAVRPadBytes = OMFAVRWidth * OMFAVRPadLines * 3;  // 15,360
constexpr int32_t OMFMaxImageSize = 2048;

// Errors and messages of the menu.
constexpr int OMFErrorInterrupted = 5, OMFErrorStoreFull = 113, OMFErrorKit = 680, OMFErrorPercent = 681,
              OMFErrorExtension = 682, OMFErrorRoom = 683, OMFErrorNoFrames = 684, OMFErrorNoVideo = 685, OMFErrorNoFile = 686;
constexpr int OMFMessageSave = 720, OMFMessageLoad = 721;

struct OMFAVREntry {
  int32_t code;
  int32_t scale;   // quantizer scale of the JPEG tables
  int32_t fields;  // 1 or 2
};
extern const OMFAVREntry OMFAVRTable[5];

extern char OMFDirectory[OMFNameSize];
extern char OMFExtension[OMFExtensionSize];
extern char OMFFileName[OMFNameSize];
extern char OMFClipName[OMFNameSize];
extern int32_t OMFFileNameSet, OMFClipNameSet;
extern int32_t OMFOper;
extern int32_t OMFJPEGState;
extern int32_t OMFAVR;
extern omfHdl_t OMFFile;
extern omfMediaDesc* OMFMediaDesc;
extern int32_t OMFFrames;
extern int32_t OMFCurrentFrame;
extern int32_t OMFImageWidth, OMFImageHeight;
extern uint8_t* OMFImageBuffer;
extern int32_t OMFResizeWidth, OMFResizeHeight;
extern uint8_t* OMFResizeBuffer;
extern int64_t OMFFreeSpace;
extern int32_t OMFPreview;
extern int32_t OMFResizeFilter;

extern const ConfigCommand OMFConfigCommands[];
int OMFConfig(const char* line);
void OMFPath();

// Points the interchange layer's file opening at the real user's safe opener.
void OMFUseUserFiles();

// Row bytes of an image `width` pixels wide, rounded up to 4 when padded.
int32_t OMFRowBytes(int32_t width, int32_t pad);
// Reverses the three bytes of each of `pixels` pixels from `source` into `dest`.
void OMFSwapPixels(const uint8_t* source, uint8_t* dest, int32_t pixels);
int32_t OMFFilterType(int32_t resizeFilter);
// The index of `code` in OMFAVRTable, or -1.
int32_t OMFAVRIndex(int32_t code);

// 1 and the descriptor of the first video media, else 0.
int32_t OMFFindVideoMedia(omfHdl_t file, omfMediaDesc* desc);
// Reads the current frame into `image` in frame-store layout; the frame's raw sample goes to
// the page run after the image's. Errors 683 (size, room) and 680 (the layer's).
void OMFReadFrame(omfHdl_t file, const char* name, omfMediaDesc* desc, int32_t padRows, uint8_t* image,
                  int32_t* width, int32_t* height, int32_t* pages);
void OMFCopyRect(const uint8_t* source, int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, int32_t sourcePad,
                 int32_t dx1, int32_t dy1, int32_t dx2, int32_t dy2, int32_t destPad, uint8_t* dest);
void OMFResize(const uint8_t* source, uint8_t* dest, int32_t sourceWidth, int32_t sourceHeight, int32_t sourcePad,
               int32_t destWidth, int32_t destHeight, int32_t destPad, int32_t filter);

// Import: a new clip at the destination position from frames first..last (1-based) of the
// open file, each resized to and placed at the box. 1 when the user interrupted.
int32_t OMFLoadClip(omfHdl_t file, omfMediaDesc* desc, const char* fileName, const char* clipName, int32_t filter,
                    int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t first, int32_t last, uint8_t* image,
                    uint8_t* resize, int64_t resizeRoom, uint8_t* result, void (*progress)(int32_t frame));

// Export.
void OMFSetJPEGTables(omfHdl_t file, int32_t scale);
// Fills the descriptor for the export and returns the bytes of one sample.
int32_t OMFSetExportDesc(omfMediaDesc* desc, const ClipRecord* clip, const char* fileName, char* clipName,
                         int32_t avr, int32_t jpeg, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t* scale);
// Why an export of frames first..last (0-based, clamped to the clip) with this box cannot be
// made: OMFErrorRoom or OMFErrorNoFrames; 0 when it can. Checked before the file is opened.
int32_t OMFSaveRefusal(const ClipRecord* clip, int32_t first, int32_t last, int32_t avr, int32_t x1, int32_t y1,
                       int32_t x2, int32_t y2);
// Writes frames first..last (0-based) of `clip` into the media; 1 when the user interrupted.
// An error it raises, or one from the frame read or `progress`, closes the file first.
int32_t OMFSaveClip(ClipRecord* clip, int32_t first, int32_t last, omfHdl_t file, const char* fileName,
                    char* clipName, int32_t avr, int32_t jpeg, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    void (*progress)(int32_t frame));
// The Annex K tables the export scales, in zig-zag order.
extern const uint16_t OMFJPEGLuminance[64], OMFJPEGChrominance[64];
