// How Action moves through time and makes its result clip: the processing loop that renders
// every frame from the current one to the last into a new clip on the destination reel (run
// silently, it renders single frames for other modules), the preview of one frame, the time
// line, the transport rows, the frame and frame-count fields and the playing of the result.
#pragma once

#include <cstdint>

// Frames added to the result clip by the running process.
extern int32_t ActionFramesWritten;

// The time at the current frame (channels evaluated as the update mode says), then the back
// and the layers in use brought there.
void ActionGotoFrame();
void ActionLayersAtFrame(int32_t frame);

// Renders the frames from the current one to the frame count; quality 0 is full, any other
// value the line test. Unless silent, each frame goes to the result clip and a user
// interrupt ends the run with error 5 after the clip is finished (a full frame store with
// error 113). Returns the buffer of the last picture, or null when none was rendered.
uint8_t* ActionProcessFrames(int32_t quality, int32_t silent);
// The result-clip writer: start resets the count; finish shows the new clip and ends the
// disk-recorder recording; a buffer is added as one more frame of the clip (made on the first
// one). 0 when the frame store had no frame for it, else 1.
int32_t ActionSaveResult(const uint8_t* buffer, int32_t start, int32_t finish, int32_t frame);

// The time line: the frame under window x of an item from left, width wide, and the left
// edge of the marker of the current frame.
int32_t ActionTimeLineFrame(int32_t x, int32_t left, int32_t width, int32_t frames);
int32_t ActionTimeLineMarker(int32_t left, int32_t width, int32_t current, int32_t frames);

// ---- menu rows ----
void ActionProcess();
void ActionPreview();
void ActionTimeLine();
void ActionTimeLineDisplay();
void ActionFirst();
void ActionPreviousKey();
void ActionNextKey();
void ActionStepBackward();
void ActionStepForward();
void ActionLast();
void ActionForward();
void ActionBackward();
// The numeric fields, by the keypad's reason code.
void ActionFrame(int32_t reason);
void ActionFrames(int32_t reason);
void ActionPlayResultSave();
// The player's callback: every layer picture and the result out of date, the textures
// redefined and the time and layers back at the current frame.
void ActionLayersReload();
