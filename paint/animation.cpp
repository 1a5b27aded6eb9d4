#include "paint/animation.h"

ChannelStruct* PaintChn = nullptr;
