// The frames front end: the main program's way into the frame store. It opens the volume as
// master at start-up, publishes the geometry of the current partition, moves frames, proxies
// and data frames between the frame-buffer pool and the partition, keeps the write-behind
// frame cache and the player's rings, and regenerates proxies. Its functions never return an
// error code: a frame-store failure becomes a numbered error.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/config.h"
#include "base/numeric_record.h"
#include "shell/menu.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameStore.h"
#include "frames/memory.h"

constexpr int ZevezAzaveNameSize = 1024;
constexpr int ZevezAzavePartitionNameSize = 128;
constexpr int ClipBaseDirectorySize = 1024;
constexpr int32_t FramesDataFrames = 10;  // frames 0 to 9 hold data, not pictures

// Configuration and start-up.
extern char ZevezAzaveName[ZevezAzaveNameSize];
extern char ZevezAzavePartitionName[ZevezAzavePartitionNameSize];
extern float ZevezAzaveSize;         // megabytes of a file volume
extern int32_t ZevezAzavePartition;  // -P; -1: the partition the configuration names
extern char ClipBaseDirectory[ClipBaseDirectorySize];
extern int32_t VolumeInitFlag;       // -v
extern int32_t PartitionInitFlag;    // -i
extern pid_t FramesMainPid;
extern int32_t ScreenMAX_X, ScreenMAX_Y;
// The frame whose reel-cell image ProxyBuffer holds; -1 none.
extern int32_t CurrentKelmariProxy;
// The proxy format and aspect switch, kept in the status file.
extern int32_t ProxyType, ProxyAspectEnable;

extern const ConfigCommand FramesConfigCommands[];
int FramesConfig(const char* line);
void FramesSetType();
void ClipPath();

void FramesInit();
void FramesUnInit();
int WaitYesNo();
// The clip directory of a partition of a volume into out; false, with out empty, when the
// path does not fit `size` bytes (it is refused, never cut).
bool ClipDirectoryPath(const char* volume, const char* partition, char* out, size_t size);
void FramesSetGeometry(int afterStartUp);
int ReadVolumeHeader(int index);
void WriteVolumeHeader();
void ComputePartition(VKPartitionTable* entry, VKPtype type, const char* name, uint32_t nblks, uint32_t firstlbn,
                      int32_t width, int32_t height, int32_t depth, float aspect, float proxyRatio,
                      int16_t proxyDepth);
// The frame slots of an entry the store will open: none when it has proxies of no pixels
// (a proxy size too small for its frame).
int32_t OpenableFrames(const VKPartitionTable& entry);
void CreatePartition(int index, VKPtype type, const char* name, uint32_t nblks, uint32_t firstlbn, int32_t width,
                     int32_t height, int32_t depth, float aspect, float proxyRatio, int16_t proxyDepth,
                     int32_t regenerate, int initialise);
int CreatePartitionDir(int index, int report);
void InitalisePartition(int index);
// Rows [row, row + rows) of the frame, FrameWidth x FrameDepth bytes each, into buffer;
// returns buffer. Rows outside the frame are left out.
uint8_t* FramesReadScanLine(int32_t frame, int32_t row, int32_t rows, void* buffer);
// The marker file "/.zevezazave" beside the clip directories of the volume's partitions.
void FramesWriteMarker(const char* device);
void FramesNoFrameHandler();
void FramesFrameFreedHandler(int32_t frame);

// Frame, proxy, data-frame and block transfers.
void ReadFrame(int32_t frame, void* buffer);
void WriteFrame(int32_t frame, void* buffer);
void ReadProxy(int32_t frame, void* buffer);
void WriteProxy(int32_t frame, void* buffer);
int FramesBlockRead(int ignored, int32_t step, void* buffer, int32_t startBlock, int32_t blocks);
int FramesBlockWrite(int ignored, int32_t step, void* buffer, int32_t startBlock, int32_t blocks);

