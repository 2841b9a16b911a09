#pragma once
// The bank of road type records the world's roads share.

// Empties and frees the bank (the converter's per-job trim calls it).
void ClearRoadTypeBank();
