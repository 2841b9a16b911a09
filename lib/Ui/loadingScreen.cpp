#include "lib/Ui/loadingScreen.hpp"

namespace {
constinit bool GLoadingScreenShown = false;
} // namespace

bool IsLoadingScreenShown() { return GLoadingScreenShown; }
void SetLoadingScreenShown(bool shown) { GLoadingScreenShown = shown; }
