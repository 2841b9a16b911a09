#include "Es/Platform/systemCursor.hpp"

#include <atomic>

namespace Platform {

namespace {
std::atomic<int> GSystemCursorX{0}, GSystemCursorY{0};
std::atomic<int> GMainClientOriginX{0}, GMainClientOriginY{0};
} // namespace

void SetSystemCursorPosition(int x, int y) {
  GSystemCursorX = x;
  GSystemCursorY = y;
}

void GetSystemCursorPosition(int &x, int &y) {
  x = GSystemCursorX;
  y = GSystemCursorY;
}

void SetMainWindowClientOrigin(int x, int y) {
  GMainClientOriginX = x;
  GMainClientOriginY = y;
}

void MainWindowClientToScreen(int &x, int &y) {
  x += GMainClientOriginX;
  y += GMainClientOriginY;
}

namespace {
bool GMouseButtonsSwapped = false;
} // namespace

bool MouseButtonsSwapped() { return GMouseButtonsSwapped; }
void SetMouseButtonsSwapped(bool swapped) { GMouseButtonsSwapped = swapped; }

} // namespace Platform
