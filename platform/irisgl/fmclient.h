// The font manager calls (fminit, fmfindfont, fmscalefont, fmsetfont, fmprstr,
// fmgetstrwidth, fmgetfontinfo) and their types, declared with the rest of the layer.
//
// Fonts are the outline fonts of the fonts-dejavu-core package, rasterised by FreeType into
// one-bit glyphs, so that text is drawn in the current colour of any plane (pop-up and
// overlay planes, XOR drawing and write masks included) with the same pixels on every back
// end. Font names, compared without regard to case, blanks, "-" and "_":
//   - a file name of the package without ".ttf": "DejaVuSans-Bold", "dejavusansmono", ...;
//   - a family, "Sans", "Serif" or "Mono" (also "SansMono", "Fixed"), with or without the
//     "DejaVu" prefix, optionally followed by "Bold", "Oblique" or "Italic", "BoldOblique"
//     or "BoldItalic": "Sans-Bold", "serif italic", "Mono".
//   - "Times-Roman", "Times-Bold", "Times-Italic" and "Times-BoldItalic": the faces of the
//     same metrics of the fonts-urw-base35 package.
// Other names are not found (fmfindfont gives 0). A found font has size 1: fmscalefont gives
// a handle whose em square is `scale` pixels high; asking again for a font of the same face
// and size gives the same handle. Handles are counted: fmfreefont frees a handle once every
// fmfindfont or fmscalefont that gave it out has been matched by a fmfreefont.
#pragma once

#include "platform/irisgl/gl.h"

namespace irisgl {

// The folder the fonts are read from (default /usr/share/fonts/truetype/dejavu).
void setFontDirectory(const char* path);

}  // namespace irisgl
