#pragma once
// The debugger output of the host. Where lines go is set by the environment
// variable CT_DEBUG_OUTPUT: unset or empty, standard error (so a user sees
// why a conversion failed); "off", nowhere; anything else names a file the
// lines are appended to. Tests read that file, or install a capture function
// of their own.

namespace Platform {

// Writes text as it stands (no newline is added).
void DebugOutput(const char *text);

// True when DebugOutput writes to standard error (no file, no capture), so a
// caller that also prints a line on standard error prints it once.
bool DebugOutputIsStandardError();

// Lines written only for the system's own developers (teardown statistics,
// leak reports): they go where DebugOutput goes when that is a file or a
// capture function, and to standard error only in a build with assertions,
// never to the console of a release build.
void DeveloperOutput(const char *text);

// False when DeveloperOutput would drop what it is given, so a caller can
// skip making the line.
bool DeveloperOutputWanted();

// A function that receives every debugger-output text instead of the sink;
// nullptr restores the sink. Returns the previous capture function.
using DebugOutputCapture = void (*)(const char *text);
DebugOutputCapture SetDebugOutputCapture(DebugOutputCapture capture);

} // namespace Platform
