#pragma once
// Fixtures of the installer's tests: a temporary world (temporary folder,
// Program Files, registry store, home) set through the settings, banks and
// ELF images built in memory, and a recorder of message boxes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Platform/files.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/setupUi.hpp"
#include "Setup/windowModel.hpp"
#include "tests/support/tempDir.hpp"

namespace setuptest {

// A stored bank of the entries, in order.
inline std::string MakeBank(const std::vector<std::pair<std::string, std::string>> &entries) {
  std::string bank, data;
  auto u32 = [&](uint32_t v) { bank.append(reinterpret_cast<const char *>(&v), 4); };
  for (const auto &[name, bytes] : entries) {
    bank += name;
    bank += '\0';
    u32(0);
    u32(uint32_t(bytes.size()));
    u32(0);
    u32(0);
    u32(uint32_t(bytes.size()));
    data += bytes;
  }
  bank.append(21, '\0');
  return bank + data;
}

// A minimal 64-bit ELF image: a header, some code-like bytes, the section
// ".setupres" with the bytes given, and the section names.
inline std::string MakeElf(const std::string &resources, const std::string &sectionName = ".setupres") {
  std::string names = std::string("\0.shstrtab\0", 11) + sectionName + '\0';
  std::string file(64, '\0');
  std::memcpy(file.data(), "\x7f" "ELF\x02\x01\x01", 7);
  file += std::string(32, '\x90'); // stands for the program
  const uint64_t resourceOffset = file.size();
  file += resources;
  const uint64_t namesOffset = file.size();
  file += names;
  while (file.size() % 8) file += '\0';
  const uint64_t table = file.size();
  auto section = [&](uint32_t name, uint32_t type, uint64_t offset, uint64_t size) {
    std::string h(64, '\0');
    std::memcpy(&h[0], &name, 4);
    std::memcpy(&h[4], &type, 4);
    std::memcpy(&h[0x18], &offset, 8);
    std::memcpy(&h[0x20], &size, 8);
    file += h;
  };
  section(0, 0, 0, 0);
  section(1, 3, namesOffset, names.size());
  section(11, 1, resourceOffset, resources.size());
  uint16_t entrySize = 64, count = 3, namesIndex = 1;
  std::memcpy(&file[0x28], &table, 8);
  std::memcpy(&file[0x3A], &entrySize, 2);
  std::memcpy(&file[0x3C], &count, 2);
  std::memcpy(&file[0x3E], &namesIndex, 2);
  return file;
}

// Records every message box and answers with the default button (or the
// next queued answer); dialogs run unattended with the responses and are
// recorded by their page key.
class UiRecorder : public Setup::SetupUi {
public:
  struct Box {
    std::string title, text;
    uint32_t style;
  };
  UiRecorder() { _previous = Setup::SetCurrentUi(this); }
  ~UiRecorder() override { Setup::SetCurrentUi(_previous); }
  int MessageBox(const std::string &title, const std::string &text, uint32_t style) override {
    boxes.push_back({title, text, style});
    if (!answers.empty()) {
      const int answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    }
    return Setup::DefaultAnswer(style);
  }
  int RunModal(Setup::ModalDialog &dialog) override {
    dialogs.push_back(dialog.PageKey());
    if (onDialog) return onDialog(dialog);
    return Setup::RunUnattended(dialog, responses);
  }
  void OpenDocument(const std::string &path, const std::string &) override { opened.push_back(path); }
  void Notice(const std::string &text) override { notices.push_back(text); }
  // The texts of the boxes, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Box &box : boxes) texts.push_back(box.text);
    return texts;
  }
  std::vector<Box> boxes;
  std::vector<int> answers;
  std::vector<int> dialogs;
  std::vector<std::string> opened, notices;
  Setup::Responses responses;
  std::function<int(Setup::ModalDialog &)> onDialog;

private:
  Setup::SetupUi *_previous = nullptr;
};

// Points every folder setting into a temporary folder, and restores them.
class SetupWorld : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *name : {"TMPDIR", "CT_PROGRAM_FILES", "CT_REGISTRY", "HOME", "LC_ALL", "LC_MESSAGES", "LANG",
                             "CT_PROGRAMS_FOLDER", "CT_COMMON_PROGRAMS_FOLDER", "CT_DESKTOP_FOLDER",
                             "CT_SENDTO_FOLDER", "CT_STANDIN_RECORD", "CT_FIREWALL_STORE"}) {
      const char *value = std::getenv(name);
      _saved.push_back({name, value ? std::string(value) : std::string("\x01")});
    }
    std::filesystem::create_directories(dir.Path() / "tmp");
    std::filesystem::create_directories(dir.Path() / "home");
    std::filesystem::create_directories(dir.Path() / "work");
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    setenv("CT_PROGRAM_FILES", (dir / "programs").c_str(), 1);
    setenv("CT_REGISTRY", (dir / "registry.txt").c_str(), 1);
    setenv("HOME", (dir / "home").c_str(), 1);
    setenv("CT_PROGRAMS_FOLDER", (dir / "shell/programs").c_str(), 1);
    setenv("CT_COMMON_PROGRAMS_FOLDER", (dir / "shell/common").c_str(), 1);
    setenv("CT_DESKTOP_FOLDER", (dir / "shell/desktop").c_str(), 1);
    setenv("CT_SENDTO_FOLDER", (dir / "shell/sendto").c_str(), 1);
    setenv("CT_STANDIN_RECORD", (dir / "record.txt").c_str(), 1);
    setenv("CT_FIREWALL_STORE", (dir / "firewall.txt").c_str(), 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
    _folder = Platform::CurrentFolder();
    Platform::SetCurrentFolder(dir / "work");
    ClearStringtables();
    Setup::ForgetBuiltInResources();
  }
  void TearDown() override {
    Platform::SetCurrentFolder(_folder);
    for (const auto &[name, value] : _saved) {
      if (value == "\x01") unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
    ClearStringtables();
    Setup::ForgetBuiltInResources();
  }
  // A payload file holding the resources (name, bytes) in its section.
  std::string WritePayload(const std::vector<std::pair<std::string, std::string>> &resources,
                           const std::string &name = "payload") {
    return dir.Write(name, MakeElf(MakeBank(resources)));
  }

  testsupport::TempDir dir;
  UiRecorder ui;

private:
  std::vector<std::pair<std::string, std::string>> _saved;
  std::string _folder;
};

} // namespace setuptest
