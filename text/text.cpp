#include "text/text.h"

int32_t FontInstallFlag = 0;

// The outline fonts and the titling module arrive with the text module; until then the
// menus keep the shell's own text routine.
void FontInit() {}
void FontUnInit() {}
void TextInit() {}
void TextUnInit() {}
