// The Galileo video board driver: at most one screen path (live input shown in a subwindow
// over the frame area, or the screen's video area sent to the video output), single-frame
// and streaming transfers between video and memory (UYVY 4:2:2 bytes, no conversion), and
// the path-id source the video library calls. Failures are traced and returned as status
// codes, never reported to the user (except by the second output at start-up).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/vl/vl.h"

extern VLServer vlSvr;
extern VLPath InputPath, OutputPath, InputMemPath, OutputMemPath;
extern int32_t InputActive, OutputActive, InputMemActive, OutputMemActive;
extern VLNode InputSourceVideo, InputSourceScreen, InputSourceMemory;
extern VLNode OutputDrainVideo, OutputDrainScreen, OutputDrainMemory;
extern int32_t WindowGalileoInput;
extern VLControlValue VGSize, VGOrigin;
extern VLBuffer vgInBuffer, vgOutBuffer;
extern int32_t vgTransferSize;
extern VLTransferDescriptor VGTransferDescriptor;
extern int32_t VGDebug, VGVerboseDebug, VGErrorRoutineOutput;
extern int32_t vlPathIdCounter;
// The driver's nap while it waits for an event (sginap; a test may count the naps).
extern long (*VGNap)(long ticks);

// Status codes (0 success): the video-library step that failed.
enum : int32_t {
  VG_DESTROY_BUFFER = 1,
  VG_DEREGISTER_BUFFER = 2,
  VG_TRANSFER_SIZE = 4,
  VG_TRANSFER_FAILED = 5,
  VG_NEXT_VALID = 6,
  VG_ACTIVE_REGION = 7,
  VG_PUT_FREE = 8,
  VG_NO_EVENT = 9,
  VG_OPEN_VIDEO = 10,
  VG_CLOSE_VIDEO = 11,
  VG_GET_NODE = 12,
  VG_CREATE_PATH = 13,
  VG_SETUP_PATH = 14,
  VG_SET_CONTROL = 15,
  VG_BEGIN_TRANSFER = 16,
  VG_END_TRANSFER = 17,
  VG_DESTROY_PATH = 18,
  VG_CREATE_BUFFER = 21,
  VG_REGISTER_BUFFER = 22,
  VG_SELECT_EVENTS = 23,
  VG_PUT_VALID = 25,
  VG_ADD_NODE = 26,
};

void InitVideoGalileo();
void UnInitVideoGalileo();
void VideoGalileoSetInput(int32_t port);
void VideoGalileoSetOutput();
int32_t VideoGalileoDestroyPaths();
int32_t VideoGalileoInputToMemory(void* frame);
int32_t VideoGalileoMemoryToOutput(void* frame);
int32_t vgSetupVidToMem();
int32_t vgVidToMem(void* frame);
int32_t vgUnsetVidToMem();
int32_t vgSetupMemToVid();
int32_t vgMemToVid(void* frame);
int32_t vgUnsetMemToVid();
void vgVideoOut2(VLServer server);
void VGError(int32_t status, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t _vlAllocPathID(void* record);

int32_t VGCreatePath(VLPath* path, VLNode* source, VLNode* drain, VLNode* drain2,
                     VLServer server, int32_t sourceClass, int32_t sourceNumber,
                     int32_t drainClass, int32_t drainNumber, int32_t drain2Class,
                     int32_t drain2Number, int32_t width, int32_t height, int32_t originX,
                     int32_t originY);
int32_t VGDestroyPath(VLServer server, VLPath path, int32_t* active, VLBuffer buffer,
                      VLNode node);
int32_t VGCreateBuffer(VLBuffer* buffer, VLServer server, VLPath path, VLNode node);
int32_t VGEventSelect(VLServer server, VLPath path, VLEventMask mask);
int32_t VGEventWait(VLServer server, VLEventMask mask, VLEvent* event);
int32_t VGMemTransferBegin(VLServer server, VLPath path);
int32_t VGConvertMemToFrame(VLServer server, VLPath path, void* frame, void* region);
int32_t VGConvertFrameToMem(VLServer server, VLPath path, void* region, void* frame);
// Busy-polls for the end of a streaming transfer: 0 when it completed, VG_NO_EVENT when no
// event came within VGEventWait's time (on the retrace counter) or `abort` was set, 1 for any
// other event or a failed read.
int32_t vgWaitTransferComplete(const std::atomic<int32_t>* abort = nullptr);
int32_t VGCreateSubWindow(int32_t* window, int32_t parent, int32_t x1, int32_t x2, int32_t y1,
                          int32_t y2);

// Entry points that do nothing, so that both board drivers offer the same operations.
void VideoGalileoSetSync();
void VideoGalileoDisplayScreen();
void VideoGalileoSetMonitorSync();
void VideoGalileoSetOutHPhase(int32_t);
void VideoGalileoSetInHPhase(int32_t);
void VideoGalileoSetInClamp(float);
void VideoGalileoSetInSyncLevel(float);
void VideoGalileoSetInVideoLevel(int16_t, int32_t, int32_t);
void VideoGalileoGrabFrame(int32_t);
void VideoGalileoGrabFrameAt(int32_t, int32_t, int32_t);
void VideoGalileoSetInColorMatrix(void*);
void VideoGalileoDefaultInColorMatrix();
void VideoGalileoSetOutColorMatrix(void*);
void VideoGalileoDefaultOutColorMatrix();
void VideoGalileoVideoOutput(int32_t);
