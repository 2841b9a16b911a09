#pragma once
// The engine without rendering as GEngine inside a temporary working folder,
// and the lines the frame reports while a test runs.
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "Es/Memory/frameStore.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Engine/engDummy.hpp"
#include "pacFixtures.hpp"
#include "tests/support/tempDir.hpp"

namespace banktest {

// Reported lines ("report: ...", "error: ...", "log: ...") while it lives.
class FrameLines : public AppFrameFunctions {
public:
  FrameLines() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~FrameLines() override { GFrameFunctions = _previous; }
  void LogLine(const char *format, va_list args) override { Add("log", format, args); }
  void ReportLine(const char *format, va_list args) override { Add("report", format, args); }
  void ErrorLine(const char *format, va_list args) override { Add("error", format, args); }
  void WarningMessage(const char *format, va_list args) override { Add("warning", format, args); }
  void ErrorMessage(const char *format, va_list args) override { Add("message", format, args); }
  void ShowMessage(int32_t timeMs, const char *text) override { lines.push_back("shown: " + std::string(text)); }
  int Count(const std::string &line) const {
    int n = 0;
    for (const std::string &l : lines) n += l == line;
    return n;
  }
  // Whether some line holds the text.
  bool Has(const std::string &text) const {
    for (const std::string &l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;

private:
  void Add(const char *kind, const char *format, va_list args) {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    lines.push_back(std::string(kind) + ": " + buffer);
  }
  AppFrameFunctions *_previous;
};

// A working folder of its own and an EngineDummy as GEngine.
class DummyEngineScope {
public:
  DummyEngineScope() : _previousFolder(Platform::CurrentFolder()), _previousEngine(GEngine) {
    (void)Platform::SetCurrentFolder(dir.Path().string());
    engine = std::make_unique<EngineDummy>();
    GEngine = engine.get();
    SetGlobalFrameNumber(0);
  }
  ~DummyEngineScope() {
    engine.reset();
    GEngine = _previousEngine;
    SetGlobalFrameNumber(0);
    (void)Platform::SetCurrentFolder(_previousFolder);
  }
  AbstractTextBank *Bank() { return engine->TextBank(); }
  // A small ARGB4444 texture file (levels down to 1 x 1) under a data name.
  void WriteTexture(const std::string &dataName, uint32_t w = 4, uint32_t h = 4) {
    pactest::FileBuilder f;
    f.U16(0x4444);
    size_t table = f.OffsetsTag();
    f.Palette({});
    int index = 0;
    for (uint32_t lw = w, lh = h;; lw = lw > 1 ? lw / 2 : 1, lh = lh > 1 ? lh / 2 : 1) {
      f.PatchOffset(table, index++, uint32_t(f.Level16(lw, lh, std::vector<uint16_t>(size_t(lw) * lh, 0x1234))));
      if (lw == 1 && lh == 1) break;
    }
    f.End();
    std::string host = dataName;
    for (char &c : host)
      if (c == '\\') c = '/';
    dir.Write(host, std::string(f.b.begin(), f.b.end()));
  }

  testsupport::TempDir dir;
  std::unique_ptr<EngineDummy> engine;

private:
  std::string _previousFolder;
  Engine *_previousEngine;
};

// A bank whose mipmap state says which texture frames are ready (loaded).
class ReadyFramesBank : public TextBankDummy {
public:
  std::vector<Texture *> ready;
  MipmapState GetMipmapState(Texture *texture) override {
    for (Texture *t : ready)
      if (t == texture) return {texture, 0};
    return {texture, -1};
  }
};

// File functions whose data requests stay pending until the test answers;
// the requesters are held through weak links, as a server that answers
// later holds them.
class PendingFileRequests : public QIFileServerFunctions {
public:
  bool Preload(RequestableObject *requester, RequestContext *context, int, FileServerHandle, uint32_t,
               uint32_t) override {
    if (requester) pending.emplace_back(requester);
    return false;
  }
  // Tells every requester that is still there that its data is ready; the
  // number told.
  int Complete() {
    int told = 0;
    for (LLink<RequestableObject> &link : pending)
      if (RequestableObject *requester = link.GetLink()) {
        requester->RequestDone(nullptr, RequestableObject::RRSuccess);
        ++told;
      }
    pending.clear();
    return told;
  }
  std::vector<LLink<RequestableObject>> pending;
};

// Stands in front of the installed file functions while it lives: counts
// the files opened for reading and reports the file whose name contains
// notReady (when set) as not ready.
class CountingFileFunctions : public QIFileServerFunctions {
public:
  CountingFileFunctions() : _previous(GFileFunctions) { GFileFunctions = this; }
  ~CountingFileFunctions() override { GFileFunctions = _previous; }
  FileServerHandle OpenReadHandle(const char *name) override {
    ++opens;
    FileServerHandle handle = _previous->OpenReadHandle(name);
    if (notReady.size() && std::string(name).find(notReady) != std::string::npos) notReadyHandle = handle;
    return handle;
  }
  bool Preload(RequestableObject *requester, RequestContext *context, int priority, FileServerHandle handle,
               uint32_t start, uint32_t size) override {
    if (notReadyHandle && handle == notReadyHandle) return false;
    return _previous->Preload(requester, context, priority, handle, start, size);
  }
  void ReadPage(StreamBlock &out, FileServerHandle handle, uint32_t offset, uint32_t size) override {
    _previous->ReadPage(out, handle, offset, size);
  }
  void CloseReadHandle(const char *name, FileServerHandle handle) override {
    _previous->CloseReadHandle(name, handle);
  }
  uint32_t GetFileSize(FileServerHandle handle) override { return _previous->GetFileSize(handle); }
  uint64_t GetFileTime(FileServerHandle handle) override { return _previous->GetFileTime(handle); }
  bool CheckReadHandle(FileServerHandle handle) override { return _previous->CheckReadHandle(handle); }

  int opens = 0;
  std::string notReady;
  FileServerHandle notReadyHandle{};

private:
  QIFileServerFunctions *_previous;
};

} // namespace banktest
