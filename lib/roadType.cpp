#include "lib/roadType.hpp"

// No road type is loaded yet, so there is nothing to free.
void ClearRoadTypeBank() {}
