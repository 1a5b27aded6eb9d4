#include "paint/animation.h"

ChannelStruct* PaintChn = nullptr;
ChannelEditorStruct* PaintChe = nullptr;
