// The clip effect modules' set-up and shut-down as start-up calls them.
#pragma once

void FilterInit();
void MixInit();
void MixUnInit();
void DissolveInit();
void DissolveUnInit();
void TimewarpInit();
void TimewarpUnInit();
void OpticsInit();
void OpticsUnInit();
