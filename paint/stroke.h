// The paint stroke record: one geometry or recorded stroke of a paint list, with its names,
// settings, animation channel tree, points, saved state for Cancel, set-aside channels, bounding
// box and list links. The operations on strokes build on it.
#pragma once

#include <cstdint>

#include "channels/channel.h"

struct TextSegments;

// One shape of a stroke: its points with their tangents keyed at one frame. A stroke's shapes
// form a list ordered by frame.
struct PaintShape {
  char* name = nullptr;  // may be null
  float frame = 0;
  int32_t pointCount = 0;
  uint8_t data_points_size = 0;
  uint8_t data_points_type = 0;  // always 0: floats
  void* data_points = nullptr;
  void* left_tangent_data_points = nullptr;
  void* right_tangent_data_points = nullptr;
  void* auto_continuity_tangent_data_points = nullptr;
  PaintShape* previous = nullptr;
  PaintShape* next = nullptr;
};

constexpr int PaintStrokeNameSize = 1024;        // filter name and font name buffers
constexpr int PaintStrokeTextSize = 1025;        // text: 1024 characters and the terminator
constexpr int PaintStrokeParkedChannels = 10;    // set-aside colour and brush opacity channels

// The state a stroke returns to on Cancel.
struct PaintStrokeSaved {
  char* colour_correct_name = nullptr;
  uint8_t paste_blend_type = 0, fill_channel_select = 0, fill_colour_space = 0, draw_type1 = 0,
          aux_draw_type = 0, point_interp = 0;
  int16_t medium = 0, maskmode = 0, filter_on = 0;
  char filter_name[PaintStrokeNameSize] = {};
  char text_string[PaintStrokeTextSize] = {};
  char text_font[PaintStrokeNameSize] = {};
  int32_t start_frame = 0, end_frame = 0, brush_type = 0;
  int32_t brush_size_source = 0, brush_rate_source = 0, brush_pressure_source = 0,
          brush_noise_source = 0, brush_jitter_source = 0, brush_direction_source = 0,
          brush_roll_source = 0, brush_colour_source = 0;
  PaintShape* shapes = nullptr;
  uint8_t shape_interp = 0;
  int32_t shapeCount = 0;
  int32_t pointCount = 0;
  int32_t pointCapacity = 0;
  void* data_points = nullptr;
  void* left_tangent_data_points = nullptr;
  void* right_tangent_data_points = nullptr;
  void* auto_continuity_tangent_data_points = nullptr;
  ChannelStruct* channels = nullptr;  // copy of the whole channel tree
  int32_t gradient_type = 0;
};

struct PaintStroke {
  char* name = nullptr;
  char* paste_prefix_name = nullptr;
  char* paste_name = nullptr;
  char* colour_correct_name = nullptr;
  uint8_t type = 0;
  uint8_t alternate_define = 0;
  uint8_t paste_blend_type = 0;
  uint8_t fill_channel_select = 0;
  uint8_t fill_colour_space = 0;
  uint8_t draw_type1 = 0;
  uint8_t selected = 0;
  uint8_t hide = 0;
  uint8_t aux_draw_type = 0;
  uint8_t point_interp = 0;
  int16_t medium = 0;
  int16_t maskmode = 0;
  int16_t filter_on = 0;
  char filter_name[PaintStrokeNameSize] = {};
  char text_string[PaintStrokeTextSize] = {};
  char text_font[PaintStrokeNameSize] = {};
  TextSegments* textOutline = nullptr;
  int32_t start_frame = 0;
  int32_t end_frame = 0;
  int32_t brush_type = 0;

  // Channel tree, first part: the root, "brush" and its leaves (the noise slot stays null).
  ChannelStruct* chRoot = nullptr;
  ChannelStruct* chBrush = nullptr;
  ChannelStruct* chBrushSize = nullptr;
  ChannelStruct* chBrushRate = nullptr;
  ChannelStruct* chBrushPressure = nullptr;
  ChannelStruct* chBrushNoise = nullptr;
  ChannelStruct* chBrushJitter = nullptr;
  ChannelStruct* chBrushDirection = nullptr;
  ChannelStruct* chBrushRoll = nullptr;
  ChannelStruct* chBrushColor = nullptr;

  int32_t brush_size_source = 0;
  int32_t brush_rate_source = 0;
  int32_t brush_pressure_source = 0;
  int32_t brush_noise_source = 0;  // pairs with the null noise slot; nothing reads it
  int32_t brush_jitter_source = 0;
  int32_t brush_direction_source = 0;
  int32_t brush_roll_source = 0;
  int32_t brush_colour_source = 0;
  int32_t gradient_type = 0;

