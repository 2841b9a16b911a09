#pragma once
// The lines of the preload list "preload.ini": "name:start:size" with start
// and size in hexadecimal; empty lines and lines beginning with '#' are
// skipped by the reader.

#include <cstdint>
#include <functional>

#include "Es/Strings/rString.hpp"

class QIStream;

// Parses one line as "%[^:]:%x:%x": the name (every character up to the
// first ':', at least one), then start and size. False unless all three
// fields are there.
bool ParsePreloadLine(const char *line, RString &name, uint32_t &start, uint32_t &size);

// Whether a name from the list stays inside the working folder (not an
// absolute host path, no ".." component).
bool IsPreloadNameInside(const char *name);

// Reads a list from a stream, line by line (at most 1023 characters a line;
// CR, LF and CR LF end lines): calls entry for every line that parses and
// names a file inside the working folder, until entry returns false.
// Returns the lines counted: every line that is neither empty nor a comment.
using PreloadEntryFunction = std::function<bool(const RString &name, uint32_t start, uint32_t size)>;
int ReadPreloadList(QIStream &in, const PreloadEntryFunction &entry);
