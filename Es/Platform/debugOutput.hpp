#pragma once
// The debugger output of the host. Lines written here go to the file named by
// the environment variable CT_DEBUG_OUTPUT (appended), else nowhere. Tests
// read that file, or install a capture function of their own.

namespace Platform {

// Writes text as it stands (no newline is added).
void DebugOutput(const char *text);

// A function that receives every debugger-output text instead of the file;
// nullptr restores the file sink. Returns the previous capture function.
using DebugOutputCapture = void (*)(const char *text);
DebugOutputCapture SetDebugOutputCapture(DebugOutputCapture capture);

} // namespace Platform
