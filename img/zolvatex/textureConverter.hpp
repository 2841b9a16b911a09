#pragma once
// The zolvatex program: converts one picture into a texture file, or every
// picture of a folder tree into texture files beside the sources. Progress
// and results go to standard output, failures (usage after a faulty command
// line, "Error (...)" lines, "Nothing matches") to standard error; what the
// libraries report goes to the debugger output.
//
//   zolvatex [options] <source> [<destination>]
//   options: -size=<n>   the largest side of the texture
//            -h, --help  the usage with every option explained

#include <cstdint>

namespace zolvatex {

// Selects the configuration behaviour of this program and installs the
// preprocessor (done by RunZolvatex; tests that load hints call it first).
void InitTextureConverter();

// The main function; returns the exit code (0 success or help, 1 usage
// after a faulty command line, a failed hints check or a failed conversion).
int RunZolvatex(int argc, const char *const *argv);

// One picture with the size limit of its texture information, timed.
int32_t ConvertTextureTimed(const char *destination, const char *source, int32_t sizeOption);
// A file (destination beside it) or a folder tree / pattern. Returns 0;
// files that fail are counted (FailedFileCount) and the scan goes on. A
// folder run converts pictures only (not textures), and skips a picture
// whose texture beside it is not older.
int32_t ConvertFolderOrFile(const char *source);
// Loads, checks, reduces to the limit (above 1) and saves one picture;
// prints the "source->destination" line and, on failure, the error line.
// 0 or -1.
int32_t ConvertPicture(const char *destination, const char *source, int32_t limit);
// Prints "Error (%s) %s->%s" on standard error.
void ReportConversionError(const char *error, const char *source, const char *destination);

// Files that failed in folder mode since the start of the run.
int32_t FailedFileCount();

} // namespace zolvatex
