// Geometry curves: the parametric curves of the curve library as the outlines and holes of
// planar faces, created for a known number of control points, stored as keyword tokens inside
// scene and Action files, copied, disposed and switched between sampling modes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "channels/chIO.h"
#include "channels/crv.h"

// The vocabularies of the token block, each ending with "END_OF_TABLE".
extern const ChFlagTableEntry geCurveTypeTable[];
extern const ChFlagTableEntry geCurveSubdivisionTable[];
extern const ChFlagTableEntry geCurveFlagsTable[];
extern const ChFlagTableEntry geCurveSegmentTable[];

// A record with room for n control points, all other fields 0; null with a message when the
// memory cannot be had.
CurveStruct* geCurveCreate(int32_t n);
// Reads a block up to "CurveEnd"; null for a block it cannot read, freeing what it made.
CurveStruct* geCurveRead(FILE* file);
void geCurveWrite(FILE* file, const CurveStruct* curve);
CurveStruct* geCurveCopy(const CurveStruct* curve);
void geCurveDispose(CurveStruct* curve);
// Mode STEP (value truncated), STRIDE or CHORD; another mode prints a message.
void geCurveChangeSubDiv(CurveStruct* curve, int32_t mode, float value);
