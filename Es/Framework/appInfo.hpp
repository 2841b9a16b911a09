#pragma once
// The application information hook: what the crash report and the debug
// windows ask of the program (version, build, its own report sections).
// GApplicationInfoFunctions refers to a base instance from program load; a
// program installs its own object and keeps the previous pointer.

#include <cstdint>

#include "Es/Platform/files.hpp"
#include "Es/Strings/rString.hpp"

class ApplicationInfoFunctions {
public:
  constexpr ApplicationInfoFunctions() = default;
  virtual ~ApplicationInfoFunctions() = default;

  // Stored in the stack dump header. Base: 0.
  virtual int32_t GetAppCode();
  // Printed as "Version %s.%d" with the build number. Base: "0.00".
  virtual const char *GetVersionText();
  // Base: 0.
  virtual int32_t GetBuildNumber();
  // The program's instance handle for creating windows. Base: null.
  virtual void *GetInstanceHandle();
  // Writes the application's own information into the crash report; the
  // report writes it once, when this returns true. Base: writes nothing.
  virtual bool WriteReportInfo(Platform::FileHandle report);
  // Context information of an exception report. Base: nothing.
  virtual void WriteReportContext(Platform::FileHandle report);
  // Called before an exception report is written. Base: nothing.
  virtual void OnExceptionReport(Platform::FileHandle report);
};

// The converter's hook: the base answers, and standard error is flushed
// before an exception report so that its last lines are not lost.
class QvAccessInfoFunctions : public ApplicationInfoFunctions {
public:
  constexpr QvAccessInfoFunctions() = default;
  void OnExceptionReport(Platform::FileHandle report) override;
};

extern ApplicationInfoFunctions *GApplicationInfoFunctions;

// Makes the converter's static QvAccessInfoFunctions object current;
// returns the previous hook.
ApplicationInfoFunctions *InstallConverterAppInfo();

// Folder of the default profile under the user's documents folder.
RStringB GetProfileFolderName();
// Folder under the user's documents folder holding one folder per other
// profile.
RStringB GetOtherProfilesFolderName();
