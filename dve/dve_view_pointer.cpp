// The 3D view's own use of a press in the viewer. Until the view takes presses for its drags
// and picks, it takes none, and the viewer drags the current channel.
#include "dve/dve.h"

int32_t DveViewPointer() { return 0; }
