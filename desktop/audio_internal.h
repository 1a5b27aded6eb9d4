// What the units of the audio module share among themselves.
#pragma once

// Devices 1 and 2 drive the audio library; "None" keeps to the buffer and the record.
bool AudioDeviceActive();
// Redraws the menu items bound to data, unless called from an audio child, which never draws.
void AudioRedraw(const void* data);
// Marks the calling thread as an audio child (recording, playback and shuttle).
void AudioMarkChild();
// What the strip items of the menu and of the play display are bound to, so that one
// redraw finds them.
extern int32_t AudioStripItems, AudioPlayStripItems;
