// Paint animation: the root channel "Paint" under which the stroke channel trees hang, and
// whose keys the frame navigation jumps to.
#pragma once

struct ChannelStruct;
struct ChannelEditorStruct;

// The paint module's channel tree and its channel editor, null until the module makes them;
// a setting change focuses the editor on the channel it wrote.
extern ChannelStruct* PaintChn;
extern ChannelEditorStruct* PaintChe;