// The write-behind frame cache over the pool buffers from StartBuffer to the pool's end.
extern int32_t FrameCacheEnable;  // -k sets it to 0
extern int32_t* CacheFrame;
extern uint8_t** CacheBuffers;
extern int32_t CacheSize, CacheUsed;
void FrameCacheInit(void* StartBuffer);
void* FrameCache(int32_t frame);
void FrameCacheFlush();

// One play ring: its entries, their buffers and the read requests that fill them.
struct PlayFrameEntry {
  int32_t Order;  // position in play order
  int32_t Frame;  // frame number, written by the player
  uint8_t* Buffer;
};
struct PlayFrameList {
  int32_t Rings;
  int32_t Words[4];  // the player's own counters
  int32_t Count;
  uint8_t* Buffer;
  int32_t BufferSize;
  // Set (release) by the read-ahead once the ring is read; the player acquires it and clears
  // it when it has used the ring.
  std::atomic<int32_t> Loaded;
  int32_t* FrameNo;
  int32_t* ZevezaZaVead;
  PlayFrameEntry* Frame;
};
PlayFrameList** FramesAllocateFrameLists(int32_t bufferSize);
void FramesFreeFrameLists(PlayFrameList*** lists);
// Read the ring's frames (or proxies) in disk order; a failed read is printed and the
// buffers keep what they held. The loaded flag is not touched: the caller hands the ring over.
void ReadFrameList(PlayFrameList* ring);
void ReadProxyList(PlayFrameList* ring);
void ReadFrameReOrderList(PlayFrameList* ring);
void ReadFrameOrderList(PlayFrameList* ring);
int CompareFrameListByPhysical(const void* a, const void* b);
int CompareFrameListByIndex(const void* a, const void* b);
void FramesSaveBuffers();
void FramesRestoreBuffers();

// Proxy settings and regeneration.
extern MenuFunctionRecord FramesMenuFunctions[];
void RegenerateProxys();
void ProxyTypeSC();
void ProxyAspectEnableSC();
void FramesProxyRegen();

// Reel frame cells: a frame of a desktop clip drawn from its proxy (or, on a partition
// without proxies, from the frame) with its lower-left corner at (x, y), with its marks and
// texts. The cell image stays in ProxyBuffer for the next draw of the same frame.
struct ClipRecord;
void FramesKelmariDisplay(ClipRecord* clip, int32_t index, int16_t reel, int32_t vertical, float scale, int16_t x,
                          int16_t y, int32_t role, int32_t slip);
void FramesKelmariNumberDisplay(ClipRecord* clip, int32_t index, int16_t reel, int32_t vertical, int16_t x,
                                int16_t y, int16_t w, int16_t h, int32_t role, int32_t slip);
constexpr size_t ClipTimeStampSize = 64;
// The label of entry index by the label bits (0x1c) of mode, into buffer (ClipTimeStampSize
// bytes); compact: the short form of the reel. Returns buffer.
char* GetClipTimeStamp(ClipRecord* clip, int32_t index, int32_t mode, char* buffer, int compact);
// The parts of a cell, for the cells' tests: its size at a scale; the field choice for frames
// read without proxies; the resample of a source picture into a w x h cell image (from the
// proxy or from the frame); the second text of a cell by the low bits of mode.
void FramesKelmariCellSize(float scale, int16_t* w, int16_t* h);
int FramesKelmariFieldChoice();
void FramesKelmariResample(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, int32_t bits,
                           int fromProxy, uint8_t* out, int32_t w, int32_t h);
void FramesKelmariSecondText(const ClipRecord* clip, int32_t index, int32_t mode, char* out, size_t size);

// The disk speed test of the frames menu and its settings.
extern int32_t TestDisksFrameProxy;  // 0 frames, 1 proxies
extern int32_t TestDisksReadWrite;   // 0 read, 1 write
extern int32_t TestDisksMode;        // 0 sequential, 1 random, 2 butterfly
extern NumericRecord TestDisksPasses, TestDisksFrames;
struct TestDisksLayout {
  int32_t step, blocks, bytes, first;  // step size, blocks and bytes a frame, first block
};
void TestDisks();
// The first frame of pass `pass` of `passes` of `frames` frames over `total` frames, kept
// inside the partition.
int32_t TestDisksStart(int32_t mode, int32_t pass, int32_t total, int32_t frames, int32_t passes);
// The passes from or into buffer, of at most FramesTotal frames each; ends early, that pass
// not counted, once pressed() is true. Returns the passes counted.
int32_t TestDisksRunPasses(const TestDisksLayout& layout, int32_t write, int32_t mode, int32_t passes,
                           int32_t frames, void* buffer, int (*pressed)());
