// What the deck front end calls of the player and of audio: the audio monitor of the deck
// input, the end of the audio captured with a clip, the player's read-ahead (desktop/play)
// and audio playback. Audio has no capture or playback running until it is built, so its
// calls have nothing to stop or finish yet.
#pragma once

#include <cstdint>

#include "model/clip_desktop.h"

// The monitor of the deck input, as last set (0 off).
extern int32_t AudioMonitorOn;
void AudioMonitorSet(int32_t on);
void AudioEndVtrCapture(ClipRecord* clip, int32_t flag);
void AudioPlayStop();
void KillPlayReadAhead();  // defined with the player's read-ahead
