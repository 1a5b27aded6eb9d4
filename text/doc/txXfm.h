// The animated 2D transform of a text layer, paragraph or ruler: rotation, translation, scale
// and shear as a tree of channels that the curve editor keys, composed into a 4x4 matrix on
// the graphics matrix stack, and the on-screen marker that shows and picks it.
//
// Units: translation in the units of the owner's space, rotation and shear in degrees, scale
// in percent.
#pragma once

#include <cstdint>

#include "channels/channel.h"
#include "platform/irisgl/gl.h"

// Embedded by value in its owner (never allocated by itself); the owner is zeroed when it is
// made, so the pivot flag starts at 0 and the offset at null.
struct TxXfm {
  ChannelStruct* group;             // named by the owner; parent of every channel below
  ChannelStruct* rotation;          // "rotation", degrees about z
  ChannelStruct* scaleGroup;        // "scale"
  ChannelStruct* scaleX;            // "x" under "scale", percent
  ChannelStruct* scaleY;            // "y" under "scale", percent
  ChannelStruct* shearGroup;        // "shear"; clips its children to -60 ... 60
  ChannelStruct* shearX;            // "x" under "shear", degrees
  ChannelStruct* shearY;            // "y" under "shear", degrees
  ChannelStruct* translationGroup;  // "translation"
  ChannelStruct* translationX;      // "x" under "translation"
  ChannelStruct* translationY;      // "y" under "translation"
  ChannelStruct* speed;             // "speed" under "translation", hidden; read by nothing here
  float centre[3];                  // pivot of rotation and scale, added to the translation
  int32_t pivot;                    // nonzero: the offset is a pivot; zero: the owner is centred
  float* offset;                    // 2 floats owned by the owner, or null
  Matrix matrix;                    // the last matrix TxXfmSet computed
};

// While nonzero (it starts at 1), the change hooks of transform channels evaluate their
// channel at the frame they are given; the text module holds it at 0 during curve drags.
extern int32_t txChnGoFrame;
// The neutral model matrix.
extern const Matrix txIdentMat;

// Builds the channel tree under a group of the given name (copied), with its defaults and the
// change hook, sets the centre to 0 and the matrix to the identity. The pivot flag and the
// offset are left as they are. When memory runs short the record is left without a tree.
void TxXfmInit(TxXfm* xfm, const char* groupName);
// Takes the group out of its parent and frees the whole tree; the channel references are
// cleared.
void TxXfmEmpty(TxXfm* xfm);
// Default values (position[2]) and current values of translation x and y.
void TxXfmSetDefPos(TxXfm* xfm, const float position[2]);
void TxXfmSetPos(TxXfm* xfm, const float position[2]);
// Scales the keys of translation x and y about 0 by factors[0] and factors[1].
void TxXfmScaleTranslation(TxXfm* xfm, const float factors[2]);
// Every animated channel of the tree takes its value at the frame.
void TxXfmGoFrame(TxXfm* xfm, float frame);
// The transform's matrix from the current channel values; the current graphics matrix is
// left as it was (a window must be current).
void TxXfmCalcMat(Matrix matrix, TxXfm* xfm);
// Computes the record's own matrix and multiplies it onto the current graphics matrix.
void TxXfmSet(TxXfm* xfm);
void TxXfmSetCentre(TxXfm* xfm, const float centre[2]);
// Stores the owner's offset point and the pivot flag; a null offset switches the offset off.
void TxXfmSetOffset(TxXfm* xfm, float* offset, int32_t pivot);
// Copies keys, settings and current values of every channel, and the centre, of source onto
// destination; the destination keeps its own offset and pivot flag.
void TxXfmCopy(TxXfm* destination, TxXfm* source);
// Multiplies a shear of the given angles (degrees) onto the current graphics matrix: a point
// (x, y) becomes (x + y f(angleX), y + x f(angleY)). The outline fonts slant glyphs with it.
void shear(float angleX, float angleY);
// Draws the transform's marker at the given size: mode 4 the pickable axis (names 1 for the
// x arm, 2 for the y arm, 0 for the centre square), mode 8 a blue bar, mode 16 a red bar.
void TxXfmDrawAxis(TxXfm* xfm, float size, int32_t mode);
