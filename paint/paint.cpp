#include "paint/paint.h"

// The paint module's brushes, palette and windows arrive with it; the recovery steps do
// nothing, as the module's own capture and apply leave nothing to undo.
void PaintInit() {}
void PaintUnInit() {}
void PaintCaptureUnInit() {}
void PaintApplyUnInit() {}

MenuFunctionRecord PaintMenuFunctions[] = {MENU_TABLE_END};
const ConfigCommand PaintConfigCommands[] = {{nullptr, 0, 0, nullptr}};
int PaintConfig(const char* line) { return ConfigParseCommands(line, PaintConfigCommands); }
