#pragma once
// The stand-in for message boxes: the programs have no windows, so a box
// becomes the line "<title>: <text>" on standard error. Tests install a
// capture function to see the boxes instead.

namespace Platform {

void ShowMessageBox(const char *title, const char *text);

// A function that receives every box instead of standard error; nullptr
// restores standard error. Returns the previous capture function.
using MessageBoxCapture = void (*)(const char *title, const char *text);
MessageBoxCapture SetMessageBoxCapture(MessageBoxCapture capture);

} // namespace Platform
