#pragma once
// The installer's one state object: the settings the setup script fills, the
// lists of its records, the payload's volume table and file list, the
// install logs, and the message boxes every step shows through it.
//
// The install steps (copy, registry, shortcuts, post-install programs) and
// the wizard work from these members; the start-up step calls ReadSetupDat
// and ParseSetupDat once, in that order.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Setup/builtInData.hpp"
#include "Setup/setupItems.hpp"

namespace Setup {

constexpr size_t MaxResultLinesCount = 10;

// Result codes of a run.
enum SetupResult : int {
  ResultDirectXFailed = -2,
  ResultRestart = -1,
  ResultOk = 0,
  ResultInternalError = 1,
  ResultCancelled = 2,
  ResultError = 3,
};

// One volume of the payload file.
struct PayloadVolume {
  uint32_t start = 0;
  uint32_t size = 0;
};

struct PayloadVolumeTable {
  std::vector<PayloadVolume> entries; // index 0 = volume 1
  bool loaded = false;
  bool trailerFound = false; // the payload file ends in a trailer (maybe an empty one)
  uint32_t selectedStart = 0;
  uint32_t selectedSize = 0;
};

// One record of the built-in file list.
struct FileListEntry {
  std::string name; // relative to the package root, '\'-separated
  uint32_t size = 0;
  int8_t volume = -1; // 1..n a payload volume, 0 a built-in resource, -1 a plain file
};

class SetupObject {
public:
  SetupObject();
  ~SetupObject();
  SetupObject(const SetupObject &) = delete;
  SetupObject &operator=(const SetupObject &) = delete;

  // ---- start-up and texts --------------------------------------------------
  // Reads the command line (arguments after the program name): one argument
  // "-debug" (any case) turns debug mode on, any other single argument names
  // the payload file; none or several change nothing.
  void ReadCommandLine(const std::vector<std::string> &arguments);
  // Sets the source folder (with a trailing backslash), the volume folder
  // and the script path from a folder.
  void SetSourceFolder(std::string_view folder);

  // ---- the setup script ----------------------------------------------------
  // Fills the line list and the token lists; false (with a message and
  // result code 1) when no script can be read.
  [[nodiscard]] bool ReadSetupDat();
  // Reads the script from memory (what ReadSetupDat does after finding it).
  void ReadSetupDatText(std::string_view data);
  void TokenizeLine(size_t index);
  // Executes every line, reads setup.crc and finishes the lists; false when
  // the script fails to parse.
  [[nodiscard]] bool ParseSetupDat();
  // Gives CRCs to the file items first <= i < end.
  void ApplyCrcList(size_t first, size_t end);
  // The picture thresholds from the weights and the total size.
  void ComputePictureThresholds();

  // ---- messages ------------------------------------------------------------
  // Replaces "%0" in text (in place) by the product name and shows it titled
  // with the application title; the button pressed.
  int ShowSetupMessage(std::string &text, uint32_t style);
  int ShowSetupMessage(const char *text, uint32_t style);
  void ShowFileNotFound(std::string_view path, bool setResult);
  void ShowFileReadError(std::string_view path, bool setResult);
  // True when the file exists; else, with report, ShowFileNotFound (result 1).
  bool RequireFile(std::string_view path, bool report);

  // ---- the payload ---------------------------------------------------------
  void ReadPayloadVolumes(std::string_view payloadPath);
  void SelectVolume(int volume);
  void LoadFileList();
  int FindFileVolume(std::string_view name);
  bool AnyFileInVolumes();
  // Expands one folder into file items inserted into the file list at index
  // (incremented per insertion). False when a name would leave its folder
  // (no item is made for it).
  [[nodiscard]] bool CollectFiles(const std::vector<std::string> *logNames, std::string_view sourceRoot,
                                  std::string_view prefix, std::string_view destinationBase, const CdRom *disc,
                                  size_t &index);
  // The text of a wizard data file: a built-in resource, else the extracted
  // data bank's file, else the path.
  std::string GetDataText(std::string_view name, bool reportMissing);
  // Unpack the data bank (once) and the DirectX bank (every time) into the
  // installer's temporary folder; false when that folder is refused.
  bool LoadDataBank();
  bool LoadDirectXBank();
  // The CRC list from setup.crc (temporary folder, else source folder).
  void ReadCrcList();

