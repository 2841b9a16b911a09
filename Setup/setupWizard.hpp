#pragma once
// The setup wizard: up to five pages of choices and the progress page, whose
// 100 ms timer drives the install state machine from the copy to the last
// install step. The pages are window-model trees, so every front end shows
// and drives the same wizard.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Setup/windowModel.hpp"

namespace Setup {

class SetupObject;

// Runs the wizard; true when it ended with Finish.
bool RunSetupWizard(SetupObject &setup);

// Asks "Abort setup?" (Yes and No, No the default); true on Yes.
bool ConfirmCancelSetup(SetupObject &setup);

// Whether a printf format holds exactly two floating conversions (flags,
// width and precision of up to three digits allowed; "%%" stands for
// itself) and no other conversion.
bool IsTwoFloatFormat(std::string_view format);

// Bytes the install needs: total × 1.1 + 10 MiB.
uint64_t NeededBytes(int64_t totalSize);

// "Space available ..." for free and needed bytes, from the localised
// format when it passes IsTwoFloatFormat, else from the English one.
std::string FormatSpaceText(uint64_t freeBytes, uint64_t neededBytes);

// The text of the DirectX version found (version and revision, each a high
// and a low 16-bit half).
std::string DirectXVersionText(uint32_t version, uint32_t revision);

// Page templates.
enum WizardPage : int {
  PageWelcome = 141,
  PageInfo = 143,
  PageLicence = 142,
  PageFolder = 106,
  PageDirectX = 108,
  PageProgress = 110,
};

class SetupWizard : public ModalDialog {
public:
  explicit SetupWizard(SetupObject &setup);
  void OnInit() override;
  void OnTimer() override;
  uint32_t TimerPeriodMs() const override;
  void OnCommand(int id) override;
  int PageKey() const override { return _pages.empty() ? 0 : _pages[_active].id; }

  // The pages in order (their templates) and the active one.
  std::vector<int> PageIds() const;
  size_t ActivePage() const { return _active; }
  // The window-model tree of the active page.
  Control &Page() { return window.children[0]; }
  // Recomputes the folder page's space text.
  void UpdateSpaceText();
  // Sets Back and Next for the active page and localises the sheet.
  void UpdateWizardButtons();
  // The progress page's timer work: one step of the machine, then the
  // progress shown.
  void ProgressTick();
  // The bar, the copy texts and the next picture from the copy job.
  void ShowProgress();

private:
  struct PageState {
    int id;
    Control tree;
    bool initialized = false;
  };
  void Activate(size_t index);
  void InitPage(PageState &page);
  bool FolderNext();
  std::string LoadPicture(std::string_view inTemp, std::string_view inSource) const;

  SetupObject &_setup;
  std::vector<PageState> _pages;
  size_t _active = 0;
  bool _inTimer = false;
  bool _timerRunning = false;
  size_t _nextPicture = 0;
  std::string _shownSource, _shownDestination;
};

} // namespace Setup
