#pragma once
// Whether the application shows its loading screen: while it is up, a
// clear of the world keeps the title and cut effects and the music, which
// the loading screen itself shows and plays.
//
// The loading screen object itself, in its least form: a screen that takes
// over the progress display's drawing and is stepped by the elapsed time.
// It records its steps.
#include <vector>

#include "Es/Types/refCount.hpp"

bool IsLoadingScreenShown();
void SetLoadingScreenShown(bool shown);

class LoadingScreen : public RefCount {
public:
  // One step of the screen by the elapsed seconds.
  virtual void Step(float seconds) { steps.push_back(seconds); }

  std::vector<float> steps;
};

// The application's loading screen; null when none is open.
LoadingScreen *GetLoadingScreen();
// Opens a screen (null: closes it); the shown flag follows.
void SetLoadingScreen(LoadingScreen *screen);
