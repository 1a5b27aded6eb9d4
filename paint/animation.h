// Paint animation: the root channel "Paint" under which the stroke channel trees hang, and
// whose keys the frame navigation jumps to.
#pragma once

struct ChannelStruct;

// Null until the channel editor and its root are created.
extern ChannelStruct* PaintChn;