  // Channel tree, second part.
  ChannelStruct* chGradient = nullptr;
  ChannelStruct* chGradStart = nullptr;
  ChannelStruct* chGradEnd = nullptr;
  ChannelStruct* chGradStartX = nullptr;
  ChannelStruct* chGradStartY = nullptr;
  ChannelStruct* chGradEndX = nullptr;
  ChannelStruct* chGradEndY = nullptr;
  ChannelStruct* chGradStartColour = nullptr;
  ChannelStruct* chGradStartR = nullptr;
  ChannelStruct* chGradStartG = nullptr;
  ChannelStruct* chGradStartB = nullptr;
  ChannelStruct* chGradStartA = nullptr;
  ChannelStruct* chGradEndColour = nullptr;
  ChannelStruct* chGradEndR = nullptr;
  ChannelStruct* chGradEndG = nullptr;
  ChannelStruct* chGradEndB = nullptr;
  ChannelStruct* chGradEndA = nullptr;
  ChannelStruct* chColour1 = nullptr;
  ChannelStruct* chColour1R = nullptr;
  ChannelStruct* chColour1G = nullptr;
  ChannelStruct* chColour1B = nullptr;
  ChannelStruct* chColour2 = nullptr;
  ChannelStruct* chColour2R = nullptr;
  ChannelStruct* chColour2G = nullptr;
  ChannelStruct* chColour2B = nullptr;
  ChannelStruct* chTransform = nullptr;
  ChannelStruct* chCX = nullptr;
  ChannelStruct* chCY = nullptr;
  ChannelStruct* chRX = nullptr;  // never created
  ChannelStruct* chRY = nullptr;  // never created
  ChannelStruct* chRZ = nullptr;
  ChannelStruct* chTX = nullptr;
  ChannelStruct* chTY = nullptr;
  ChannelStruct* chTZ = nullptr;  // never created
  ChannelStruct* chSX = nullptr;
  ChannelStruct* chSY = nullptr;
  ChannelStruct* chSZ = nullptr;  // never created
  ChannelStruct* chColour3 = nullptr;
  ChannelStruct* chColour3R = nullptr;
  ChannelStruct* chColour3G = nullptr;
  ChannelStruct* chColour3B = nullptr;
  ChannelStruct* chShape = nullptr;
  ChannelStruct* chShapeN = nullptr;
  ChannelStruct* chWireframe = nullptr;
  ChannelStruct* chWireWidth = nullptr;
  ChannelStruct* chCutout = nullptr;
  ChannelStruct* chEmboss = nullptr;
  ChannelStruct* chEmbossOffset = nullptr;
  ChannelStruct* chEmbossLdir = nullptr;
  ChannelStruct* chShadow = nullptr;
  ChannelStruct* chShadShearX = nullptr;
  ChannelStruct* chShadShearY = nullptr;
  ChannelStruct* chShadScaleX = nullptr;
  ChannelStruct* chShadScaleY = nullptr;
  ChannelStruct* chShadColour = nullptr;
  ChannelStruct* chShadSoftness = nullptr;
  ChannelStruct* chFill = nullptr;
  ChannelStruct* chFillSoftness = nullptr;
  ChannelStruct* chFillRange = nullptr;
  ChannelStruct* chMask = nullptr;
  ChannelStruct* chMaskA = nullptr;
  ChannelStruct* chText = nullptr;
  ChannelStruct* chTextSize = nullptr;
  ChannelStruct* chTextKern = nullptr;
  ChannelStruct* chTextItalic = nullptr;

  // Size, kern, italic slant and subdivision the cached text outline was made for.
  int32_t textOutlineKey[4] = {};
  float clone[4] = {};  // offset x, y, origin x, y
  int16_t framebuffer_size[2] = {};
  float framebuffer_center[2] = {};
  PaintShape* shapes = nullptr;
  uint8_t shape_interp = 0;
  int32_t shapeCount = 0;
  uint8_t data_points_size = 0;
  uint8_t data_points_type = 0;  // 0 float, 1 signed 16-bit
  int32_t pointCount = 0;
  // Points every allocated point array has room for (at least pointCount); whoever replaces the
  // arrays sets it, so that appending knows when to grow.
  int32_t pointCapacity = 0;
  void* data_points = nullptr;
  void* left_tangent_data_points = nullptr;
  void* right_tangent_data_points = nullptr;
  void* auto_continuity_tangent_data_points = nullptr;
  int16_t paste_sequence = 0;
  int16_t paste_sequence_start = 0;
  int16_t paste_sequence_end = 0;
  int32_t savedFlag = 0;
  PaintStrokeSaved saved;
  // The stroke's own colour1..3 "r", "g", "b" and brush "color" while cut parameters replace them.
  ChannelStruct* parkedChannels[PaintStrokeParkedChannels] = {};
  float transform_position[2] = {};
  float bbox[4] = {};  // x min, y min, x max, y max in canvas image coordinates
  float orig_cxy[2] = {};
  // Serial number given at allocation, never reused: the geometry undo recognises a stroke by it,
  // so a new stroke at a freed stroke's address is never taken for the old one.
  uint32_t serial = 0;
  PaintStroke* next = nullptr;
  PaintStroke* previous = nullptr;
};
