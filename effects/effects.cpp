#include "effects/effects.h"

// The filter, mix, dissolve, timewarp and optics modules register their menus, channels and
// viewer callbacks here as they arrive; their shut-downs free nothing.
void FilterInit() {}
void MixInit() {}
void MixUnInit() {}
void DissolveInit() {}
void DissolveUnInit() {}
void TimewarpInit() {}
void TimewarpUnInit() {}
void OpticsInit() {}
void OpticsUnInit() {}
