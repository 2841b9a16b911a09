#pragma once
// The make interface: the hook through which engine code and the converter
// ask for a derived file (a texture made from a picture, a texture copied into
// the textures folder), and the converter's implementation that starts the
// external make tool as child processes, at most a set number at once.
#include <cstdint>
#include <string>
#include <vector>

#include "Es/Platform/paths.hpp"
#include "Es/Platform/process.hpp"
#include "Es/Strings/rString.hpp"

class FileMakeFunctions {
public:
  constexpr FileMakeFunctions() = default;
  virtual ~FileMakeFunctions() = default;
  // Makes destination from source. Negative: failure. With a process
  // out-pointer the implementation may leave the child running and hand it
  // over; without one it returns when the destination has been produced.
  // Base: reports "Make not available (requested by '%s')" and fails.
  virtual int32_t Make(const char *source, const char *destination, const char *toolName,
                       Platform::Process *process);
};

extern FileMakeFunctions *GFileMakeFunctions;

// Starts the registered make tool with the argument vector
//   <path><exe> -C <working folder> <source> <destination>
// in the folder <path>.
class PlorvexFunctions : public FileMakeFunctions {
public:
  constexpr PlorvexFunctions() = default;
  int32_t Make(const char *source, const char *destination, const char *toolName,
               Platform::Process *process) override;
};

class TervalonPlorvexFunctions : public PlorvexFunctions {
public:
  constexpr TervalonPlorvexFunctions() = default;
};

// Makes the converter's make object the global make interface.
void InstallMakeFunctions();

// One value of the make tool's registry key; empty on failure. reported is
// the registry path to name in a message.
RString ReadMakeToolRegistry(const char *valueName, RString &reported);

constexpr const char *MakeToolRegistryKey = "HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Plorvex";

// The make processes still running, in the order they were started.
class MakeProcessList {
public:
  MakeProcessList() = default;
  // Waits for every process still running.
  ~MakeProcessList();
  MakeProcessList(const MakeProcessList &) = delete;
  MakeProcessList &operator=(const MakeProcessList &) = delete;

  // Index of the running make whose output is the name (same text), or -1.
  int Find(const char *output) const;
  // Lists a started make, then waits until fewer than the limit run.
  void Add(const char *output, Platform::Process process);
  // While the count is not below the limit, waits for any listed process to
  // end and removes it.
  void WaitForSlot();
  // Waits for the listed make at index to end and removes it.
  void WaitFor(int index);
  void WaitForAll();

  int Count() const { return static_cast<int>(_items.size()); }
  int32_t Limit() const { return _limit; }
  // Values below 1 give 1.
  void SetLimit(int32_t limit) { _limit = limit < 1 ? 1 : limit; }

private:
  struct Item {
    RString output;
    Platform::Process process;
  };
  // Reports a child that ended with a non-zero code.
  void Finished(Item &item, uint32_t exitCode);
  std::vector<Item> _items;
  int32_t _limit = 1;
};

MakeProcessList &GMakeProcesses();

// The name under which a texture is to be loaded: a ".tga" or ".png" name
// becomes the ".paa" name beside it, made when missing or older than the
// picture. A name that leads outside the working folder is refused (error
// reported, empty result).
RString MakeTextureFromSource(const char *name);
// With always set, a texture is made from its picture once per run whatever
// the times of the two (the "-always" option); otherwise only when the
// texture is missing or older than the picture.
void SetAlwaysMakeTextures(bool always);
// How many texture makes this run has started.
int32_t TextureMakesStarted();
// Produces destination as a copy of source through the make tool; negative
// on failure (LastMakeFailure says why; the caller counts it).
int MakeTextureCopy(const char *source, const char *destination);
// Why the last make that failed at once (not a child that ended with an
// error later) failed, in words for the failure's line.
std::string LastMakeFailure();

// Data names from content are checked by the platform layer's one check.
using Platform::IsSafeDataName;

// Failures that make the run end with exit code 1 (conversions that failed,
// makes that failed, refused names). The walk goes on after each.
void NoteConversionFailure();
int32_t ConversionFailureCount();
// A texture that could not be made or copied, or that is nowhere: a failure
// of the run that the closing count gives per texture, not per file of the
// walk that asked for it.
void NoteTextureFailure();
int32_t TextureFailureCount();
// Textures the make tool made or copied in this run (a child that ended
// with exit code 0).
int32_t TexturesMadeCount();
// Starts a run: no failures, no makes, and a missing make-tool key is
// reported anew.
void ResetConversionFailures();
