// What the deck front end calls of the player and of audio: the audio monitor of the deck
// input (AudioMonitorFlag, AudioMonitorSet), the capture child and the end of the audio
// captured with a clip (InputAudioSproc, AudioEndVtrCapture), audio playback
// (AudioPlayStop), all of desktop/audio, and the player's read-ahead (desktop/play).
#pragma once

#include <cstdint>

#include "desktop/audio.h"
#include "model/clip_desktop.h"

void KillPlayReadAhead();  // defined with the player's read-ahead
