// Two further ways of bringing tape into a clip, and the output to a network deck.
// - Through a disk recorder: the recorder records the tape in real time, a chunk of its
//   recording range at a time, and the frames are then read back one by one through the
//   video board into the clip by the capture writer.
// - From a network deck (a disk recorder on the network driven as a deck): the recorder
//   plays a stretch and its frames come over the recorder's frame-transfer path, a
//   transfer size at a time; output sends the front clip the same way.
#pragma once

#include <cstdint>

#include "model/clip_desktop.h"

// The naps of these captures and outputs, given the recorder time to act: sginap, or a
// clock of a test's.
extern long (*VtrDdrNap)(long ticks);

// The deck menu's capture of the record range through the disk recorder.
int32_t VtrInputEditA60();
// Captures count frames from the timecode through the disk recorder into a new destination
// clip. external 0: the deck menu's (a press of the pen aborts the edit with error 205);
// external 1: a press leaves VtrCaptureStatus 1 (cueing, the still wait, the read-back)
// or 2 (rolling and recording), the partial clip removed, and gives null.
ClipRecord* VtrCaptureDdr(int32_t h, int32_t m, int32_t s, int32_t f, int32_t count, int32_t external);
// Reads count recorded frames back from the recorder's frame `first` into the capture ring
// from *ringIndex on (moved past them); 1 when the pen stopped it or the capture writer
// had gone with the ring full, else 0.
int32_t VtrReadDdrFrames(int32_t first, int32_t count, int32_t* ringIndex, int32_t external);
// Microseconds from now until the deck plays the timecode; error 207 unless the deck is
// within the pre-roll before it.
int32_t VtrGetStartClockCount(int32_t h, int32_t m, int32_t s, int32_t f);
// Waits until the deck shows the timecode or later (0), or the pen is pressed (1).
int32_t VtrWaitForTC(int32_t h, int32_t m, int32_t s, int32_t f);

// Captures count frames from the timecode through the current network deck into a new
// destination clip, in transfers of the recorder's size each cued first. A failed
// transfer or edit line removes the clip when deleteOnError is set, else keeps what came.
ClipRecord* VtrCaptureWsd(int32_t h, int32_t m, int32_t s, int32_t f, int32_t count, int32_t deleteOnError);
// The record range through the network deck (the deck menu on the second board).
void VtrCaptureWsdRange();
// Sends the front clip's play range to the network deck in transfers, each laid to tape.
void VtrOutputWsd();
