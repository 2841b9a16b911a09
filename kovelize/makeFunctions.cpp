/*
 * Makes .paa textures from .tga and .png pictures by running an external make tool, and counts
 * what succeeds and fails. InstallMakeFunctions routes the engine's data names here; a texture
 * name then passes the folder check, and MakeTextureFromSource compares file times and calls Make
 * through GFileMakeFunctions. When the engine can create textures in the background, the child
 * process goes into GMakeProcesses, which judges its exit code later; otherwise Make waits for it.
 * An output may therefore still be in the making when its name is returned, and whoever reads it
 * first has to Find it in the list and wait.
 */
#include "kovelize/makeFunctions.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "El/FileServer/fileServer.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/registry.hpp"
#include "Es/Platform/console.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/nameParts.hpp"
#include "kovelize/failureReasons.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"

namespace {

constexpr const char *MakeNotAvailableText = "Make not available (requested by '%s')";
constexpr const char *CannotReadRegistryText = "Cannot read registry %s\n";
constexpr const char *CannotRunText = "Error: %d Cannot run %s\n";
constexpr const char *MakeFailedText = "Make of %s failed (exit code %u)";
constexpr const char *RefusedNameText = "Texture name %s refused: it leads outside the working folder";
constexpr const char *NoRegistryReason = "the make tool is not registered";
// Said once, after the registry line: where the values were looked for.
constexpr const char *RegistryStoreText =
    "The registry store %s (%s) %s these lines:\n[%s]\npath=string:<the make tool's folder>/\n"
    "exe=string:<the make tool's file name>\n";
constexpr const char *CannotRunReason = "the make tool %s cannot be run: %s";
constexpr const char *ExitCodeReason = "the make tool ended with exit code %u";
constexpr const char *TextureMakeFailedText = "Making of texture %s from %s failed: %s\n";

// Counts failures of every kind, texture failures included. GTextureFailures is a subset of it, so
// the folder walk subtracts one from the other to judge a single file.
std::atomic<int32_t> GFailures{0};
// Whether this run has said that the make tool's registry key is missing.
std::atomic<bool> GRegistryReported{false};
std::atomic<int32_t> GMakesStarted{0};
std::atomic<int32_t> GTextureFailures{0};
std::atomic<int32_t> GTexturesMade{0};
// Why the last make that failed at once failed, for the line of its caller.
std::string GLastMakeFailure;
bool GAlwaysMake = false;
// The textures made in this run, so that "-always" makes each once.
std::vector<std::string> &MadeThisRun() {
  static std::vector<std::string> made;
  return made;
}

// In use until InstallMakeFunctions switches the pointer below; its Make refuses every request.
FileMakeFunctions GBaseMakeFunctions;
TervalonPlorvexFunctions GConverterMakeFunctions;

// Polling interval of the wait for any of several children.
constexpr uint32_t PollMs = 5;

} // namespace

FileMakeFunctions *GFileMakeFunctions = &GBaseMakeFunctions;

void NoteConversionFailure() { GFailures.fetch_add(1); }
int32_t ConversionFailureCount() { return GFailures.load(); }
// Raises both counters: after one failed model and one failed texture the totals are 2 and 1, and
// the difference of 1 is the model.
void NoteTextureFailure() {
  GTextureFailures.fetch_add(1);
  NoteConversionFailure();
}
int32_t TextureFailureCount() { return GTextureFailures.load(); }
int32_t TexturesMadeCount() { return GTexturesMade.load(); }
// Starts a new run: the registry message may be printed again and "-always" may make each texture
// once more. The GAlwaysMake setting itself is kept.
void ResetConversionFailures() {
  GFailures.store(0);
  GRegistryReported.store(false);
  GMakesStarted.store(0);
  GTextureFailures.store(0);
  GTexturesMade.store(0);
  MadeThisRun().clear();
}

void SetAlwaysMakeTextures(bool always) { GAlwaysMake = always; }
int32_t TextureMakesStarted() { return GMakesStarted.load(); }

int32_t FileMakeFunctions::Make(const char *source, const char *, const char *, Platform::Process *) {
  ShowErrorMessageLevel(3, MakeNotAvailableText, source);
  return -1;
}

namespace {
// Names from content that the engine core is about to use: every name is
// refused when it leads outside the working folder; a texture is made from
// its picture source where it has one.
class ConverterDataNames : public DataNameFunctions {
public:
  // An empty result means the name was refused; the refusal has then been printed and counted by
  // AcceptFileName.
  RString TextureName(const char *name) override {
    if (!AcceptFileName(name)) return RString();
    return MakeTextureFromSource(name);
  }
  bool AcceptFileName(const char *name) override {
    if (IsSafeDataName(name)) return true;
    PrintFailureLine(RefusedNameText, name);
    NoteConversionFailure();
    return false;
  }
};
ConverterDataNames GConverterDataNames;
} // namespace

void InstallMakeFunctions() {
  GFileMakeFunctions = &GConverterMakeFunctions;
  SetDataNameFunctions(&GConverterDataNames);
}

