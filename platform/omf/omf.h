// The OMF interchange layer: video media in OMF Interchange files over a Bento container
// (platform/omf/bento.h). A file holds one header object ("HEAD") listing its media data
// objects; each media data object ("RGBA" raw, "JPEG" compressed) holds the samples (one a
// frame) in one image-data value and points at its image descriptor ("DIDD" or "JPED"): stored
// width and height, frame layout, sample rate, length, bits per pixel, compression and AVR
// code, the media's name and file name. JPEG samples are whole baseline JPEG streams through
// libjpeg with the tables given, and a frame index locates each of them.
//
// The calls are C-like: a file handle (null on failure), 0 for success or an error code, and
// the last error kept in OMErrorCode with its text from omfGetErrorString. Files are opened and
// created through omfOpenHook, which the program points at its own safe opener; without it the
// layer opens no symbolic link and creates files exclusively.
#pragma once

#include <cstdint>

struct omfFile;
typedef omfFile* omfHdl_t;
typedef int32_t omfMediaHdl_t;

enum omfErr : int32_t {
  OMF_ERR_NONE = 0,
  OMF_ERR_OPEN = 1,
  OMF_ERR_CREATE = 2,
  OMF_ERR_NOT_CONTAINER = 3,
  OMF_ERR_BAD_TOC = 4,
  OMF_ERR_NO_HEAD = 5,
  OMF_ERR_BAD_OBJECT = 6,
  OMF_ERR_NULL_FILE = 7,
  OMF_ERR_NO_MEDIA = 8,
  OMF_ERR_FRAME = 9,
  OMF_ERR_BUFFER = 10,
  OMF_ERR_READ = 11,
  OMF_ERR_WRITE = 12,
  OMF_ERR_DECODE = 13,
  OMF_ERR_ENCODE = 14,
  OMF_ERR_DESC = 15,
  OMF_ERR_TABLES = 16,
  OMF_ERR_CODEC = 17,
  OMF_ERR_READ_ONLY = 18,
  OMF_ERR_MEMORY = 19,
  OMF_ERR_JPEG_SCALE = 50,  // set by callers that scale JPEG tables
};

// Frame layouts of the descriptor.
constexpr int32_t omfLayoutFullFrame = 1, omfLayoutOneField = 2, omfLayoutTwoFields = 3;
constexpr int32_t omfKindVideo = 2;
constexpr int32_t omfCompressionNone = 0, omfCompressionJPEG = 1;

// The video media descriptor, as callers fill and read it.
struct omfMediaDesc {
  int32_t kind = 0;
  int32_t layout = omfLayoutFullFrame;
  int16_t width = 0;
  int16_t height = 0;  // per field for the field layouts
  double sampleRate = 0;
  int16_t bitsPerPixel = 24;
  int32_t compression = omfCompressionNone;
  int32_t avrCode = 0;
  char* name = nullptr;      // read: filled up to nameSize bytes; write: the media's name
  char* fileName = nullptr;  // write: the file name recorded with the media
  int32_t nameSize = 0;
};

// The last error and two details: the system's errno and the object concerned.
extern int32_t OMErrorCode;
extern int32_t OMErrorSystem;
extern int32_t OMErrorObject;

// Opens a file as the layer needs it: flags of open(2) without O_CREAT; `create` makes a missing
// file exclusively. The descriptor or -1.
extern int (*omfOpenHook)(const char* path, int flags, bool create);

omfHdl_t omfOpenFile(const char* path);
// Creates `path` for writing. A file there that holds something is replaced by a close that
// writes the new one whole, and stays as it was otherwise; where its folder takes no new file,
// it is written in place (emptied at once).
omfHdl_t omfCreateFile(const char* path);
omfHdl_t omfModifyFile(const char* path);
int32_t omfCloseFile(omfHdl_t file);
// Gives up what was written when no sample has been written since the file was opened or
// created: closing it then keeps what it held (an addition is taken back, a file it replaces
// stays as it was, a new file holds no media).
int32_t omfAbandonUnwritten(omfHdl_t file);

int32_t omfGetNumMediaObjects(omfHdl_t file);
// Reads the n-th (from 1) media's descriptor and makes it the media later calls read.
int32_t omfGetNthMediaDesc(omfHdl_t file, int32_t n, int32_t* kind, omfMediaDesc* desc);
int32_t omfGetNumSamples(omfHdl_t file);
int32_t omfSetFrameNumber(omfHdl_t file, int32_t frame);
int32_t omfSoftwareCodec(omfHdl_t file, int32_t on);
// Reads `samples` (1) frames at the current frame into `buffer` of `bytes`; `read` gets the
// frame's byte count. The current frame moves on.
int32_t omfReadSamples(omfHdl_t file, int32_t samples, void* buffer, int32_t bytes, int32_t* read);

// Declares the media that the following samples belong to.
int32_t omfSetMediaDesc(omfMediaHdl_t* media, omfHdl_t file, int32_t kind, const omfMediaDesc* desc,
                        int32_t flags);
// A 64-entry quantizer table in zig-zag order and the DC and AC Huffman tables (16 code
// counts, then the values) of component 0 (luminance) or 1 (chrominance).
int32_t omfSetJPEGComprTables(omfHdl_t file, int32_t component, const uint16_t* quantizer,
                              const uint8_t* dcBits, const uint8_t* dcValues,
                              const uint8_t* acBits, const uint8_t* acValues);
int32_t omfWriteSamples(omfHdl_t file, int32_t samples, const void* buffer, int32_t bytes);

int32_t omfGetErrorCode();
// The text of `code`; for the last error, with its detail.
const char* omfGetErrorString(int32_t code);
// Clears OMErrorCode and its details.
void omfClearError();
