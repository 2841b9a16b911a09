#pragma once
// The parts of a file's name: the folder part, the file name and its
// extension. Names separate folders with '\' and accept '/' as well, so both
// end the folder part; a '.' counts as the start of an extension only inside
// the file name.
#include <cstddef>
#include <string_view>

// Where the file name begins: just after the last '\' or '/', 0 when the name
// has neither.
size_t FileNameStart(std::string_view name);

// The file name: the part after the last '\' or '/' (the whole name when it
// has neither). The pointer form points into the name.
std::string_view FileNamePart(std::string_view name);
const char *FileNamePart(const char *name);

// Where the extension begins: the last '.' of the file name, or the length of
// the name when the file name has none.
size_t ExtensionStart(std::string_view name);

// The extension with its '.' ("" when the file name has none). The pointer
// form points into the name: at the '.', or at the terminating zero.
std::string_view FileExtension(std::string_view name);
const char *FileExtension(const char *name);
