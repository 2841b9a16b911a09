/*
 * Keeps one counted reference to the open screen and a separate shown flag; SetLoadingScreen
 * changes both, SetLoadingScreenShown the flag alone, without opening or closing a screen.
 */
#include "lib/Ui/loadingScreen.hpp"

namespace {
constinit bool GLoadingScreenShown = false;
Ref<LoadingScreen> &TheLoadingScreen() {
  static Ref<LoadingScreen> screen;
  return screen;
}
} // namespace

bool IsLoadingScreenShown() { return GLoadingScreenShown; }
void SetLoadingScreenShown(bool shown) { GLoadingScreenShown = shown; }

LoadingScreen *GetLoadingScreen() { return TheLoadingScreen().GetRef(); }
void SetLoadingScreen(LoadingScreen *screen) {
  TheLoadingScreen() = screen;
  SetLoadingScreenShown(screen != nullptr);
}
