#pragma once
// The installer's dialogs outside the wizard: the insert-disc dialog (closes
// by itself once the disc is in a drive) and the result dialog (a message
// and one check box per result line), the disc search behind the first, and
// the result-line layout both the dialog and the result step read.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Setup/setupItems.hpp"
#include "Setup/windowModel.hpp"

namespace Setup {

class SetupObject;

// ---- drive roots ---------------------------------------------------------------
struct DriveRoot {
  std::string folder; // ends in '/' or '\'
  std::string label;
};
// The drive roots and their labels, in drive order. The default provider
// reads the mounted file systems with their labels; tests set a list.
using DriveRootsProvider = std::function<std::vector<DriveRoot>()>;
// Installs a provider (empty: the default); returns the previous one.
DriveRootsProvider SetDriveRootsProvider(DriveRootsProvider provider);
std::vector<DriveRoot> DriveRoots();

// The first root whose label equals the disc's (ignoring case; any label
// with testLabel off) and that holds the disc's test file.
[[nodiscard]] bool FindCdRom(const CdRom &disc, bool testLabel, std::string &root);

// ---- result lines ---------------------------------------------------------------
// One line "K:+:B:command|caption" of the script.
struct ResultLine {
  char kind = 0;        // 'E', 'O', 'W' (either case), or anything else
  bool ticked = false;  // '+' at position 2
  char base = 0;        // 'A', 'D', 'S' (either case), or anything else
  std::string command;  // from position 6 to the first '|' at or after it
  bool hasBox = false;  // a '|' at or after position 6
  std::string caption;  // after that '|'
};
ResultLine ParseResultLine(std::string_view line);

// The check box id of result line i (0 to 9).
int ResultBoxId(size_t line);

// ---- the dialogs -----------------------------------------------------------------
// Waits for the disc: true when it was found (root set), false on Cancel.
bool RunInsertDiscDialog(SetupObject &setup, const CdRom &disc, std::string &root);
// Runs the result dialog; stores the result states when it ends with OK.
int ShowResultDialog(SetupObject &setup);

// The dialogs' windows and behaviour (tests drive them directly).
class InsertDiscDialog : public ModalDialog {
public:
  InsertDiscDialog(SetupObject &setup, const CdRom &disc, std::string &root);
  void OnInit() override;
  void OnTimer() override;
  uint32_t TimerPeriodMs() const override { return 2000; }
  int PageKey() const override { return 140; }

private:
  SetupObject &_setup;
  const CdRom &_disc;
  std::string &_root;
};

class ResultDialog : public ModalDialog {
public:
  explicit ResultDialog(SetupObject &setup);
  void OnInit() override;
  void OnCommand(int id) override;
  int PageKey() const override { return 137; }

private:
  SetupObject &_setup;
};

} // namespace Setup
