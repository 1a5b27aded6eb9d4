// Paint module: set-up and shut-down as start-up calls them, and the two steps of the error
// recovery.
#pragma once

void PaintInit();
void PaintUnInit();
void PaintCaptureUnInit();
void PaintApplyUnInit();
