// The references a partition's clip files hold, counted into the partition's new frame
// reference map when the partition is first opened after the arena was made.
#pragma once

class FrameRefMapSA;

// Scans the clip directory `path`: 0 when every clip library (".library"), desktop
// (".desktop") and clip segment file (".clipseg") was counted, 1 when the directory cannot be
// scanned, otherwise the non-zero result of the first file that could not be read (the scan
// stops there).
int initPartitionFrameRefMap(FrameRefMapSA* map, const char* path);
