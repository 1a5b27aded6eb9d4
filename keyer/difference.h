// The difference matte module: a matte pulled from the per-channel difference between a front
// clip and a clean plate of the same shot, in RGB or YUV. Each channel's absolute difference
// becomes a coverage through a tolerance and a softness (one 256 x 256 table per slot), the
// largest of the three passes through a gain and lift, and the result can be shown, composited
// over a background and written to a new clip. Its settings live in a binary setup file.
#pragma once

#include <cstdint>

#include "base/config.h"
#include "base/numeric_record.h"
#include "desktop/desktop.h"
#include "shell/library.h"
#include "shell/menu.h"

struct Viewer;

// Channels in the order of the settings arrays.
enum DifferenceChannel { DiffR, DiffG, DiffB, DiffY, DiffU, DiffV, DiffChannels };

extern int32_t DifferenceSpace;     // 0 RGB, 1 YUV
extern int32_t DifferenceShow;      // 0 front, 1 back, 2 matte, 3 composite, 4 difference
extern int32_t DifferenceInputMode; // 0 front and back; 1 with a background clip
extern int32_t DifferenceEnable[DiffChannels];
extern NumericRecord DifferenceTolerance[DiffChannels];  // 0..255
extern NumericRecord DifferenceSoftness[DiffChannels];   // 0..1000
extern NumericRecord DifferenceGain[2];  // percent, by colour space
extern NumericRecord DifferenceLift[2];
extern NumericRecord DifferenceFrame;   // current frame, 1-based
extern NumericRecord DifferenceFrames;  // last frame

// The pictures (frame-size working buffers taken at each selection) and the tables.
extern uint8_t *DifferenceFront, *DifferenceBack, *DifferenceBackground, *DifferenceResult,
    *DifferenceComposite, *DifferencePicture, *DifferenceFrontYUV, *DifferenceBackYUV;
constexpr int DifferenceMatteTableSize = 256 * 256 * 3;
extern uint8_t DifferenceMatteTable[DifferenceMatteTableSize];
extern uint8_t DifferenceOutputTable[256 * 3];
extern uint8_t DifferenceTable[511];
extern int32_t DifferenceFrontYUVFrame, DifferenceBackYUVFrame;
extern ClipSet DifferenceClipSet[2];
extern int16_t DifferenceClipSelectMask;  // the roles the desktop is asked for
extern Viewer* DifferenceViewer;

// The settings' channel of slot 0..2 in the current space, and the slot's byte in a pixel.
int32_t DifferenceSlotChannel(int32_t slot);
int32_t DifferenceSlotByte(int32_t slot);

constexpr int DifferencePathSize = 1024;
extern char DifferenceDirectory[DifferencePathSize];
extern char DifferenceExtension[LibraryExtensionSize];
extern char DifferenceFileName[LibraryPathSize];
extern LibraryDescriptor DifferenceLibraryLoad, DifferenceLibrarySave, DifferenceLibraryRemove;

extern const ConfigCommand DifferenceConfigCommands[];
int DifferenceConfig(const char* line);
void DifferencePath();
void DifferenceInit();
void DifferenceUnInit();
extern MenuFunctionRecord DifferenceMenuFunctions[];

// The kernels and tables: each reads the settings and pictures and writes its own output.
void DifferenceBuildDifferenceTable();
void DifferenceBuildMatteTable();
void DifferenceBuildOutputTable();
void DifferenceComputePicture();  // the difference picture (and the YUV copies when needed)
void DifferenceComputeMatte();    // the result picture
// All tables, the difference picture and the matte, then the viewer.
void DifferenceRecomputeAll();

void DifferenceSelect();
// After the inputs are picked: message 340, the frame fields, the pictures, tables and matte.
void DifferenceStart();
void DifferenceSame();
void DifferenceLoadFrame();
void DifferenceDisplay();
// The composite of show mode 3 on the screen: background, the matte into alpha, the front
// blended through it.
void DifferenceDrawComposite(int16_t tile);
void DifferenceProcess();
void DifferenceReset();
void DifferenceResetSettings();
void DifferenceTimeLine();
void DifferenceDisplayTimeLine();
void DifferenceFirst();
void DifferenceLast();
void DifferenceStepBackward();
void DifferenceStepForward();
void DifferenceBackward();
void DifferenceForward();
void DifferenceSampleTolerance(int32_t channel);
void DifferenceSampleSoftness(int32_t channel);
void DifferenceViewerEvent(int16_t device);

// Setup files.
constexpr int DifferenceFileSize = 1220;
constexpr int DifferenceHeaderSize = 104;
constexpr uint16_t DifferenceMagic = 0xFBF2;
constexpr float DifferenceVersion = 3.5f;
#include <vector>
// The file's bytes for the current settings.
std::vector<uint8_t> DifferenceEncode();
void DifferenceSave(char* name);
void DifferenceLoad(char* name);
void DifferenceLoadSilent(char* name);
void DifferenceLoadFile(const char* path);
