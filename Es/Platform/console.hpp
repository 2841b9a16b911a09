#pragma once
// The program's terminal and its environment settings: whether standard
// input and output are terminals, writing to standard output and error, reading a line
// of standard input with a time limit.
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
// Writes the text to standard error.
void WriteStandardError(std::string_view text);

enum class ConsoleRead { Line, TimedOut, Closed };
// One line of standard input (without its line end) within timeoutMs
// (0xFFFFFFFF: no limit). Closed at the end of input.
ConsoleRead ReadStandardInputLine(std::string &line, uint32_t timeoutMs);

} // namespace Platform
