// What the units of the audio module share among themselves.
#pragma once

#include <cstdint>

class MoClip;
struct ClipRecord;

// Devices 1 and 2 drive the audio library; "None" keeps to the buffer and the record.
bool AudioDeviceActive();
// Redraws the menu items bound to data, unless called from an audio child, which never draws.
void AudioRedraw(const void* data);
// Marks the calling thread as an audio child (recording, playback and shuttle).
void AudioMarkChild();
// What the strip items of the menu and of the play display are bound to, so that one
// redraw finds them.
extern int32_t AudioStripItems, AudioPlayStripItems;
// Writes the buffer into `source` and makes it the clip's sound track; a store that cannot
// take every sample frees it and leaves the clip's old track (false).
bool AudioStoreTrack(ClipRecord* clip, MoClip* source, int32_t slip, int32_t window);
