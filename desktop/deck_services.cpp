#include "desktop/deck_services.h"

void AudioMonitorSet(int32_t) {}
void AudioEndVtrCapture(ClipRecord*, int32_t) {}
void AudioPlayStop() {}