  // ---- install logs --------------------------------------------------------
  void AddInstallLogEntry(std::string_view logName, char letter, std::string_view text);
  // Creates the missing folders of a path and records with "D" each level
  // that this run created (never a folder that existed before); false only
  // when a folder could not be made because its parent is missing.
  bool CreateFolderPath(std::string_view logName, std::string_view path, bool withoutLastPart);
  // Records every log file in the logs that list it and writes every log.
  void WriteInstallLog();
  // Writes every log file now, with the entries so far, and from then on
  // adds each new entry to its file as it comes, so a run that is killed
  // (which nothing can undo) leaves logs of what it made, and the next run
  // keeps their folder lines. Does nothing until the install folder exists;
  // once started, later calls do nothing.
  void KeepInstallLogs();

  // ---- install steps -------------------------------------------------------
  // The registry step: uninstall entries, the install key, file types and
  // the script's registry values, each recorded in the logs.
  void RegisterFileTypesAndUninstall();
  // The text with "%%", "%(INSTALL_PATH)" and "%(REG:root:key:name)" expanded.
  std::string ExpandSetupText(std::string_view text) const;
  std::string ExpandInstallPath(std::string_view name) const;
  // The shortcuts of the three lists as link files in the shell folders.
  void CreateShortcut();
  void CreateDesktopShortcuts();
  void CreateSendToShortcuts();
  // The runtime installers; they change the result code or show a message.
  void InstallDirectX();
  void InstallOpenAL();
  // Polled until true: starts the post-install thread, then finds it ended.
  bool StartPostInstallPrograms();
  void WaitPostInstallPrograms();
  // The thread body: runs every post-install program in turn.
  int RunPostInstallPrograms();
  void RegisterGameExplorer();
  void AddFirewallEntries();
  // Undoes every logged entry, the last added first, then removes the
  // files this run copied without a log and the folders it made that are
  // empty then; a log file this run kept is removed, and the one it
  // replaced put back.
  void RollBack();
  // The end-of-run file and folder lists, then the installer's temporary folder.
  void EndOfRunCleanUp();
  // The install folder joined to a name from the script; empty when the name
  // would lead outside it.
  std::string InsideInstallFolder(std::string_view name) const;

  // ---- the copy worker ---------------------------------------------------
  // Starts copying one file item on the copy thread (the bank or source
  // name, expected CRC and volume from the item). False when a copy runs, the
  // plain source is missing (message, result 1), the folders cannot be made
  // (message) or the thread cannot be started (message).
  [[nodiscard]] bool StartCopyFile(const std::vector<std::string> &logNames, std::string_view destination,
                                   std::string_view sourceName, uint32_t expectedCrc, bool checkCrc,
                                   const SetupFileItem &item);
  // The thread body: copies the job's file; returns 0.
  int CopyFilesWorker();
  bool IsCopying() const;
  // False while a copy runs; otherwise true when the last copy left an
  // error text (copied into text).
  bool GetCopyError(std::string &text) const;
  // Asks a running copy to stop after its current block and waits for it.
  void StopCopy();
  // Bytes copied so far, the current source and destination (for progress).
  int64_t BytesCopied() const;
  void SetBytesCopied(int64_t bytes);
  void CopyStatus(int64_t &bytes, std::string &source, std::string &destination) const;

  // ---- the install state machine -----------------------------------------
  // One piece of work for a state; the next state (999 ends the run).
  // States: 0 start-up checks, 1 the wizard, 10 to 12 the copy, 20 to 50 the
  // install steps, 100 the result step; any other state goes to 100.
  int Step(int state);
  // Runs the stored state and stores the next; false once the run ended.
  bool Advance();
  // Initialize, then the install rights. False with the result code set.
  bool StartUp();
  // Reads and parses the setup script and asks the DirectX set-up library
  // for the version found. False with the result code set (1 or 3).
  bool Initialize();
  // The copy step of state 11: starts at most one file copy.
  int CopyStep();
  // The result step: its message, the rollback or the result dialog and
  // lines, then the end-of-run clean-up.
  void ResultStep();
  // Runs the ticked result lines.
  void RunResultLines();

  // ---- settings ------------------------------------------------------------
  std::string sourceFolder;
  std::string volumeFolder;
  std::string scriptPath;
  std::string payloadPath; // the command line's payload file; empty: the program itself
  std::string installFolder;
  std::string productName = "Application";
  std::string applicationTitle = "%0 Setup"; // with "%0" until the "A" line
  std::string productSubFolder = "Tarvesk Interactive";
  std::string programGroup = "Tarvesk Interactive";
  std::string installKeyPath = "Software\\Tarvesk Interactive";
  int64_t totalSize = 0;
  const CdRom *currentDisc = nullptr;

