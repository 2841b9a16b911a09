/*
 * Building the road net does nothing here and leaves the landscape unchanged.
 */
#include "lib/landscape.hpp"

void Landscape::BuildRoadNet() {}
