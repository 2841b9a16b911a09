/*
 * Builds the installer's wizard from the setup object's settings, takes the user through its pages
 * and runs the install from the last one. Each page has its own control tree, which is moved into
 * the first child slot of the window while shown and back to its page state afterwards. Commands
 * write the user's choices straight into the setup object. Reaching the progress page starts a
 * timer, whose ticks advance the install, refresh the display and finally end the dialog. The page
 * list must end with the progress page, since the button, Back and Cancel rules recognise it by
 * its position.
 */
#include "Setup/setupWizard.hpp"

#include <cstdio>
#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Platform/userLanguage.hpp"
#include "Es/Platform/volumes.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/setupLocalization.hpp"
#include "Setup/setupObject.hpp"
#include "Setup/setupText.hpp"
#include "Setup/setupUi.hpp"

namespace Setup {

namespace {

constexpr const char *EnglishSpaceText = "Space available: %.2f GB (Needed: %.2f GB)";
constexpr size_t MaxFolderText = 260;

using K = ControlKind;

// Builds a fresh control tree for a page. The ids are what InitPage, OnCommand and the unattended
// driver look controls up by, so a changed id must be changed there too. An id without a case of
// its own gets the progress page.
Control PageTemplate(int id) {
  Control page;
  switch (id) {
  case PageWelcome:
    page = MakeControl(K::Window, id, "$SETUP_WIZARD_ALL_USERS_TITLE", 0, 0, 332, 164);
    page.children = {MakeControl(K::GroupBox, -1, "", 7, 3, 318, 154),
                     MakeControl(K::CheckBox, 1036, "$SETUP_WIZARD_ALL_USERS", 15, 140, 224, 12),
                     MakeControl(K::Frame, 1037, "", 13, 11, 306, 97),
                     MakeControl(K::Picture, 1038, "", 122, 42, 0, 0),
                     MakeControl(K::Text, -1, "$SETUP_WIZARD_WELCOME_MESSAGE", 16, 113, 304, 25)};
    break;
  case PageInfo:
    page = MakeControl(K::Window, id, "$SETUP_WIZARD_LICENSE_TITLE", 0, 0, 334, 159);
    page.children = {MakeControl(K::Edit, 1051, "", 7, 7, 320, 148)};
    // Addresses the edit by its place in the list, so a control added before it would be disabled
    // in its stead.
    page.children[0].enabled = false;
    break;
  case PageLicence:
    page = MakeControl(K::Window, id, "$SETUP_WIZARD_LICENSE_TITLE", 0, 0, 334, 159);
    page.children = {MakeControl(K::RadioButton, 1047, "$SETUP_WIZARD_LICENSE_AGREE", 7, 128, 248, 10),
                     MakeControl(K::RadioButton, 1048, "$SETUP_WIZARD_LICENSE_DISAGREE", 7, 142, 248, 10),
                     MakeControl(K::Edit, 1049, "", 7, 7, 320, 118)};
    // Index 2 is the licence edit, after the two radio buttons; the order of the list matters
    // here.
    page.children[2].enabled = false;
    break;
  case PageFolder:
    page = MakeControl(K::Window, id, "$SETUP_WIZARD_DIR_TITLE", 0, 0, 332, 158);
    page.children = {MakeControl(K::GroupBox, -1, "", 7, 7, 318, 149),
                     MakeControl(K::Text, -1, "$SETUP_WIZARD_DIR_MESSAGE", 15, 117, 189, 9),
                     MakeControl(K::PushButton, 1006, "$SETUP_WIZARD_DIR_CHANGE", 250, 127, 69, 14),
                     MakeControl(K::Edit, 1011, "", 15, 127, 232, 13),
                     MakeControl(K::Picture, 1015, "", 88, 28, 0, 0),
                     MakeControl(K::Frame, 1017, "", 15, 13, 304, 102, false),
                     MakeControl(K::Text, 1050, "$SETUP_WIZARD_DIR_SPACE_AVAILABLE", 15, 143, 305, 10)};
    break;
  case PageDirectX:
    page = MakeControl(K::Window, id, "$SETUP_WIZARD_DRX_TITLE", 0, 0, 332, 146);
    page.children = {MakeControl(K::GroupBox, -1, "", 7, 3, 318, 136),
                     MakeControl(K::Text, -1, "$SETUP_WIZARD_DRX_MESSAGE1", 15, 52, 259, 9),
                     MakeControl(K::Text, -1, "$SETUP_WIZARD_DRX_MESSAGE2", 15, 65, 81, 9),
                     MakeControl(K::Text, 1003, "$SETUP_WIZARD_DRX_DETECT", 105, 65, 207, 9),
                     MakeControl(K::CheckBox, 1004, "$SETUP_WIZARD_DRX_SETUP", 30, 79, 224, 12)};
    break;
  default:
    page = MakeControl(K::Window, id, "$SETUP_WIZARD_STP_TITLE", 0, 0, 332, 146);
    page.children = {MakeControl(K::GroupBox, -1, "", 7, 3, 318, 136),
                     MakeControl(K::ProgressBar, 1008, "", 15, 80, 301, 14),
                     MakeControl(K::Text, -1, "$SETUP_WIZARD_STP_MESSAGE", 16, 66, 109, 9),
                     MakeControl(K::Text, -1, "$SETUP_WIZARD_STP_SOURCE", 15, 101, 34, 9),
                     MakeControl(K::Text, 1009, "$SETUP_WIZARD_STP_COPY_FROM", 60, 101, 257, 9),
                     MakeControl(K::Text, -1, "$SETUP_WIZARD_STP_DESTINATION", 15, 114, 41, 9),
                     MakeControl(K::Text, 1010, "$SETUP_WIZARD_STP_COPY_TO", 60, 114, 257, 9),
                     MakeControl(K::Picture, 1014, "", 15, 13, 0, 0),
                     MakeControl(K::Frame, 1018, "", 15, 13, 300, 50, false)};
    break;
  }
  return page;
}

// A picture file that holds a BMP image.
bool IsBitmapFile(const std::string &path) {
  if (path.empty() || !FileReadable(path)) return false;
  std::string head;
  if (!Platform::ReadWholeFile(path, head, 64u << 20)) return false;
  // The size is tested first, so an empty or very short file never has its first two characters
  // read.
  return head.size() >= 26 && head[0] == 'B' && head[1] == 'M';
}

// Looks for the text of the user's language first, under the name followed by '#' and the language
// name, then for the plain name. An empty result means neither gave a text, and the constructor
// then leaves the page out.
std::string DataText(SetupObject &setup, const char *name) {
  const std::string language = LanguageOfPrimaryId(Platform::UserPrimaryLanguage()).name;
  std::string text = setup.GetDataText(std::string(name) + "#" + language, false);
  if (text.empty()) text = setup.GetDataText(name, false);
  return text;
}

} // namespace

bool ConfirmCancelSetup(SetupObject &setup) {
  std::string text = LocalizeSetupText("SETUP_STR_CANCEL_SETUP_VERIFY");
  // The second button is the default, so a box answered by DefaultAnswer yields No and the install
  // goes on.
  return setup.ShowSetupMessage(text, MessageYesNo | MessageIconQuestion | MessageDefaultButton2) == AnswerYes;
}

// Guards the use of a translated text as a printf format with two doubles: other conversions would
// read arguments that were not passed. "%.2f of %5.1f" is accepted; "%s", "%*f", "%1234f" or a
// single conversion are not.
bool IsTwoFloatFormat(std::string_view format) {
  int conversions = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (++i >= format.size()) return false;
    // The index already stands on the second '%', so "%%" is skipped as a pair and not counted as
    // a conversion.
    if (format[i] == '%') continue;
    while (i < format.size() && format[i] != '\0' && std::strchr("-+ #0", format[i])) ++i;
    // Widths and precisions of at most three digits keep the text short.
    auto digits = [&] {
      size_t count = 0;
      for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) ++count;
      return count <= 3;
    };
    if (!digits()) return false;
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (!digits()) return false;
    }
    // strchr also finds the terminating zero of its list, so a zero character in the format has to
    // be refused separately.
    if (i >= format.size() || format[i] == '\0' || !std::strchr("fFeEgGaA", format[i])) return false;
    ++conversions;
  }
  return conversions == 2;
}

