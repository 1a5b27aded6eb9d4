// Format 4 of the image library: Softimage picture files through the picture library
// (imagefiles/softpicture.h), RGB or RGBA, written with mixed run-length packets. Every name
// gets ".pic" appended unless it already ends so.
#pragma once

#include <cstdint>

#include "imagefiles/im.h"

int IM_SoftInfo(const char* name, int32_t* width, int32_t* height, int32_t* channels,
                int32_t* compression, int32_t* orientation, int32_t verbose);
int IM_SoftLoad(const char* name, IM_Image* image, int32_t sx, int32_t sy, IM_Rect* dest);
int IM_SoftSave(const char* name, IM_Image* image, IM_Rect* rect);
int IM_SoftCompress(int32_t wanted);
// The pixel aspect ratio of every later save (initially 1.0); 0.
int IM_SoftSetAspect(float ratio);

constexpr int SoftNameSize = 256;
// The name a call opens or creates: `name` itself when it is at least 5 characters long and
// ends in ".pic", else `name` with ".pic" appended. false when that does not fit 255 characters.
bool SoftFileName(const char* name, char out[SoftNameSize]);
// 1 for the masks 0xE0 together (RGB), 2 for 0xF0 (RGBA), -1 for any other combination.
struct ChannelPacket;
int32_t SoftChannelLayout(const ChannelPacket* packets);
