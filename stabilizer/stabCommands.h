// The stabilizer's commands that hand tracks to the other modules.
#pragma once

// Copy: the current tracker's path at every frame of the clip, as an "x" and a "y" channel
// left in the curve editors' shared copy buffer for a Paste in another module.
void uiCopyTrack();