// Returns an empty string on failure. The text in reported then names what was missing: the key
// alone when the key does not exist, or key/value when only that value could not be read.
RString ReadMakeToolRegistry(const char *valueName, RString &reported) {
  reported = "HKEY_LOCAL_MACHINE/Software\\Kelmstor\\Plorvex";
  if (!Platform::RegistryKeyExists(MakeToolRegistryKey)) return RString();
  std::string text;
  if (Platform::RegistryReadString(MakeToolRegistryKey, valueName, text) != Platform::RegistryStatus::Ok) {
    reported = RString(FormatString("%s/%s", reported.Data(), valueName));
    return RString();
  }
  if (text.size() > 1023) text.resize(1023); // the value buffer holds 1024 bytes
  return RString(text.c_str());
}

// Returns -1 on failure and 0 otherwise. With a process argument, 0 only means that the child was
// started, and the caller must see to its exit code; without one, the child has ended with code 0.
int32_t PlorvexFunctions::Make(const char *source, const char *destination, const char *,
                               Platform::Process *process) {
  RString reported;
  RString path = ReadMakeToolRegistry("path", reported);
  // The second read is skipped when the first gave nothing, so that reported still names the first
  // value that was missing.
  RString exe = path.IsEmpty() ? RString() : ReadMakeToolRegistry("exe", reported);
  if (exe.IsEmpty()) {
    // Every make of the run fails the same way: the line is printed once.
    if (!GRegistryReported.exchange(true)) {
      fputs(FormatString(CannotReadRegistryText, reported.Data()), stderr);
      const std::string store = Platform::RegistryLocation();
      const bool named = !Platform::EnvironmentValue("CT_REGISTRY").empty();
      fprintf(stderr, RegistryStoreText,
              store.empty() ? "(none: neither CT_REGISTRY nor HOME is set)" : store.c_str(),
              named ? "named by CT_REGISTRY" : "the default; CT_REGISTRY names another",
              !store.empty() && Platform::FileExists(store) ? "needs" : "does not exist; it needs",
              MakeToolRegistryKey);
    }
    // Set on every failing call, also when the registry lines above were already printed, because
    // each caller prints its own line with this reason.
    GLastMakeFailure = NoRegistryReason;
    return -1;
  }
  // The child gets its arguments as a vector: no shell or joined command
  // line ever sees the names.
  std::string program = std::string(path.Data()) + exe.Data();
  std::vector<std::string> arguments{"-C", Platform::CurrentFolder(), source, destination};
  Platform::Process child;
  if (!Platform::SpawnProcess(program, arguments, child, path.Data())) {
    // Fetched before any output is written, since a later call could replace the error code.
    const int error = static_cast<int>(Platform::GetLastError());
    fprintf(stderr, CannotRunText, error, exe.Data());
    GLastMakeFailure =
        FormatString(CannotRunReason, Platform::ToHostPath(program).c_str(), ErrorCodeReason(error).c_str()).Data();
    return -1;
  }
  if (process) {
    *process = std::move(child);
    return 0;
  }
  uint32_t exitCode = 0;
  if (Platform::WaitProcess(child, Platform::WaitInfinite, exitCode) != Platform::WaitResult::Exited ||
      exitCode != 0) {
    // The caller counts the failure and prints its line with this reason.
    GLastMakeFailure = FormatString(ExitCodeReason, exitCode).Data();
    return -1;
  }
  return 0;
}

// ---- make processes -----------------------------------------------------------------

MakeProcessList &GMakeProcesses() {
  static MakeProcessList list;
  return list;
}

MakeProcessList::~MakeProcessList() { WaitForAll(); }

// Each WaitFor(0) erases the front item, which is what ends the loop.
void MakeProcessList::WaitForAll() {
  while (!_items.empty()) WaitFor(0);
}

// Compares the output name exactly, including case and slashes, so callers must pass it in the
// same form as they gave to Add.
int MakeProcessList::Find(const char *output) const {
  for (size_t i = 0; i < _items.size(); ++i)
    if (strcmp(_items[i].output.Data(), output) == 0) return static_cast<int>(i);
  return -1;
}

// May block. The new item already counts when the wait begins, so with a _limit of 4 the fourth
// Add returns only after one of the four has ended, which leaves a slot free for the next make.
void MakeProcessList::Add(const char *output, Platform::Process process) {
  _items.push_back(Item{RString(output), std::move(process)});
  WaitForSlot();
}

void MakeProcessList::Finished(Item &item, uint32_t exitCode) {
  if (exitCode != 0) {
    PrintFailureLine(MakeFailedText, item.output.Data(), exitCode);
    NoteTextureFailure();
  } else {
    GTexturesMade.fetch_add(1);
  }
}

// An index outside the list is ignored. The erase shifts later items down, so an index from Find
// holds only until the next wait or Add.
void MakeProcessList::WaitFor(int index) {
  if (index < 0 || index >= Count()) return;
  uint32_t exitCode = 0;
  Platform::WaitResult result = Platform::WaitProcess(_items[index].process, Platform::WaitInfinite, exitCode);
  // A wait that did not end in a normal exit is counted as a failure, with exit code 1.
  Finished(_items[index], result == Platform::WaitResult::Exited ? exitCode : 1u);
  _items.erase(_items.begin() + index);
}

