// The runtime installers and the post-install programs. The runtime set-up
// library has no counterpart on this host: its stand-in (a text file at the
// library's path) says what it answers and records each call. The OpenAL
// installer and the post-install programs are real child processes started
// from an argument vector; no shell ever sees their arguments.
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/process.hpp"
#include "Es/Platform/standInLibraries.hpp"
#include "Es/Platform/sysSync.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/installSteps.hpp"
#include "Setup/setupLocalization.hpp"
#include "Setup/setupObject.hpp"
#include "Setup/setupText.hpp"
#include "Setup/setupUi.hpp"

namespace Setup {

namespace {

constexpr const char *DirectXSetupLibrary = "dsetup.dll";
constexpr const char *OpenALProgram = "OpenALwEAX.exe";
constexpr uint32_t DirectXSetupFlags = 0x10018; // core, display and sound drivers
constexpr int DeleteAttempts = 10;
constexpr uint32_t DeletePauseMs = 100;

bool DefaultThreadStarter(MultiThread::ThreadBase &thread) { return thread.Start(); }
ThreadStarter GThreadStarter = DefaultThreadStarter;

} // namespace

bool StartInstallerThread(MultiThread::ThreadBase &thread) { return GThreadStarter(thread); }

ThreadStarter SetPostInstallThreadStarter(ThreadStarter starter) {
  ThreadStarter previous = GThreadStarter;
  GThreadStarter = starter ? starter : DefaultThreadStarter;
  return previous;
}

void SetupObject::InstallDirectX() {
  const std::string root = sourceFolder + "DirectX";
  LoadDirectXBank();
  std::unique_ptr<Platform::StandInLibrary> library;
  const std::string temp = GetInstallerTempFolder(productName);
  if (!temp.empty()) library = Platform::StandInLibrary::Load(temp + "\\DirectX\\" + DirectXSetupLibrary);
  if (!library) library = Platform::StandInLibrary::Load(root + "\\" + DirectXSetupLibrary);
  if (!library) {
    result = ResultDirectXFailed;
    return;
  }
  int answer = -1;
  if (library->HasExport("DirectXSetupA")) {
    char flags[16];
    snprintf(flags, sizeof(flags), "0x%X", DirectXSetupFlags);
    Platform::RecordStandInCall("DirectXSetupA", {"0", root, flags});
    answer = int(library->Number("DirectXSetupA", 0));
  }
  library.reset();
  if (answer < 0) result = ResultDirectXFailed;
  else if (answer > 0 && result == ResultOk) result = ResultRestart;
}

void SetupObject::InstallOpenAL() {
  LoadDataBank();
  const std::string temp = GetInstallerTempFolder(productName);
  std::string program = temp.empty() ? std::string() : temp + "\\" + OpenALProgram;
  if (program.empty() || !FileReadable(program)) program = sourceFolder + OpenALProgram;
  Platform::Process process;
  std::string text;
  if (!Platform::SpawnProcess(program, {"/s", "/r"}, process)) {
    const uint32_t error = Platform::GetLastError();
    text = LocalizeSetupText(error == 2 || error == 3 ? "SETUP_STR_OPEN_AL_ERROR_PATH" : "SETUP_STR_OPEN_AL_ERROR");
  } else {
    uint32_t code = 0;
    if (Platform::WaitProcess(process, Platform::WaitInfinite, code) != Platform::WaitResult::Exited) code = 1u << 31;
    if (code == 0) return;
    if (code == 1) text = LocalizeSetupText("SETUP_STR_OPEN_AL_REBOOT");
    else if (code == 2) text = LocalizeSetupText("SETUP_STR_OPEN_AL_ACCESS_DENIED");
    else text = "Unable to install OpenAL.\nReturned value was: " + std::to_string(int32_t(code));
  }
  ShowSetupMessage(text, MessageIconWarning);
}

bool SetupObject::StartPostInstallPrograms() {
  if (!postInstall) postInstall = std::make_unique<PostInstallState>();
  {
    std::lock_guard<std::mutex> guard(postInstall->lock);
    if (postInstall->running) return false;
    postInstall->running = true;
  }
  if (postInstall->thread) {
    postInstall->thread->Join();
    postInstall->thread.reset();
    return true;
  }
  postInstall->thread = std::make_unique<PostInstallThread>(*this);
  if (!StartInstallerThread(*postInstall->thread)) {
    ShowSetupMessage("Cannot create Thread.", MessageIconError);
    // Nothing will clear the flag, so the next poll must find the work done:
    // keep the (never started) thread object as the ended one.
    std::lock_guard<std::mutex> guard(postInstall->lock);
    postInstall->running = false;
  }
  return false;
}

void SetupObject::WaitPostInstallPrograms() {
  if (postInstall && postInstall->thread) {
    postInstall->thread->Join();
    postInstall->thread.reset();
  }
}

int SetupObject::RunPostInstallPrograms() {
  for (const std::string &entry : postInstallPrograms) {
    const size_t blank = entry.find(' ');
    const std::string relative = entry.substr(0, blank);
    const std::string arguments = blank == std::string::npos ? std::string() : entry.substr(blank + 1);
    const std::string program = InsideInstallFolder(relative);
    if (program.empty()) {
      LogDebugLine("Setup: the post-install program %s is outside the install folder", relative.c_str());
      continue;
    }
    Platform::Process process;
    if (!Platform::SpawnProcess(program, Platform::SplitCommandLine(arguments), process, installFolder)) continue;
    uint32_t code = 0;
    (void)Platform::WaitProcess(process, Platform::WaitInfinite, code);
    Platform::MakeWritable(program);
    for (int attempt = 0; attempt < DeleteAttempts; ++attempt) {
      if (Platform::DeleteFile(program)) break;
      Platform::Sleep(DeletePauseMs);
    }
  }
  if (postInstall) {
    std::lock_guard<std::mutex> guard(postInstall->lock);
    postInstall->running = false;
  }
  return 0;
}

} // namespace Setup
