// Warping and morphing modules: set-up and shut-down as start-up calls them.
#pragma once

void DistortInit();
void DistortUnInit();
void MorfInit();
void MorfUnInit();
