// The references that a partition's clip files hold, counted into its new frame reference
// map: every frame a clip library lists gets a reference, every frame the desktop lists is
// shielded. Clip segment files are not read yet: one of them stops the count, so the map is
// never taken as complete while it would miss their frames.
#pragma once

class FrameRefMapSA;

// 0 when every clip file of the directory was counted, 1 when the directory cannot be read,
// 2 for a file that cannot be opened, 3 for an archive whose contents cannot be read.
int clipMgtCountClipFiles(FrameRefMapSA* map, const char* path);
