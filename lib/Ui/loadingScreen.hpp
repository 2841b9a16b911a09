#pragma once
// Whether the application shows its loading screen: while it is up, a
// clear of the world keeps the title and cut effects and the music, which
// the loading screen itself shows and plays.

bool IsLoadingScreenShown();
void SetLoadingScreenShown(bool shown);
