#pragma once
// The hooks through which the engine core hands names taken from data
// (material stages, material files, surface files) to the program before it
// uses them. The base does the least: a texture name is used unchanged and
// every file name is accepted. A program installs its own object with
// SetDataNameFunctions; the base object is constant-initialised, so the hook
// is valid before any code runs.
#include "Es/Strings/rString.hpp"

class DataNameFunctions {
public:
  constexpr DataNameFunctions() = default;
  virtual ~DataNameFunctions() = default;
  DataNameFunctions(const DataNameFunctions &) = delete;
  DataNameFunctions &operator=(const DataNameFunctions &) = delete;

  // The name under which a texture named by data is loaded; empty when the
  // texture is not to be loaded at all. Base: the name unchanged.
  virtual RString TextureName(const char *name) { return RString(name); }
  // Whether a material or surface file named by data may be opened. A
  // program that refuses reports why itself. Base: true.
  virtual bool AcceptFileName(const char *name) { return true; }
};

// The installed hook object (never null).
DataNameFunctions &GetDataNameFunctions();
// Installs functions (not owned); null restores the base.
void SetDataNameFunctions(DataNameFunctions *functions);

// Whether a file named by data (a world file, a world class) may be opened:
// the installed hook's answer, and a name that leads outside the working
// folder is refused (logged) whatever the hook says.
bool AcceptDataFileName(const char *name);
