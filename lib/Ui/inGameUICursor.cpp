// The head-up display's command cursor: its textures by cursor mode, the
// lock markers around a locked target, the cursor's mark with its spread
// sections and its tactical copy, and the texts of the target under it.
#include "lib/Ui/inGameUI.hpp"

void InGameUI::DrawCursor(const Camera *, AIBrain *, bool) {}
