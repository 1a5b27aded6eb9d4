// Drawing and picking of motion paths in a 3D view through a camera: the curve as its
// samples or as one vertex a frame of the timing channel (the spacing shows speed), tangent
// lines, and square handles about five pixels wide at keys and tangent points, picked in the
// GL's pick mode. Immediate mode in the caller's window; nothing is cached.
#pragma once

#include <cstdint>

#include "channels/chCamera.h"
#include "channels/chPath.h"

void ChPathDisplaySetLineStyles(int16_t continuous, int16_t broken);
// By frames when asked and the timing channel's first and last keys are at most ChMaxKeys
// frames apart; otherwise (fewer than two timing keys, or a span no view could walk) as samples.
void ChPathDrawSpline(ChPathStruct* path, int32_t byFrames);
// Mode 0 keys and both tangent points, 1 keys, 2 left and 3 right tangent points; modes 1 to
// 3 name each handle by its key index. The caller has loaded an identity matrix and
// ortho2(-1, 1, -1, 1).
void ChPathDrawHandles(ChPathStruct* path, ChCameraStruct* camera, int32_t mode);
void ChPathDraw(ChPathStruct* path, ChCameraStruct* camera, int32_t byFrames,
                int32_t showHandles);
// 1 with what (ChPathWhatKey, ChPathWhatLeftTangent or ChPathWhatRightTangent) and the key
// index of the handle under the pointer, tangents first; 0 with both -1.
int32_t ChPathHandlesPick(ChPathStruct* path, ChCameraStruct* camera, int32_t withTangents,
                          int32_t* what, int32_t* index);
int32_t ChPathPick(ChPathStruct* path, ChCameraStruct* camera);
int32_t ChPathArrayPick(ChPathStruct** paths, int32_t count, ChCameraStruct* camera,
                        int32_t* index);
