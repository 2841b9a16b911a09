// The install state machine: one piece of work per step, from the start-up
// checks through the wizard, the copy of every file item and the install
// steps to the result step and the end of the run.
#include <atomic>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/console.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/process.hpp"
#include "Es/Platform/registry.hpp"
#include "Es/Platform/standInLibraries.hpp"
#include "Es/Platform/sysSync.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/installSteps.hpp"
#include "Setup/setupDialogs.hpp"
#include "Setup/setupLocalization.hpp"
#include "Setup/setupText.hpp"
#include "Setup/setupUi.hpp"
#include "Setup/setupWizard.hpp"

namespace Setup {

namespace {

// The order of these numbers matters: a state below StateResult is work that a stop signal may
// still cancel, and StateEnd is the one value that makes Advance return false.
constexpr int StateEnd = 999;
constexpr int StateResult = 100;
constexpr uint32_t WaitPollMs = 100;

// Works from left to right and resumes the search behind the inserted text, so a replacement that
// itself contains the pattern is not expanded again. The pattern must not be empty.
std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

} // namespace

// The setting has the form point:path, split at its first colon: "before-copy:mark" creates the
// file mark at the before-copy point, then sleeps in 10 ms slices until a stop signal comes or
// 60000 ms are counted. The exchange stands last in the condition, so a point that does not match
// leaves the single pause of the run unused.
void PauseForTest(std::string_view point) {
  static const std::string setting = Platform::EnvironmentValue("CT_SETUP_TEST_PAUSE");
  static std::atomic<bool> paused{false};
  const size_t colon = setting.find(':');
  if (colon == std::string::npos || std::string_view(setting).substr(0, colon) != point || paused.exchange(true))
    return;
  Platform::FileHandle marker = Platform::OpenWrite(setting.substr(colon + 1));
  if (marker != Platform::InvalidFile) Platform::CloseFile(marker);
  for (int waited = 0; waited < 60000 && Platform::StopSignal() == 0; waited += 10) Platform::Sleep(10);
}

bool SetupObject::StartUp() {
  // Taken ahead of the other start-up work; ResultStep hands this trace to
  // RemoveUnusedRegistryStore after a roll-back.
  storeTrace = NoteRegistryStore();
  // The script is read first, so the rights message names the product.
  if (!Initialize()) return false;
  std::string refused;
  if (!HasInstallRights(&refused)) {
    std::string text = LocalizeSetupText("SETUP_STR_NO_ACCESS") + "\n" +
                       FormatText1(LocalizeSetupText("SETUP_STR_NO_ACCESS_PATH"), ShownPath(refused));
    ShowSetupMessage(text, MessageIconError);
    result = ResultError;
    return false;
  }
  return true;
}

bool SetupObject::Initialize() {
  if (!ReadSetupDat()) return false;
  if (!ParseSetupDat()) {
    result = ResultError;
    return false;
  }
  installDirectX = 1;
  directXVersion = directXRevision = 0;
  // The DirectX set-up library beside the program tells the version found.
  if (auto library = Platform::StandInLibrary::Load(sourceFolder + "DirectX\\dsetup.dll");
      library && library->HasExport("DirectXSetupGetVersion")) {
    // Without the library or its export both numbers keep the 0 set above.
    directXVersion = uint32_t(library->Number("version", 0));
    directXRevision = uint32_t(library->Number("revision", 0));
  }
  return true;
}

bool SetupObject::Advance() {
  // A stop signal (Ctrl-C, kill, a closed terminal) before the result step
  // cancels the install as the Cancel button does: the copy and the
  // post-install programs are stopped, and the result step rolls back what
  // was made.
  if (state < StateResult && Platform::StopSignal() != 0) {
    StopCopy();
    WaitPostInstallPrograms();
    result = ResultCancelled;
    // The result step is only scheduled here and runs on the next call, hence the return of true.
    // The state is then no longer below StateResult, so the same signal cannot cancel a second
    // time.
    state = StateResult;
    return true;
  }
  state = Step(state);
  return state != StateEnd;
}

// Does the work of one state and returns the next. Returning the current number repeats that state
// on the next call, as 11 does while a copy runs; a number without a case leads to the result
// step.
int SetupObject::Step(int current) {
  switch (current) {
  case 0: {
    if (!StartUp()) return StateResult;
    // A forceInstall of 1 skips this check. With the key present, 2 goes straight to state 10
    // without the wizard and other values ask the user; with no key, 2 still goes through the
    // wizard.
    if (forceInstall != 1 && Platform::RegistryKeyExists(RegistryRootKey(RegistryRoot::LocalMachine, installKeyPath))) {
      if (forceInstall == 2) return 10;
      std::string text = LocalizeSetupText("SETUP_STR_ALREADY_INSTALLED");
      if (ShowSetupMessage(text, MessageYesNo | MessageIconQuestion) == AnswerNo) {
        result = ResultCancelled;
        return StateResult;
      }
    }
    return 1;
  }
  case 1:
    LoadDataBank();
    if (!RunSetupWizard(*this)) result = ResultCancelled;
    // The wizard's progress page drives the copy and the install steps while RunSetupWizard is
    // running, so only the result is left to handle, however the wizard ended.
    return StateResult;
  case 10:
    // The folder is the one the wizard (or its answers) chose.
    LogDeveloperLine("Setup: %s into %s, %u files", productName.c_str(), installFolder.c_str(), unsigned(files.size()));
    SetBytesCopied(0);
    PauseForTest("before-copy");
    return 11;
  case 11: return CopyStep();
  case 12:
    StopCopy();
    PauseForTest("after-copy");
    return 20;
  case 20:
    if (directXMode == 1 || (directXMode == 0 && installDirectX)) InstallDirectX();
    return 25;
  case 25:
    if (openAL) InstallOpenAL();
    return 28;
  case 28: AddFirewallEntries(); return 30;
  case 30: CreateShortcut(); return 40;
  case 40: RegisterFileTypesAndUninstall(); return 45;
  case 45: RegisterGameExplorer(); return 48;
  case 48:
    // A false return keeps the machine in this state, so the wait below is reached only once
    // StartPostInstallPrograms reports true.
    if (!StartPostInstallPrograms()) return 48;
    WaitPostInstallPrograms();
    return 50;
  case 50: WriteInstallLog(); return StateResult;
  case StateResult: ResultStep(); return StateEnd;
  default: return StateResult;
  }
}

// Starts at most one file copy per call and keeps returning 11 until the list is empty. An item
// leaves the list before its copy starts.
int SetupObject::CopyStep() {
  if (IsCopying()) return 11;
  std::string error;
  // This test must precede the one for an empty list: the last file is already off the list when
  // its copy fails, and state 12 would otherwise follow as if it had succeeded.
  if (GetCopyError(error)) {
    ShowSetupMessage(error, MessageIconError);
    result = ResultError;
    return StateResult;
  }
  if (files.empty()) return 12;
  std::unique_ptr<SetupFileItem> item = std::move(files.front());
  files.erase(files.begin());
  // A disc is looked for only when it differs from the previous item's; an item without a disc
  // reads from the source folder. The user is asked to insert it only if FindCdRom fails.
  if (item->disc != currentDisc) {
    if (item->disc) {
      std::string root;
      if (!FindCdRom(*item->disc, testVolumeLabel != 0, root) && !RunInsertDiscDialog(*this, *item->disc, root)) {
        result = ResultError;
        return StateResult;
      }
      currentDiscRoot = root;
    }
    currentDisc = item->disc;
  }
  if (item->folderItem) {
    // A folder item stands for the files found under it. The index starts at 0 and, after
    // CollectFiles, gives the end of the range that ApplyCrcList handles. The item is released
    // only afterwards because CollectFiles uses its names.
    size_t index = 0;
    const std::string root = currentDisc ? currentDiscRoot + currentDisc->folder : sourceFolder;
    (void)CollectFiles(&item->logNames, root, item->source, item->target, item->disc, index);
    ApplyCrcList(0, index);
    item.reset();
    // Another folder item in front needs its own expansion, so it is left to the next call.
    if (files.empty() || files.front()->folderItem) return 11;
    item = std::move(files.front());
    files.erase(files.begin());
  }
  // A target from the script never leads outside the install folder.
  const std::string destination = InsideInstallFolder(item->target);
  if (destination.empty()) {
    std::string text = FormatText1(LocalizeSetupText("SETUP_STR_UNABLE_CREATE_PATH"), item->target);
    ShowSetupMessage(text, MessageIconError);
    result = ResultError;
    return StateResult;
  }
  if (!StartCopyFile(item->logNames, destination, item->source, item->expectedCrc, item->hasCrc != 0, *item)) {
    result = ResultError;
    return StateResult;
  }
  return 11;
}

void SetupObject::ResultStep() {
  bool success = false;
  switch (result) {
  case ResultDirectXFailed:
    ShowSetupMessage(LocalizeSetupText("SETUP_STR_RESULT_DIRECTX_ERROR").c_str(), MessageIconWarning);
    // A DirectX failure gives a warning but counts as a finished install: nothing is rolled back
    // and the result lines still run.
    result = ResultOk;
    success = true;
    break;
  // Success stays false here, so the result dialog and the result lines are skipped, yet nothing
  // is rolled back.
  case ResultRestart:
    if (ShowSetupMessage(LocalizeSetupText("SETUP_STR_RESULT_RESTART").c_str(), MessageYesNo | MessageIconQuestion) ==
        AnswerYes)
      CurrentUi().Notice("The computer is not restarted: restart it yourself to finish the installation.");
    break;
  case ResultInternalError:
  case ResultCancelled:
  case ResultError: {
    const char *key = result == ResultInternalError ? "SETUP_STR_RESULT_INTERERR"
                      : result == ResultCancelled   ? "SETUP_STR_RESULT_CANCELUSER"
                                                    : "SETUP_STR_RESULT_ERROR";
    if (result == ResultCancelled && Platform::StopSignal() != 0)
      LogDebugLine("Setup: %s received, the installation is cancelled",
                   Platform::StopSignalName(Platform::StopSignal()).c_str());
    ShowSetupMessage(LocalizeSetupText(key).c_str(), MessageIconWarning);
    RollBack();
    RemoveUnusedRegistryStore(storeTrace);
    break;
  }
  default: success = true; break;
  }
  if (success) {
    if (showResultOk || !resultLines.empty()) ShowResultDialog(*this);
    RunResultLines();
  }
  EndOfRunCleanUp();
}

void SetupObject::RunResultLines() {
  bool waited = false;
  for (size_t i = 0; i < resultLines.size() && i < MaxResultLines; ++i) {
    // Only lines whose state is 1 are run.
    if (resultStates[i] != 1) continue;
    const ResultLine line = ParseResultLine(resultLines[i]);
    // Setting bit 0x20 makes an ASCII letter lower case, so 'D' and 'd' both select the install
    // folder.
    const char baseKind = char(line.base | 0x20);
    const bool action = baseKind == 'a';
    std::string base;
    if (baseKind == 'd') base = AddTrailingBackslash(installFolder);
    else if (baseKind == 's') base = AddTrailingBackslash(sourceFolder);
    std::string file = base + line.command;
    if (!action && file.find("%L") != std::string::npos) {
      const std::string suffixed = ReplaceAll(file, "%L", LanguageSuffix());
      const std::string plain = ReplaceAll(file, "%L", "");
      // With a suffix of "_x", "readme%L.txt" becomes "readme_x.txt"; "readme.txt" is taken only
      // if it exists and the suffixed file does not. If neither exists, the suffixed name stays.
      file = !Platform::PathExists(suffixed) && Platform::PathExists(plain) ? plain : suffixed;
    }
    switch (line.kind | 0x20) {
    case 'e':
      if (action) {
        if (line.command == "createdesktop") {
          CreateDesktopShortcuts();
          // State 50 has already written the log, so it is written again to take in the entries
          // these shortcuts added.
          WriteInstallLog();
        } else if (line.command == "createsendto") {
          CreateSendToShortcuts();
          WriteInstallLog();
        }
      } else {
        // The base is cut off before the search for a blank, since a folder path may contain
        // blanks itself. "tool.exe -a b" gives the program "tool.exe" and the arguments "-a b";
        // the program is not waited for.
        const std::string command = file.substr(base.size());
        const size_t blank = command.find(' ');
        const std::string program = base + command.substr(0, blank);
        const std::string arguments = blank == std::string::npos ? std::string() : command.substr(blank + 1);
        Platform::Process process;
        if (!Platform::SpawnProcess(program, Platform::SplitCommandLine(arguments), process, base))
          LogDebugLine("Setup: cannot start %s", program.c_str());
      }
      break;
    case 'o': CurrentUi().OpenDocument(ShownPath(file), ShownPath(base)); break;
    case 'w': {
      Platform::Process process;
      // Unlike kind 'e', the whole text is the program's path, with no arguments split off, and
      // the next line waits until it ends.
      if (Platform::SpawnProcess(file, {}, process)) {
        uint32_t code = 0;
        while (Platform::WaitProcess(process, 0, code) == Platform::WaitResult::TimedOut) Platform::Sleep(WaitPollMs);
        waited = true;
      }
      break;
    }
    default: break;
    }
  }
  if (waited && showResultOk) ShowSetupMessage(LocalizeSetupText("SETUP_STR_RESULT_OK").c_str(), MessageOk);
}

} // namespace Setup