// The payload plus a tenth, plus a fixed 10485760 bytes: a total of 100000000 gives 120485760, and
// a total of 0 still asks for the fixed part.
uint64_t NeededBytes(int64_t totalSize) {
  // A negative total size from the script needs no space beyond the margin's share.
  const double needed = double(totalSize) * 1.1 + 10485760.0;
  // Converting a negative double to an unsigned type is undefined, so such a result becomes 0
  // here.
  return needed > 0 ? uint64_t(needed) : 0;
}

std::string FormatSpaceText(uint64_t freeBytes, uint64_t neededBytes) {
  std::string format = LocalizeSetupText("SETUP_WIZARD_DIR_SPACE_AVAILABLE");
  // A translation that does not take exactly two floating-point values is replaced by the English
  // text.
  if (!IsTwoFloatFormat(format)) format = EnglishSpaceText;
  // Sizes are shown in units of 2^30 bytes: 1610612736 bytes appear as 1.50 with the English text.
  const float freeGb = float(freeBytes) / float(1u << 30);
  const float neededGb = float(neededBytes) / float(1u << 30);
  char text[4096];
  std::snprintf(text, sizeof text, format.c_str(), double(freeGb), double(neededGb));
  return text;
}

std::string DirectXVersionText(uint32_t version, uint32_t revision) {
  if (version == 0 && revision == 0) return LocalizeSetupText("SETUP_STR_DIRECTX_NOT_FOUND");
  // Each number holds two 16-bit halves. Version 0x00040009 with revision 0 is shown as "9.0";
  // version 0x00050003 with revision 0x0A280001 as "5.3.2600.1".
  const unsigned high = version >> 16, low = version & 0xFFFF;
  const unsigned revHigh = revision >> 16, revLow = revision & 0xFFFF;
  char text[64];
  if (high < 4) return "3";
  if (high == 4) std::snprintf(text, sizeof text, "%u.%u", low, revHigh);
  else std::snprintf(text, sizeof text, "%u.%u.%u.%u", high, low, revHigh, revLow);
  return text;
}

