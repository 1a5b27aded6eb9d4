/*
 * Stores the audio monitor flag; the other audio calls do nothing.
 */
#include "desktop/deck_services.h"

int32_t AudioMonitorOn = 0;

void AudioMonitorSet(int32_t on) { AudioMonitorOn = on; }
void AudioEndVtrCapture(ClipRecord*, int32_t) {}
void AudioPlayStop() {}