// The rates of `passes` passes of `frames` frames of `blocks` blocks in `seconds`, as IEEE
// quotients (a test within one second gives infinite rates).
void TestDisksRates(int32_t passes, int32_t frames, int32_t blocks, int32_t blockSize, int64_t seconds,
                    float* framesPerSecond, float* secondsPerFrame, float* megabytesPerSecond);

// The frame-store set-up menu: its state, its previews in a copy of the volume header, the
// volume queries (block counts of the live header) and the partition actions.
constexpr int SetupNameSize = 128;
struct TextFieldRecord;
extern MenuFunctionRecord ConfigMenuFunctions[];
extern VKVolumeHeader SetupVolumeHeader;
extern int32_t CurrentPartition, LastSelectedPartition, QuitOnExit, SetupMenu, SetupPartitionAction;
extern char SetupPartitionSelectedNameString[SetupNameSize];
extern char SetupPartitionSplitNameString[SetupNameSize];
extern char SetupPartitionAddNameString[SetupNameSize];
extern TextFieldRecord SetupVolumeName, SetupPartitionSelectedName, SetupPartitionSplitName, SetupPartitionAddName;
extern NumericRecord ChangeFrameWidthNumeric, ChangeFrameHeightNumeric, ChangeProxySizeNumeric,
    ChangeAspectRatioNumeric;
extern int32_t ChangeFrameDepth, ChangeProxyDepth, SetupFrames, SetupPartitionSplitEnable;
extern NumericRecord PartitionSplitNumeric, PartitionSplitNumericNew;
extern int32_t SplitUpdate, SetupPartitionAddEnable;
extern NumericRecord AddFrameWidthNumeric, AddFrameHeightNumeric, AddProxySizeNumeric, AddAspectRatioNumeric;
extern int32_t AddFrameDepth, AddProxyDepth, AddFrames, SetupPartitionEnlargeEnable;
uint32_t VolumeGetUsed();
uint32_t VolumeGetFree();
uint32_t VolumeFindFreeBlocks(uint32_t* size);
int32_t VolumeFindFreePartition();
// Whether a tape or background transfer moves frames in a process of its own: what reopens
// or reshapes the partition is then refused with error 121.
bool SetupTransfersRunning();
void Setup();
void SetupExit();
void SetupMenuSC();
void SetupActionSC();
void SetupChangePreview();
void SetupAddPreview();
void SetupChangeKeypad(int32_t event);
void SetupAddKeypad(int32_t event);
void SetupChangeNTSC();
void SetupChangePAL();
void SetupAddNTSC();
void SetupAddPAL();
void PartitionSplitSC();
void SetupVolumeNameEdit(char* text);
void SetupDisplayVolumeSize();
void SetupDisplayVolumeFree();
void SetupDisplayPartitionName();
void SetupDisplayPartitionSizeMB();
void SetupDisplayPartitionSizePercent();
void SetupDisplayPartitionSizeBar();
void SetupDisplayPartitionSizeFrames();
void SetupDisplayPartitionNumber();
void SetupDisplayPartitionSplit();
void SetupDisplayPartitionSplitFrames();
void SetupDisplayPartitionSplitMB();
void SetupDisplayPartitionSplitSizeBar();
// The percent and the frames the split displays show for item 0 (the selected partition)
// and for the other item (the new one).
int32_t SetupSplitPercent(int32_t item);
int32_t SetupSplitFrames(int32_t item);
// Carries out the prepared action on the live volume. Its questions are answered through
// SetupConfirm (the menu's confirmation; 1 confirmed).
void SetupPartitionApply();
extern int32_t (*SetupConfirm)();
