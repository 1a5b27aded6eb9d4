// The steps that every clip-to-clip menu operation shares: the result clip at the destination,
// new frames, entries copied from their source entries, the progress message and the pen's
// interrupt. The Effects, Format and Processing menus build their loops from these.
#pragma once

#include <cstdint>

#include "desktop/desktop.h"
#include "base/clock.h"

// The empty result clip on the destination reel after the destination clip; it becomes the
// destination clip.
ClipStruct* ClipRenderStart();

// A new frame of the frame store (one reference). A full store never yields -1 here: the
// frame cache is flushed, the result centred and error 113 raised.
int32_t ClipRenderNewFrame();

// Appends one entry to the result: a copy of the source entry (when there is one) with the
// given frame number. Returns the new entry.
ClipFrame* ClipRenderAppend(ClipStruct* result, const ClipFrame* source, int32_t no);

// Appends a copy of the source entry that shares its frame: one more reference on it.
ClipFrame* ClipRenderReuse(ClipStruct* result, const ClipFrame* source);

// The progress message `message` with the total, the index and the time left.
void ClipRenderProgress(ProcessTimer* timer, int32_t message, int32_t total, int32_t index);

// Where a render centres its result when it ends or is interrupted.
enum class ClipRenderCentre { Destination, LastClip };

// Ends the render: the frame cache flushed when asked, the destination reel centred, and the
// progress message, when one was shown, with every frame done.
void ClipRenderFinish(bool flushCache, ClipRenderCentre centre);

// Polls the pen; when pressed, ends the render as above and raises the interrupt error 5.
void ClipRenderInterrupt(bool flushCache, ClipRenderCentre centre);

// Drops the progress message of the render under way, so that no later finish shows it: for a
// render that gives up its result, and for an operation that shows no progress of its own.
void ClipRenderDropProgress();
