#pragma once
// The install steps' helpers that work without the setup object: registry
// references, the undo of one install log entry and the clean-up of folders,
// the Game Explorer instance texts, and the post-install thread's state.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Es/Threads/multithread.hpp"
#include "Setup/setupObject.hpp"

namespace Setup {

// ---- registry ----------------------------------------------------------------
// "root:key path:value name" (root "hklm", "hkcu" or "hkcr", any case): the
// value as text; empty when it cannot be read or is longer than 1023 bytes.
std::string ReadRegistryReference(std::string_view reference);
// Deletes the key (with its values) only when it has no subkeys.
void DeleteKeyWithoutSubkeys(RegistryRoot root, std::string_view keyPath);

// ---- Game Explorer instances -------------------------------------------------
struct InstanceGuid {
  uint32_t data1 = 0;
  uint16_t data2 = 0, data3 = 0;
  uint8_t data4[8] = {};
  bool operator==(const InstanceGuid &other) const;
};
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case, zero-padded.
std::string FormatGuidText(const InstanceGuid &guid);
// Reads that form (hex digits of either case, fixed widths); false when the
// text does not have it.
[[nodiscard]] bool ParseGuidText(std::string_view text, InstanceGuid &guid);
// The argument of a "G" entry: "{guid}:library path".
void RemoveGameExplorerEntry(std::string_view argument);

// ---- rollback and clean-up ---------------------------------------------------
// Undoes one entry "letter:argument" (C, D, F, G, K in either case); other
// entries, and arguments longer than 999 characters, do nothing.
void UndoLogEntry(std::string_view entry);
void DeleteFileIfPresent(std::string_view path);
// Removes the folder when it is empty.
void RemoveEmptyFolder(std::string_view path);
// Deletes everything inside the folder and, with removeSelf, the folder.
// Symbolic links are removed as links: their targets are never entered,
// changed or deleted.
void DeleteFolderTree(std::string_view path, bool removeSelf);

// ---- the post-install thread ---------------------------------------------------
class PostInstallThread : public MultiThread::ThreadBase {
public:
  explicit PostInstallThread(SetupObject &setup) : _setup(setup) {}
  int32_t Run() override { return _setup.RunPostInstallPrograms(); }

private:
  SetupObject &_setup;
};

struct SetupObject::PostInstallState {
  std::mutex lock;
  bool running = false;
  std::unique_ptr<PostInstallThread> thread;
};

// How the installer's threads (post-install, copy) are started (tests
// substitute a starter that fails); null restores the default. Returns the
// previous one.
using ThreadStarter = bool (*)(MultiThread::ThreadBase &thread);
ThreadStarter SetPostInstallThreadStarter(ThreadStarter starter);
// Starts a thread through the current starter.
bool StartInstallerThread(MultiThread::ThreadBase &thread);

// ---- pauses for tests --------------------------------------------------------
// Test hook: CT_SETUP_TEST_PAUSE=<point>:<file> makes a run that reaches the
// point create the file and wait there until a stop signal arrives (at most
// a minute), so a test can interrupt an install at a known step. Points:
// "before-copy" (no file copied yet), "copying" (after the copy's first
// block), "after-copy" (every file copied), "registering" (the uninstall
// entries and the install key written, the script's values not yet). A run
// pauses once; without the setting nothing waits.
void PauseForTest(std::string_view point);

// ---- the copy thread ---------------------------------------------------------
class CopyThread : public MultiThread::ThreadBase {
public:
  explicit CopyThread(SetupObject &setup) : _setup(setup) {}
  int32_t Run() override { return _setup.CopyFilesWorker(); }

private:
  SetupObject &_setup;
};

// Bytes moved per read and write of the copy.
constexpr uint32_t CopyBlockSize = 0x40000;

struct SetupObject::CopyJob {
  mutable std::mutex lock;
  std::unique_ptr<CopyThread> thread;
  bool running = false;
  bool cancel = false;
  int64_t bytesCopied = 0;
  std::string destination;
  std::string source;    // the plain source path (also named in error texts)
  std::string entryName; // the item's source name, for bank and resource lookups
  uint32_t expectedCrc = 0;
  bool checkCrc = false;
  int8_t volume = -1;
  uint32_t size = 0;
  std::string error;
};

} // namespace Setup
