#pragma once
// The zolvatex program: converts one picture into a texture file, or every
// picture of a folder tree into texture files beside the sources. Messages go
// to standard output; what the libraries report goes to the debugger output.
//
//   zolvatex [options] <source> [<destination>]
//   options: -size=<n>   the largest side of a one-file conversion

#include <cstdint>

namespace zolvatex {

// Selects the configuration behaviour of this program and installs the
// preprocessor (done by RunZolvatex; tests that load hints call it first).
void InitTextureConverter();

// The main function; returns the exit code (0 success, 1 usage, a failed
// hints check or a failed conversion).
int RunZolvatex(int argc, const char *const *argv);

// One picture with the size limit of its texture information, timed.
int32_t ConvertTextureTimed(const char *destination, const char *source, int32_t sizeOption);
// A file (destination beside it) or a folder tree / pattern. Returns 0;
// files that fail are counted (FailedFileCount) and the scan goes on.
int32_t ConvertFolderOrFile(const char *source);
// Loads, checks, reduces to the limit (above 1) and saves one picture;
// prints the "source->destination" line and, on failure, the error line.
// 0 or -1.
int32_t ConvertPicture(const char *destination, const char *source, int32_t limit);
// Prints "Error (%s) %s->%s".
void ReportConversionError(const char *error, const char *source, const char *destination);

// Files that failed in folder mode since the start of the run.
int32_t FailedFileCount();

} // namespace zolvatex
