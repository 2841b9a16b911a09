/*
 * Finds the last separator and the last dot by offset, so the view and pointer forms share one
 * search.
 */
#include "Es/Strings/nameParts.hpp"

size_t FileNameStart(std::string_view name) {
  size_t slash = name.find_last_of("\\/");
  return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string_view FileNamePart(std::string_view name) { return name.substr(FileNameStart(name)); }

const char *FileNamePart(const char *name) { return name + FileNameStart(name); }

size_t ExtensionStart(std::string_view name) {
  size_t dot = name.rfind('.');
  // A dot before the file name belongs to a folder: in "a.b\c" the dot at 1 precedes the start at
  // 4.
  if (dot == std::string_view::npos || dot < FileNameStart(name)) return name.size();
  return dot;
}

std::string_view FileExtension(std::string_view name) { return name.substr(ExtensionStart(name)); }

const char *FileExtension(const char *name) { return name + ExtensionStart(name); }