// ---- the sheet -------------------------------------------------------------------

SetupWizard::SetupWizard(SetupObject &setup) : _setup(setup) {
  // The order of these blocks is the order in which the pages are shown.
  if (setup.welcomePage) _pages.push_back({PageWelcome, {}});
  // The information and licence pages show texts of the payload: a page
  // whose text the payload lacks is left out rather than shown empty.
  if (setup.infoPage) {
    if (!DataText(setup, "data\\info").empty()) _pages.push_back({PageInfo, {}});
    else LogDebugLine("Setup: the payload has no information text (data\\info), the page is left out");
  }
  if (setup.licensePage) {
    if (!DataText(setup, "data\\license").empty()) _pages.push_back({PageLicence, {}});
    else LogDebugLine("Setup: the payload has no licence text (data\\license), the page is left out");
  }
  if (!setup.fixedFolder) _pages.push_back({PageFolder, {}});
  if (setup.directXMode == 0) _pages.push_back({PageDirectX, {}});
  // Added without a condition and last: the tests of _active + 1 against the page count take the
  // final entry for the progress page, and the list is never empty.
  _pages.push_back({PageProgress, {}});
  for (PageState &page : _pages) page.tree = PageTemplate(page.id);
  window = MakeControl(K::Window, -1, "", 0, 0, 332, 180);
  // Child 0 is the slot that Activate fills with the current page's tree; the buttons have to come
  // after it.
  window.children.push_back(Control());
  window.children.push_back(MakeControl(K::PushButton, IdWizardBack, "< Back", 150, 165, 50, 14));
  window.children.push_back(MakeControl(K::DefaultButton, IdWizardNext, "Next >", 200, 165, 50, 14));
  window.children.push_back(MakeControl(K::PushButton, IdCancel, "Cancel", 260, 165, 50, 14));
}

