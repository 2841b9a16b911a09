#pragma once
// The program's terminal and its environment settings: whether standard
// input and output are terminals, writing to standard output and error, reading a line
// of standard input with a time limit, and the stop requests a user sends
// from outside (Ctrl-C, kill, a closed terminal).
#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

// The value of an environment setting; empty when unset.
std::string EnvironmentValue(std::string_view name);

// True when standard input and standard output are both terminals.
bool StandardStreamsAreTerminals();

// Writes the text to standard output and flushes it.
void WriteStandardOutput(std::string_view text);
// Flushes what the C library holds of standard output. False when a write
// failed; the failure is kept for CheckStandardOutputAtExit.
bool FlushStandardOutput();
// Makes a run whose standard output could not be written whole end with exit
// code 1, as the standard tools do: when the process exits, what is left of
// standard output is flushed, and a write that failed (here or earlier, a
// full disk, a closed descriptor) is reported on standard error as
// "<program>: cannot write the standard output: <reason>". Call it in main
// after SetCommandLine (process.hpp), which gives the program's name.
void CheckStandardOutputAtExit();
// Writes the text to standard error.
void WriteStandardError(std::string_view text);

enum class ConsoleRead { Line, TimedOut, Closed, Stopped };
// One line of standard input (without its line end) within timeoutMs
// (0xFFFFFFFF: no limit). Closed at the end of input; Stopped, at once and
// without waiting, once a caught stop signal has arrived (CatchStopSignals).
ConsoleRead ReadStandardInputLine(std::string &line, uint32_t timeoutMs);

// Stop requests: SIGINT (Ctrl-C), SIGTERM and SIGHUP. A program that must end
// its work in order (undo what it has begun) catches them: a signal then
// only records itself, and the program looks at StopSignal() where it can
// stop. Installed once; later calls do nothing.
void CatchStopSignals();
// The first stop signal that arrived since the handlers were installed (or
// since ForgetStopSignal), 0 when none.
int StopSignal();
// "SIGINT", "SIGTERM" or "SIGHUP" for a stop signal, else "signal <n>".
std::string StopSignalName(int signal);
// Forgets a stop signal that arrived (for tests).
void ForgetStopSignal();

} // namespace Platform
