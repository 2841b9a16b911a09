#pragma once
// The system mouse pointer. The host may have no pointer of its own, so the
// platform layer keeps a virtual one, process-local, in screen pixels: the
// game moves it and input code reads it. The application's main window has
// a client area whose top-left corner lies at a screen point (0, 0 until
// the window layer sets it).
namespace Platform {

void SetSystemCursorPosition(int x, int y);
void GetSystemCursorPosition(int &x, int &y);

// Whether the system swaps the left and right mouse buttons. The host has
// no such setting: false unless set (tests set it).
bool MouseButtonsSwapped();
void SetMouseButtonsSwapped(bool swapped);

void SetMainWindowClientOrigin(int x, int y);
// A client point of the main window as a screen point.
void MainWindowClientToScreen(int &x, int &y);

} // namespace Platform