std::vector<int> SetupWizard::PageIds() const {
  std::vector<int> ids;
  for (const PageState &page : _pages) ids.push_back(page.id);
  return ids;
}

void SetupWizard::OnInit() {
  // With -1 no page index matches, so an old declined licence cannot disable Next before the
  // licence page is reached.
  _setup.licencePageIndex = -1;
  Activate(0);
}

void SetupWizard::Activate(size_t index) {
  // The tree on show goes back to its page state before the slot is overwritten, so ticks and
  // typed text survive Back and Next. On the first call the slot holds no page yet and nothing is
  // saved.
  if (!window.children[0].children.empty() || window.children[0].id != -1)
    _pages[_active].tree = std::move(window.children[0]);
  _active = index;
  // _active and the slot must both be set before InitPage, which fills the controls of the page on
  // show and records _active as the licence page's index.
  window.children[0] = std::move(_pages[index].tree);
  PageState &page = _pages[index];
  const bool first = !page.initialized;
  // A page is filled once only. Coming back to it keeps the user's entries, such as an accepted
  // licence.
  if (first) {
    page.initialized = true;
    InitPage(page);
  }
  // Done on each visit and not just the first, since the free space may have changed meanwhile.
  if (page.id == PageFolder) UpdateSpaceText();
  UpdateWizardButtons();
}

std::string SetupWizard::LoadPicture(std::string_view inTemp, std::string_view inSource) const {
  // Tries the installer's temporary folder before the source folder. Without a temporary folder
  // the path stays empty and fails the bitmap test; an empty result means no picture.
  const std::string temp = GetInstallerTempFolder(_setup.productName);
  std::string path = temp.empty() ? std::string() : temp + "\\" + std::string(inTemp);
  if (IsBitmapFile(path)) return path;
  // The names are joined without a separator, so sourceFolder has to end with one.
  path = _setup.sourceFolder + std::string(inSource);
  return IsBitmapFile(path) ? path : std::string();
}

void SetupWizard::InitPage(PageState &state) {
  Control &page = Page();
  switch (state.id) {
  case PageWelcome:
    page.Find(1036)->checked = _setup.allUsers ? 1 : 0;
    if (!_setup.showAllUsersChoice) page.Find(1036)->visible = false;
    _setup.LoadDataBank();
    page.Find(1038)->picture = LoadPicture("data\\setupWelcome.bmp", "data\\setupWelcome.bmp");
    // The picture control is made with zero size, so it takes over the area of the frame beside
    // it.
    if (!page.Find(1038)->picture.empty()) page.Find(1038)->pixels = page.Find(1037)->pixels;
    break;
  case PageInfo: page.Find(1051)->text = DataText(_setup, "data\\info"); break;
  case PageLicence:
    // The page opens with "disagree" chosen and the licence counted as declined, which keeps Next
    // disabled until OnCommand sees the other button.
    page.Find(1047)->checked = 0;
    page.Find(1048)->checked = 1;
    _setup.licenceDeclined = 1;
    _setup.licencePageIndex = int(_active);
    page.Find(1049)->text = DataText(_setup, "data\\license");
    break;
  case PageFolder:
    // Shown without its final separator, which FolderNext puts back; a root such as "C:\" is short
    // enough to keep it.
    page.Find(1011)->text = RemoveTrailingBackslash(_setup.installFolder);
    if (!_setup.installFolder.empty() && _setup.installFolder.size() < 4 &&
        (_setup.installFolder.back() == '\\' || _setup.installFolder.back() == '/'))
      page.Find(1011)->text = _setup.installFolder;
    page.Find(1015)->picture = LoadPicture("setup.bmp", "setup.bmp");
    break;
  case PageDirectX:
    page.Find(1003)->text = DirectXVersionText(_setup.directXVersion, _setup.directXRevision);
    page.Find(1004)->checked = _setup.installDirectX ? 1 : 0;
    break;
  case PageProgress:
    page.Find(1008)->position = 0;
    page.Find(1009)->text.clear();
    page.Find(1010)->text.clear();
    _setup.LoadDataBank();
    // The state is set before the timer is switched on, so the first tick's Advance starts from
    // 10.
    _setup.state = 10;
    _nextPicture = 0;
    _timerRunning = true;
    break;
  }
}