  std::vector<std::string> logStack;
  std::vector<std::string> defaultLogs;
  std::vector<std::unique_ptr<SetupFileItem>> files;
  std::vector<std::unique_ptr<SetupFileItem>> menuShortcuts, desktopShortcuts, sendToShortcuts;
  std::vector<std::unique_ptr<PictureItem>> pictures;
  std::vector<std::string> resultLines; // at most MaxResultLines
  std::vector<std::unique_ptr<SetupLogFileItem>> logs;
  std::vector<std::unique_ptr<CdRom>> discs;
  std::vector<CrcFile> crcList;
  std::vector<std::string> postInstallPrograms;
  std::vector<std::string> endDeleteFiles;
  std::vector<std::string> endRemoveFolders;
  std::vector<RegistryValueItem> registryValues;
  std::vector<std::string> fileTypes;
  std::vector<std::string> firewallEntries;
  std::string gameExplorer;
  std::vector<std::string> gePlayTasks, geSupportTasks;

  int32_t directXMode = 0; // 0 dialog, 1 silent, 2 no
  uint8_t openAL = 1;
  uint8_t licensePage = 0;
  uint8_t infoPage = 0;
  uint8_t showAllUsersChoice = 1;
  uint8_t allUsers = 0;
  uint8_t welcomePage = 1;
  int32_t forceInstall = 0; // 0 ask, 1 never ask, 2 silent
  uint8_t showResultOk = 1;
  uint8_t fixedFolder = 0;
  uint8_t testVolumeLabel = 1;
  uint8_t debugMode = 0;
  uint8_t dataBankLoaded = 0;
  int result = ResultOk;
  int state = 0;
  int32_t resultStates[MaxResultLinesCount] = {};
  std::string currentDiscRoot;
  uint32_t directXVersion = 0, directXRevision = 0;
  int32_t installDirectX = 1;
  uint8_t licenceDeclined = 0;
  int licencePageIndex = -1;

  // The script as read: whole lines and their tokens.
  std::vector<std::string> lines;
  std::vector<SetupDatLine> tokenLines;

  // The folders this run created (host paths), so every log that needs
  // one records it, and a folder that existed before is never recorded.
  std::vector<std::string> createdFolders;
  // The files this run copied that no log records ("X" and "DN" lines,
  // post-install programs): a rollback removes them too.
  std::vector<std::string> unloggedCopies;
  // The registry store before the run: a failed run removes the store and
  // its folders when it made them and they hold nothing.
  RegistryStoreTrace storeTrace;

  PayloadVolumeTable volumes;
  std::vector<FileListEntry> fileList;
  bool fileListLoaded = false;

  static constexpr size_t MaxResultLines = MaxResultLinesCount;
  static constexpr size_t MaxLineBytes = 998;
  static constexpr size_t MaxTitleBytes = 4096;

  // The post-install thread and its running flag (guarded by its own lock).
  struct PostInstallState;
  std::unique_ptr<PostInstallState> postInstall;
  // The copy job shared with the copy thread (guarded by its own lock).
  struct CopyJob;
  std::unique_ptr<CopyJob> copyJob;

private:
  void CreateShortcutList(const std::vector<std::unique_ptr<SetupFileItem>> &list, int folder, bool group);
  // The line handlers: false fails the script (with a message shown).
  bool ExecuteLine(const SetupDatLine &line, size_t index);
  bool ExecuteInstallFolder(const SetupDatLine &line);
  // The install folder of an "I" line; false for a kind the script language
  // does not know.
  bool SetInstallFolderOfLine(const SetupDatLine &line);
  void ExecuteUninstall(const SetupDatLine &line);
  bool ExecuteOption(const SetupDatLine &line);
  bool ExecuteFolder(const SetupDatLine &line);
  bool AddFileItem(const SetupDatLine &line, bool logged);
  // The payload's name of a script's source: the name itself, or
  // "name.gz" when the payload holds only that (a file the packer stored
  // gzipped; the copy un-gzips it).
  std::string PayloadSourceName(const std::string &source);
  // True for a source name that stays inside the payload; else a message.
  bool RequirePayloadName(std::string_view source);
};

} // namespace Setup