void MakeProcessList::WaitForSlot() {
  // The check for an empty list ends the loop even if _limit is zero or less.
  while (Count() >= _limit && !_items.empty()) {
    // Any one of the children may end first: look at each in list order.
    bool removed = false;
    for (size_t i = 0; i < _items.size(); ++i) {
      uint32_t exitCode = 0;
      // A timeout of 0 only asks whether the child has ended, so a slow first child does not hide
      // a later one that is finished.
      Platform::WaitResult result = Platform::WaitProcess(_items[i].process, 0, exitCode);
      if (result == Platform::WaitResult::TimedOut) continue;
      Finished(_items[i], result == Platform::WaitResult::Exited ? exitCode : 1u);
      _items.erase(_items.begin() + static_cast<long>(i));
      removed = true;
      // The erase has moved the items, so the scan stops and the outer condition decides whether
      // another slot is needed.
      break;
    }
    if (!removed) std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
  }
}

// ---- texture makes ------------------------------------------------------------------

RString MakeTextureFromSource(const char *name) {
  if (!name) return RString();
  const char *ext = FileExtension(name);
  // The comparison is case-sensitive: ".tga" is made into a texture, while a name ending in ".TGA"
  // is returned as it came.
  if (strcmp(ext, ".tga") != 0 && strcmp(ext, ".png") != 0) return RString(name);
  if (!IsSafeDataName(name)) {
    PrintFailureLine(RefusedNameText, name);
    NoteConversionFailure();
    return RString();
  }
  // Copies the name up to its extension: "data\wall.tga" gives "data\wall" and then
  // "data\wall.paa".
  std::string destination(name, static_cast<size_t>(ext - name));
  destination += ".paa";
  // An engine that creates textures in the background runs makes as child
  // processes; one that cannot waits for each.
  const bool background = GEngine && GEngine->CanCreateTexturesInBackground();
  // A make of this output is already running; a second one would write the same file at the same
  // time.
  if (background && GMakeProcesses().Find(destination.c_str()) >= 0) return RString(destination.c_str());
  GLastMakeFailure.clear();
  uint32_t sourceTime = QIFStreamB::TimeStamp(name);
  uint32_t destinationTime = QIFStreamB::TimeStamp(destination.c_str());
  std::vector<std::string> &made = MadeThisRun();
  const bool madeBefore = std::find(made.begin(), made.end(), destination) != made.end();
  // Without its picture a texture is never made, "-always" or not.
  const bool forced = GAlwaysMake && sourceTime != 0 && !madeBefore;
  // Equal times count as up to date: with a source time of 100, an output of 100 is kept and one
  // of 90 is made again. A source time of 0 always ends here, whatever the output's time.
  if (destinationTime >= sourceTime && !forced) return RString(destination.c_str());
  // Recorded before the result is known, so "-always" does not force a failed texture again; one
  // that is still older than its picture is tried again at the next request.
  made.push_back(destination);
  GMakesStarted.fetch_add(1);
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  TextureMakeHandle handle = nullptr;
  if (bank) bank->BeginMake(handle, destination.c_str());
  if (GFileFunctions->FlushReadHandle(destination.c_str())) {
    Platform::Process process;
    if (GFileMakeFunctions->Make(name, destination.c_str(), "kovelize", background ? &process : nullptr) < 0) {
      fprintf(stderr, TextureMakeFailedText, destination.c_str(), name, LastMakeFailure().c_str());
      NoteTextureFailure();
    } else if (process.IsValid())
      GMakeProcesses().Add(destination.c_str(), std::move(process));
    else
      GTexturesMade.fetch_add(1);
  }
  if (bank) bank->EndMake(handle);
  // The name is returned after a failed make too; that failure shows in the counters and on
  // standard error, not in the result.
  return RString(destination.c_str());
}

// The general text stands in when a make failed without leaving a reason, as
// FileMakeFunctions::Make does.
std::string LastMakeFailure() {
  return GLastMakeFailure.empty() ? std::string("the make interface failed") : GLastMakeFailure;
}

// Runs the make without comparing file times, so the caller decides whether it is needed. A
// failure at once is returned as -1 and not counted here; a background child that fails later is
// counted by the list.
int MakeTextureCopy(const char *source, const char *destination) {
  GLastMakeFailure.clear();
  GFileFunctions->FlushReadHandle(destination);
  // The source may itself be the output of a make still running, and must be complete before the
  // tool reads it.
  int running = GMakeProcesses().Find(source);
  if (running >= 0) GMakeProcesses().WaitFor(running);
  CreatePath(RString(destination));
  if (!GEngine || !GEngine->CanCreateTexturesInBackground()) {
    const int result = GFileMakeFunctions->Make(source, destination, "kovelize", nullptr);
    if (result >= 0) GTexturesMade.fetch_add(1);
    return result;
  }
  Platform::Process process;
  if (GFileMakeFunctions->Make(source, destination, "kovelize", &process) < 0) return -1;
  if (process.IsValid()) GMakeProcesses().Add(destination, std::move(process));
  else GTexturesMade.fetch_add(1);
  return 0;
}
