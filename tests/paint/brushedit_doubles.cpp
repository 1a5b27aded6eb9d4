// Test doubles of settings the brush editor and the paint animation use that a sibling branch
// has not yet delivered; each goes as soon as the real one is merged.
#include <cstdint>

// Stands in until SwipeY and Swipe3Y land: the menu layout switches, both off.
int32_t SwipeY = 0, Swipe3Y = 0;
