// Stabilizer module: set-up and shut-down as start-up calls them.
#pragma once

void StabilizerInit();
void StabilizerUnInit();