void SetupWizard::UpdateWizardButtons() {
  Control *back = window.Find(IdWizardBack);
  Control *next = window.Find(IdWizardNext);
  if (_active + 1 < _pages.size()) {
    back->enabled = _active > 0;
    // A declined licence blocks Next only on the licence page itself: with that page at index 1,
    // pages 0 and 2 are not affected.
    next->enabled = !(_setup.licenceDeclined && int(_active) == _setup.licencePageIndex);
  } else {
    back->enabled = false;
    next->enabled = false;
  }
  window.text = Page().text;
  // Runs after each page change because a tree shown for the first time still has the '$' names of
  // its template.
  LocalizeWindowTexts(window, _setup.productName);
}

void SetupWizard::UpdateSpaceText() {
  Control &page = Page();
  Control *space = page.Find(1050);
  if (!space) return;
  uint64_t freeBytes = 0;
  // The folder comes from the edit, not from installFolder, so the line follows what is typed or
  // chosen. On failure the system's error text takes the place of the sizes.
  if (!Platform::FreeBytesOfFolder(page.Find(1011)->text, freeBytes)) {
    space->text = Platform::ErrorText(Platform::GetLastError());
    return;
  }
  space->text = FormatSpaceText(freeBytes, NeededBytes(_setup.totalSize));
}

// Checks the typed folder and stores it in the setup object. False keeps the wizard on the folder
// page, after a message to the user.
bool SetupWizard::FolderNext() {
  Control &page = Page();
  std::string folder = page.Find(1011)->text;
  if (folder.size() > MaxFolderText) folder.resize(MaxFolderText);
  if (folder.empty()) {
    _setup.ShowSetupMessage(LocalizeSetupText("SETUP_STR_PLEASE_SELECT_DIRECTORY").c_str(), MessageIconWarning);
    return false;
  }
  // A folder typed or answered relative to where setup runs is made
  // absolute: every path the install writes, registry values included, is.
  const bool driveForm = folder.size() >= 2 && folder[1] == ':';
  if (!driveForm && !Platform::IsHostAbsolute(folder))
    folder = Platform::AbsoluteHostPath(Platform::ToHostPath(folder));
  // Stored before the space check, so installFolder holds the new folder even when the page
  // refuses it; the next try overwrites it. The final separator lets file names be appended
  // directly.
  _setup.installFolder = AddTrailingBackslash(folder);
  uint64_t freeBytes = 0;
  // A free space that cannot be determined lets the user go on.
  if (!Platform::FreeBytesOfFolder(_setup.installFolder, freeBytes)) return true;
  if (freeBytes >= NeededBytes(_setup.totalSize)) return true;
  _setup.ShowSetupMessage(LocalizeSetupText("SETUP_STR_NOT_ENOUGH_SPACE").c_str(), MessageIconWarning);
  return false;
}

void SetupWizard::OnCommand(int id) {
  Control &page = Page();
  switch (id) {
  case IdWizardBack:
    // There is no way back from the first page, nor from the progress page, where the install has
    // already begun.
    if (_active > 0 && _active + 1 < _pages.size()) Activate(_active - 1);
    return;
  case IdWizardNext:
    // The button's state is tested here as well, so a command sent directly cannot get past a
    // declined licence.
    if (!window.Find(IdWizardNext)->enabled || _active + 1 >= _pages.size()) return;
    // FolderNext has side effects and runs only on the folder page, thanks to the order of the two
    // tests.
    if (_pages[_active].id == PageFolder && !FolderNext()) {
      UpdateSpaceText();
      return;
    }
    Activate(_active + 1);
    return;
  case IdCancel:
    // Before the progress page nothing has been installed and Cancel ends at once; on the last
    // page the user is asked first.
    if (_active + 1 < _pages.size() || ConfirmCancelSetup(_setup)) End(IdCancel);
    return;
  // The sender changes the box before sending the command, so the handler copies the state and
  // does not toggle it.
  case 1036: _setup.allUsers = page.Find(1036)->checked ? 1 : 0; return;
  case 1004: _setup.installDirectX = page.Find(1004)->checked ? 1 : 0; return;
  case 1047:
  case 1048: {
    Control *agree = page.Find(1047), *disagree = page.Find(1048);
    if (id == 1047 && agree->checked) disagree->checked = 0;
    if (id == 1048 && disagree->checked) agree->checked = 0;
    // Derived from the "agree" button alone, so having neither button set also counts as declined.
    _setup.licenceDeclined = agree->checked ? 0 : 1;
    UpdateWizardButtons();
    return;
  }
  case 1006: {
    std::string chosen;
    // With "D:\Games" chosen, the edit gets "D:\Games\" followed by the product's subfolder. A
    // cancelled browser leaves the edit alone.
    if (CurrentUi().BrowseForFolder(page.Find(1011)->text, chosen))
      page.Find(1011)->text = AddTrailingBackslash(chosen) + _setup.productSubFolder;
    UpdateSpaceText();
    return;
  }
  default: return;
  }
}

