#include "Setup/setupDialogs.hpp"

#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Platform/volumes.hpp"
#include "Setup/setupObject.hpp"
#include "Setup/setupUi.hpp"

namespace Setup {

namespace {

DriveRootsProvider GRootsProvider;

std::vector<DriveRoot> HostDriveRoots() {
  std::vector<DriveRoot> roots;
  for (const Platform::MountedVolume &volume : Platform::MountedVolumes()) roots.push_back({volume.root, volume.label});
  return roots;
}

constexpr int ResultBoxIds[MaxResultLinesCount] = {1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1032, 1031};
constexpr int ResultMessageId = 1033;
constexpr int InsertDiscMessageId = 1035;

} // namespace

DriveRootsProvider SetDriveRootsProvider(DriveRootsProvider provider) {
  DriveRootsProvider previous = std::move(GRootsProvider);
  GRootsProvider = std::move(provider);
  return previous;
}

std::vector<DriveRoot> DriveRoots() { return GRootsProvider ? GRootsProvider() : HostDriveRoots(); }

bool FindCdRom(const CdRom &disc, bool testLabel, std::string &root) {
  for (const DriveRoot &drive : DriveRoots()) {
    if (testLabel && Platform::CompareNoCase(drive.label, disc.label) != 0) continue;
    if (Platform::PathExists(drive.folder + disc.testFile)) {
      root = drive.folder;
      return true;
    }
  }
  return false;
}

ResultLine ParseResultLine(std::string_view line) {
  ResultLine parsed;
  if (!line.empty()) parsed.kind = line[0];
  parsed.ticked = line.size() > 2 && line[2] == '+';
  if (line.size() > 4) parsed.base = line[4];
  if (line.size() > 6) {
    const std::string_view rest = line.substr(6);
    const size_t bar = rest.find('|');
    parsed.hasBox = bar != std::string_view::npos;
    parsed.command = std::string(rest.substr(0, bar));
    if (parsed.hasBox) parsed.caption = std::string(rest.substr(bar + 1));
  }
  return parsed;
}

int ResultBoxId(size_t line) { return line < MaxResultLinesCount ? ResultBoxIds[line] : -1; }

// ---- the insert-disc dialog ---------------------------------------------------------

InsertDiscDialog::InsertDiscDialog(SetupObject &setup, const CdRom &disc, std::string &root)
    : _setup(setup), _disc(disc), _root(root) {
  window = MakeControl(ControlKind::Window, -1, "", 0, 0, 232, 60);
  window.children.push_back(MakeControl(ControlKind::PushButton, IdCancel, "$SETUP_DIALOG_CANCEL", 175, 39, 50, 14));
  window.children.push_back(
      MakeControl(ControlKind::Text, InsertDiscMessageId, "$SETUP_INSERT_CDROM", 7, 7, 218, 25));
}

void InsertDiscDialog::OnInit() {
  LocalizeWindowTexts(window, _setup.productName);
  if (Control *message = window.Find(InsertDiscMessageId))
    message->text = message->text + " \"" + _disc.label + "\".";
}

void InsertDiscDialog::OnTimer() {
  if (FindCdRom(_disc, _setup.testVolumeLabel != 0, _root)) End(IdOk);
}

bool RunInsertDiscDialog(SetupObject &setup, const CdRom &disc, std::string &root) {
  InsertDiscDialog dialog(setup, disc, root);
  return CurrentUi().RunModal(dialog) == IdOk;
}

// ---- the result dialog ----------------------------------------------------------------

ResultDialog::ResultDialog(SetupObject &setup) : _setup(setup) {
  window = MakeControl(ControlKind::Window, -1, "$SETUP_RESULTOK_TITLE", 0, 0, 187, 196);
  window.children.push_back(MakeControl(ControlKind::DefaultButton, IdOk, "$SETUP_RESULTOK_OK", 130, 175, 50, 14));
  window.children.push_back(
      MakeControl(ControlKind::Text, ResultMessageId, "$SETUP_RESULTOK_MESSAGE", 7, 13, 173, 8));
  for (int k = 0; k < 8; ++k)
    window.children.push_back(MakeControl(ControlKind::CheckBox, 1023 + k, "Fin Action " + std::to_string(k), 15,
                                          25 + 15 * k, 160, 10));
  window.children.push_back(MakeControl(ControlKind::CheckBox, 1032, "Fin Action 8", 15, 145, 160, 10));
  window.children.push_back(MakeControl(ControlKind::CheckBox, 1031, "Fin Action 9", 15, 160, 160, 10));
}

void ResultDialog::OnInit() {
  for (int id : ResultBoxIds) {
    Control *box = window.Find(id);
    box->checked = 0;
    box->enabled = false;
    box->visible = false;
  }
  const Control *last = nullptr;
  for (size_t i = 0; i < _setup.resultLines.size() && i < MaxResultLinesCount; ++i) {
    Control *box = window.Find(ResultBoxIds[i]);
    if (!box) continue;
    last = box;
    const ResultLine line = ParseResultLine(_setup.resultLines[i]);
    if (!line.hasBox) continue;
    box->checked = line.ticked ? 1 : 0;
    box->text = line.caption;
    box->visible = true;
    box->enabled = true;
  }
  LocalizeWindowTexts(window, _setup.productName);
  // The OK button goes 7 pixels below the last box (or the message), and
  // the dialog ends 7 pixels below the button.
  int y = 70;
  if (last) y = last->pixels.Bottom() + 7;
  else if (const Control *message = window.Find(ResultMessageId)) y = message->pixels.Bottom() + 7;
  if (Control *ok = window.Find(IdOk)) {
    ok->pixels.top = y;
    y = ok->pixels.Bottom() + 7;
  }
  window.pixels.height = y;
}

void ResultDialog::OnCommand(int id) {
  if (id == IdOk) {
    for (size_t i = 0; i < _setup.resultLines.size() && i < MaxResultLinesCount; ++i)
      if (const Control *box = window.Find(ResultBoxIds[i])) _setup.resultStates[i] = box->checked ? 1 : 0;
  }
  ModalDialog::OnCommand(id);
}

int ShowResultDialog(SetupObject &setup) {
  ResultDialog dialog(setup);
  CurrentUi().RunModal(dialog);
  return 1;
}

} // namespace Setup
