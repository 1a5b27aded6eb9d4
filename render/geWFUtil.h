// Line, token, smoothing-group and material helpers of the Wavefront model reader. Their
// state (the token position, the polyhedron entries, the material table) is module-wide and
// lasts from one geInitWavefrontUtil to the next: one import at a time.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int32_t geWFLineSize = 4000;

// Reads the next logical line into line (geWFLineSize characters): up to a newline, which is
// kept, or 3999 characters; a backslash drops the rest of its line and joins the next one.
// Null at the end of the file when nothing was read.
char* geGetLine(FILE* stream, char* line);
// Copies the next token (characters above code 32) into token and skips the blanks after it;
// the number of characters consumed, 0 when the line is exhausted.
int32_t geGetNextToken(const char* line, char* token);
int32_t geGetString(const char* line, char* token);
// The next token as a decimal integer or a float; 0 when no token was left (value unwritten).
int32_t geGetInt(const char* line, int32_t* value);
int32_t geGetFloat(const char* line, float* value);
// Splits a face corner v, v/t, v//n or v/t/n in place; fields not named are 0. 1 for the two
// full forms v/t/n and v//n.
int32_t geParseFaceToken(char* token, int32_t* v, int32_t* t, int32_t* n);

void geInitWavefrontUtil();
// Appends an entry with no smoothing group and no polygons with normals; false when the
// table cannot grow.
bool geAddPolyhedronEntry();
int32_t geSmoothGroupExists(int32_t group, int32_t* index);
void geSetSmoothGroup(int32_t index, int32_t group);
int32_t geHasASmoothGroup(int32_t index);
void geIncrPolygWithVNormals(int32_t index);
int32_t geNumPolygWithVNormals(int32_t index);
// Id (from 1, in order of first use) of the material of that name, added when new; -1 when
// the table cannot grow.
int32_t geGetMaterialId(const char* name);
// Renames the first material; its id, or -1 when there is none.
int32_t geSetDefaultMaterialName(const char* name);