// Zero means no timer, which tells the unattended driver to press buttons instead of waiting.
uint32_t SetupWizard::TimerPeriodMs() const { return _timerRunning ? 100 : 0; }

void SetupWizard::OnTimer() { ProgressTick(); }

void SetupWizard::ProgressTick() {
  // The flag stops a tick that arrives while Advance is still at work from entering it a second
  // time.
  if (_inTimer || !_timerRunning) return;
  _inTimer = true;
  _setup.Advance();
  // Both states end the dialog with the same result, so the result does not tell them apart. The
  // timer is switched off first, so no further tick can advance the install during the waiting
  // calls.
  if (_setup.state == 999 || _setup.state == 100) {
    _timerRunning = false;
    _setup.StopCopy();
    _setup.WaitPostInstallPrograms();
    End(IdWizardFinish);
  } else if (_setup.state == 11) {
    ShowProgress();
  }
  _inTimer = false;
}

void SetupWizard::ShowProgress() {
  {
    Control &page = Page();
    int64_t bytes = 0;
    std::string source, destination;
    _setup.CopyStatus(bytes, source, destination);
    // A total of zero or less shows 0 instead of dividing by it; 50 of 200 bytes gives 25.
    page.Find(1008)->position = _setup.totalSize > 0 ? int(double(bytes) * 100.0 / double(_setup.totalSize)) : 0;
    // The labels are rewritten only when the path differs from the last one shown, not on every
    // tick.
    if (source != _shownSource) {
      page.Find(1009)->text = " " + ShownPath(source);
      _shownSource = source;
    }
    if (destination != _shownDestination) {
      page.Find(1010)->text = " " + ShownPath(destination);
      _shownDestination = destination;
    }
    // A negative count is raised to 0 first, since as an unsigned number it would exceed nearly
    // any threshold. At most one picture is taken per tick and strictly in list order, so one with
    // a lower threshold behind a higher one has to wait.
    if (_nextPicture < _setup.pictures.size() && uint64_t(std::max<int64_t>(bytes, 0)) >= _setup.pictures[_nextPicture]->threshold) {
      const std::string &file = _setup.pictures[_nextPicture]->bitmapFile;
      // A file that is no bitmap is skipped and the previous picture stays; the index moves on
      // either way, so it is not tried again.
      if (IsBitmapFile(file)) {
        page.Find(1014)->picture = file;
        page.Find(1014)->pixels = page.Find(1018)->pixels;
      }
      ++_nextPicture;
    }
  }
}

bool RunSetupWizard(SetupObject &setup) {
  SetupWizard wizard(setup);
  const int result = CurrentUi().RunModal(wizard);
  // A cancelled install stops its copy before anything is rolled back.
  setup.StopCopy();
  // After a finished install ProgressTick has already made both calls, so StopCopy and this one
  // must bear being called twice.
  setup.WaitPostInstallPrograms();
  // True means the progress page ran to its end; the setup object's state tells how the install
  // went.
  return result == IdWizardFinish;
}

} // namespace Setup
