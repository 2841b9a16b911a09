// The setup script "setup.dat": reading, tokenising and executing its lines.
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/knownFolders.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Platform/registry.hpp"
#include "Es/Strings/crt.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/setupLocalization.hpp"
#include "Setup/installSteps.hpp"
#include "Setup/setupObject.hpp"
#include "Setup/setupText.hpp"
#include "Setup/setupUi.hpp"
#include <cmath>
#include <cstdlib>

namespace Setup {

namespace {

// Changes only a to z, so bytes of multi-byte characters and every other value pass through
// unchanged, whatever the locale.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
// The size check comes first because the views carry no terminator: with equal sizes, the one
// count given to strnicmp bounds the reads in both.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strnicmp(a.data(), b.data(), int(a.size())) == 0;
}

// The default install folder: "Tarvesk Interactive" in Program Files.
std::string DefaultInstallFolder() {
  std::string folder;
  if (!Platform::GetProgramFilesFolder(folder, false)) folder.push_back('.');
  folder.append("\\Tarvesk Interactive");
  return folder;
}

// Expansion of environment references, at most 260 characters kept.
std::string ExpandLimited(std::string_view text) {
  std::string out = Platform::ExpandEnvironmentText(text);
  if (out.size() > 260) out.resize(260);
  return out;
}

} // namespace

// The default install folder stands until an "I" line replaces it, and the source folder is
// whatever folder is current when the object is made.
SetupObject::SetupObject() : installFolder(DefaultInstallFolder()) { SetSourceFolder(Platform::CurrentFolder()); }

// Both threads work on members of this object, so they must have ended before the members are
// destroyed. A running copy is asked to stop early, but the post-install thread is simply joined,
// so this waits for as long as its programs take. postInstall may be null here.
SetupObject::~SetupObject() {
  StopCopy();
  if (postInstall && postInstall->thread) postInstall->thread->Join();
}

void SetupObject::ReadCommandLine(const std::vector<std::string> &arguments) {
  if (arguments.size() != 1) return;
  if (EqualNoCase(arguments[0], "-debug")) debugMode = 1;
  else payloadPath = arguments[0];
}

// The script path is a plain concatenation that relies on the added backslash: "C:\Disc" gives the
// folder "C:\Disc\" and the script "C:\Disc\setup.dat".
void SetupObject::SetSourceFolder(std::string_view folder) {
  sourceFolder = AddTrailingBackslash(folder);
  volumeFolder = sourceFolder;
  scriptPath = sourceFolder + "setup.dat";
}

// ---- reading -------------------------------------------------------------------

bool SetupObject::ReadSetupDat() {
  // A built-in script wins: a setup.dat in the source folder is then not looked at.
  if (const std::string *builtIn = LoadBuiltInResource(*this, "setup.dat")) {
    ReadSetupDatText(*builtIn);
    return true;
  }
  // RequireFile runs with its report off, so a missing script shows the read-error box alone and
  // not a not-found box before it.
  if (!RequireFile(scriptPath, false) || !Platform::FileExists(scriptPath)) {
    ShowFileReadError(scriptPath, true);
    return false;
  }
  std::string data;
  if (!Platform::ReadWholeFile(scriptPath, data, 0x7FFFFFFFu)) {
    ShowFileReadError(scriptPath, true);
    return false;
  }
  ReadSetupDatText(data);
  return true;
}

void SetupObject::ReadSetupDatText(std::string_view data) {
  // The data are text up to their first zero byte.
  data = data.substr(0, data.find('\0'));
  // The copy exists only to give GetBomLength a zero-terminated string. It starts at the same byte
  // as the view, so the length found can be cut from the view.
  std::string text(data);
  data.remove_prefix(size_t(GetBomLength(text.c_str())));
  lines.clear();
  tokenLines.clear();
  size_t pos = 0;
  while (pos < data.size()) {
    // Only CR LF ends a line; a lone LF stays inside it, and a last line without an ending runs to
    // the end of the data. For "A:X\r\n\r\nL:5" the lines start at 0, 5 and 7, and the empty one
    // at 5 is dropped below.
    size_t end = data.find("\r\n", pos);
    std::string_view line = data.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? data.size() : end + 2;
    if (line.size() > MaxLineBytes) {
      // A cut at exactly 998 bytes could split a UTF-8 character. If a two-byte character fills
      // bytes 998 and 999, the line is cut to 997 bytes.
      size_t cut = WholeUtf8Length(line.substr(0, MaxLineBytes));
      LogDebugLine("setup.dat: a line of %u bytes was cut to %u", unsigned(line.size()), unsigned(cut));
      line = line.substr(0, cut);
    }
    if (!line.empty()) lines.emplace_back(line);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    // The line is split before its references are expanded, so a separator inside the expanded
    // text cannot create extra tokens. The whole line is expanded only afterwards, for the result
    // lines, which are stored as whole lines.
    TokenizeLine(i);
    ExpandTextReferences(lines[i], nullptr);
  }
}

// The tokens are appended, not stored at index, so this must be called once per line in ascending
// order. Otherwise lines[i] and tokenLines[i] would no longer belong together, and ExecuteLine
// relies on that.
void SetupObject::TokenizeLine(size_t index) {
  SetupDatLine line = SetupDatLine::Split(lines[index]);
  for (std::string &token : line.tokens) ExpandTextReferences(token, nullptr);
  tokenLines.push_back(std::move(line));
}

// ---- executing -------------------------------------------------------------------

bool SetupObject::ParseSetupDat() {
  totalSize = 0;
  // Lines must run in script order because many act on state left by earlier ones: the current
  // disc, the log stack, the product name and the install folder.
  for (size_t i = 0; i < tokenLines.size(); ++i)
    if (!ExecuteLine(tokenLines[i], i)) return false;
  currentDisc = nullptr;
  // The data bank has to be unpacked before the CRC list is read, since setup.crc is looked for in
  // the temporary folder first. The CRCs in turn need the finished file list.
  if (!LoadDataBank()) return false;
  ReadCrcList();
  ApplyCrcList(0, files.size());
  ComputePictureThresholds();
  // A script without an "L" line, or with a size of 0 there, fails even though each of its lines
  // was executed.
  return totalSize != 0;
}

// Only the first letter of the first token selects the command, in either case; for some commands
// the letters after it are modifiers. Most lines with too few tokens are skipped and the script
// goes on, while a false return ends it at once.
bool SetupObject::ExecuteLine(const SetupDatLine &line, size_t index) {
  const std::string command = line.Token(0);
  if (command.empty()) return true; // a line starting with ':'
  const size_t count = line.tokens.size();
  switch (Upper(command[0])) {
  case ';': return true;
  case '/':
    if (count >= 2 && !line.tokens[1].empty() && line.tokens[1][0] == '/') return true;
    break;
  case 'A': {
    productName = line.Rest(1);
    // The logs on the stack at this moment become the default logs, which the "U" lines of kind
    // "P" write to. A log opened after the "A" line is not among them.
    for (const std::string &log : logStack) defaultLogs.push_back(log);
    // A product name that holds "%0" itself would make the title grow with
    // every further "A" line: the title stops growing at a bound.
    for (size_t pos = applicationTitle.find("%0"); pos != std::string::npos;
         pos = applicationTitle.find("%0", pos + productName.size())) {
      // The size is tested before the replacement, with 2 taken off for the "%0" that goes away.
      // "%0 Setup" with the name "Demo" gives 8 - 2 + 4 = 10 bytes, "Demo Setup". The search
      // resumes behind the inserted name, so a "%0" within the name cannot loop forever.
      if (applicationTitle.size() - 2 + productName.size() > MaxTitleBytes) break;
      applicationTitle.replace(pos, 2, productName);
    }
    return true;
  }
  case 'C': {
    if (count < 4) return false;
    auto disc = std::make_unique<CdRom>();
    disc->label = line.Token(1);
    disc->testFile = line.Token(2);
    disc->folder = line.Rest(3);
    // The raw pointer stays valid after the move: growing the vector moves the owning pointers,
    // not the discs. File items made from here on refer to this disc, so discs must outlive them.
    currentDisc = disc.get();
    discs.push_back(std::move(disc));
    return true;
  }
  case 'D':
    if (count < 3) return true;
    return ExecuteFolder(line);
  case 'E':
  case 'O':
  case 'W':
    // The whole expanded line is kept, not its tokens. Result lines beyond the tenth are dropped
    // without a message.
    if (resultLines.size() < MaxResultLines) resultLines.push_back(lines[index]);
    return true;
  case 'F':
  case 'X':
    if (count >= 3) return AddFileItem(line, Upper(command[0]) == 'F');
    return true;
  case 'G': programGroup = line.Rest(1); return true;
  case 'I': return ExecuteInstallFolder(line);
  case 'J': productSubFolder = line.Rest(1); return true;
  case 'L': {
    const std::string token = line.Token(1);
    char *end = nullptr;
    // Base 0 lets the prefix choose the number system: "0x100" is 256 and "010" is octal 8. Text
    // after the digits is ignored, a token without a number fails the script, and a value too
    // large is clamped to the limit of long long.
    long long value = std::strtoll(token.c_str(), &end, 0);
    if (end == token.c_str()) return false;
    totalSize = value;
    return true;
  }
  case 'P': {
    if (count < 3) return true;
    // The extracted pictures are needed now, before ParseSetupDat loads the bank itself. A failure
    // is tolerated here because the setup folder can still supply the picture; ParseSetupDat
    // checks the result later.
    LoadDataBank();
    auto picture = std::make_unique<PictureItem>();
    const std::string file = line.Token(1);
    picture->path = sourceFolder + file;
    // The picture is read from the data bank's folder or the setup folder,
    // never through a name that leads out of them.
    if (IsSafePayloadName(file)) {
      // The extracted file is preferred to the one in the setup folder. When neither can be read
      // the picture is still added below, so its weight keeps its share in the thresholds.
      std::string extracted = JoinInsideFolder(GetInstallerTempFolder(productName), file);
      if (!extracted.empty() && FileReadable(extracted)) picture->bitmapFile = extracted;
      else if (FileReadable(picture->path)) picture->bitmapFile = picture->path;
    } else {
      LogDebugLine("setup.dat: picture %s leaves the setup folder, not shown", file.c_str());
    }
    // A weight that is not a number counts as 0.
    picture->weight = std::atof(line.Rest(2).c_str());
    // atof also accepts "inf" and "nan", which would spoil the sum of weights for every picture,
    // and a negative weight would make the thresholds run backwards.
    if (!std::isfinite(picture->weight) || picture->weight < 0) picture->weight = 0;
    pictures.push_back(std::move(picture));
    return true;
  }
  case 'Q':
    if (count >= 3) return ExecuteOption(line);
    return true;
  case 'R': installKeyPath = line.Rest(1); return true;
  case 'S': {
    if (count < 3) return true;
    // An "A" after the "S" adds an arguments token and moves the list letter one place on: "SD"
    // and "SAD" both mean the desktop list, "ST" and "SAT" the send-to list. Any other letter, or
    // none, means the menu list.
    const bool withArguments = command.size() > 1 && Upper(command[1]) == 'A';
    const char list = withArguments ? (command.size() > 2 ? Upper(command[2]) : 0)
                                    : (command.size() > 1 ? Upper(command[1]) : 0);
    auto item = std::make_unique<SetupFileItem>(&logStack);
    item->source = line.Token(1);
    if (withArguments) {
      item->arguments = line.Token(2);
      item->target = line.Rest(3);
    } else {
      item->target = line.Rest(2);
    }
    (list == 'D' ? desktopShortcuts : list == 'T' ? sendToShortcuts : menuShortcuts).push_back(std::move(item));
    return true;
  }
  case 'U': ExecuteUninstall(line); return true;
  default: break;
  }
  // Outside debug mode an unknown command is passed over silently; in both cases the script
  // continues.
  if (debugMode) {
    std::string text = "Warning: The following setup.dat line was not recognized as command\n\n" + line.Rest(0);
    ShowSetupMessage(text, MessageOk);
  }
  return true;
}

// Unlike ShowFileNotFound, this leaves the result code alone; the caller fails the script through
// the false return.
bool SetupObject::RequirePayloadName(std::string_view source) {
  if (IsSafePayloadName(source)) return true;
  std::string text = FormatText1(LocalizeSetupText("SETUP_STR_ERR_FILE_NOT_FOUND"), source);
  ShowSetupMessage(text, MessageIconError);
  return false;
}

bool SetupObject::AddFileItem(const SetupDatLine &line, bool logged) {
  // A file line's source names a file of the payload (or of the setup
  // folder): a name that leads outside it fails the script.
  if (!RequirePayloadName(line.Token(1))) return false;
  auto item = std::make_unique<SetupFileItem>(logged ? &logStack : nullptr);
  // The stored name is settled first and the volume is then looked up by that name, so a gzipped
  // file gets the volume of its ".gz" entry.
  item->source = PayloadSourceName(line.Token(1));
  item->target = line.Rest(2);
  item->disc = currentDisc;
  item->volume = int8_t(FindFileVolume(item->source));
  files.push_back(std::move(item));
  return true;
}

// The plain name wins when both are listed. "data.pak" becomes "data.pak.gz" only if the list
// holds just the latter; when neither is listed the name comes back unchanged and its volume is
// -1, a plain file.
std::string SetupObject::PayloadSourceName(const std::string &source) {
  if (FindFileVolume(source) >= 0 || FindFileVolume(source + ".gz") < 0) return source;
  return source + ".gz";
}

bool SetupObject::ExecuteFolder(const SetupDatLine &line) {
  const std::string command = line.Token(0);
  const bool logged = !(command.size() > 1 && command[1] == 'N');
  const std::vector<std::string> *logNames = logged ? &logStack : nullptr;
  // With a current disc the folder is not listed here but kept as one folder item. Without one it
  // is expanded at once into file items, added at the end of the list.
  if (currentDisc) {
    auto item = std::make_unique<SetupFileItem>(logNames);
    item->source = line.Token(1);
    item->target = line.Rest(2);
    item->disc = currentDisc;
    item->folderItem = 1;
    files.push_back(std::move(item));
    return true;
  }
  size_t index = files.size();
  return CollectFiles(logNames, sourceFolder, line.Token(1), line.Rest(2), nullptr, index);
}

bool SetupObject::ExecuteInstallFolder(const SetupDatLine &line) {
  if (!SetInstallFolderOfLine(line)) {
    // An unknown kind is a fault of the script: the install would land in
    // whatever folder setup was started from.
    std::string text = FormatText1(LocalizeSetupText("SETUP_STR_ERR_INSTALL_FOLDER"), line.Rest(0));
    ShowSetupMessage(text, MessageIconError);
    return false;
  }
  // Every path the install writes (files, registry values, logs) is
  // absolute: a folder that is not fails the script.
  if (!Platform::IsHostAbsolute(installFolder)) {
    std::string text = FormatText1(LocalizeSetupText("SETUP_STR_ERR_INSTALL_FOLDER"), ShownPath(installFolder));
    ShowSetupMessage(text, MessageIconError);
    return false;
  }
  return true;
}

// Tries the registry value named by the line first and falls back to the folder that the kind
// stands for.
bool SetupObject::SetInstallFolderOfLine(const SetupDatLine &line) {
  const std::string kind = AsciiLowerCopy(line.Token(1));
  std::string path;
  size_t t;
  if (kind == "n") {
    // The drive colon also separates tokens, so a full path arrives in two parts: "C" and "\Games"
    // are joined to "C:\Games", and the tokens after it sit one place further on.
    path = line.Token(2) + ":" + line.Token(3);
    t = 4;
  } else {
    path = line.Token(2);
    t = 3;
  }
  const std::string key = line.Token(t), name = line.Token(t + 1), subPath = line.Token(t + 2);
  // A value that is found decides the folder before the kind is checked. For
  // "I:s:Game:Software\Demo:Path:Sub" with Path holding "D:\Games" the result is "D:\Games\Sub",
  // and "Game" is not used. If the value cannot be read, the kind decides.
  if (!key.empty() && !name.empty()) {
    std::string value;
    if (Platform::RegistryReadString(RegistryRootKey(RegistryRoot::LocalMachine, key), name, value) ==
        Platform::RegistryStatus::Ok) {
      if (value.size() > 260) value.resize(260);
      installFolder = RemoveTrailingBackslash(AddTrailingBackslash(value) + subPath);
      return true;
    }
  }
  auto shellFolder = [&](const char *valueName, const char *fallback) {
    std::string folder;
    if (Platform::RegistryReadString(
            RegistryRootKey(RegistryRoot::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
            valueName, folder) != Platform::RegistryStatus::Ok)
      folder = fallback;
    // Expansion must follow the join, because the fallbacks start with "%userprofile%" and the
    // script's own path may hold references too.
    return RemoveTrailingBackslash(ExpandLimited(AddTrailingBackslash(folder) + path));
  };
  if (kind == "documents") installFolder = shellFolder("Personal", "%userprofile%\\My Documents");
  else if (kind == "desktop") installFolder = shellFolder("Desktop", "%userprofile%\\Desktop");
  else if (kind == "temp" || kind == "tmp") installFolder = RemoveTrailingBackslash(ExpandLimited("%temp%\\" + path));
  else if (kind == "s" || kind == "programs" || kind == "programfiles")
    installFolder = RemoveTrailingBackslash(ExpandLimited("%ProgramFiles%\\" + path));
  else if (kind == "n") installFolder = ExpandLimited(path);
  else return false;
  return true;
}

void SetupObject::ExecuteUninstall(const SetupDatLine &line) {
  const std::string sub = line.Token(1);
  const char letter = line.tokens.size() >= 2 && !sub.empty() ? Upper(sub[0]) : 0;
  switch (letter) {
  case 'S': endRemoveFolders.push_back(line.Rest(2)); return;
  case 'F': endDeleteFiles.push_back(line.Rest(2)); return;
  case 'N':
    // This only ends the recording of later items in the newest log. The log itself stays in logs,
    // and in defaultLogs if an "A" line put it there.
    if (!logStack.empty()) logStack.pop_back();
    return;
  case 'P': {
    const std::string token2 = line.Token(2);
    for (const std::string &log : defaultLogs) {
      AddInstallLogEntry(log, 'P', line.Rest(2));
      // The install folder is written as it is now, so an "I" line has to come before this one to
      // be reflected in the entry.
      if (!token2.empty() && Upper(token2[0]) == 'P') AddInstallLogEntry(log, 'P', "M:" + installFolder);
    }
    return;
  }
  default: break;
  }
  if (line.tokens.size() < 5) return;
  auto log = std::make_unique<SetupLogFileItem>();
  log->name = LogNameForProgram(line.Token(2));
  // The name is pushed before the stack is assigned to the log, so a log's own stack includes
  // itself: with "a" open, a new "b" gets "a" and "b".
  logStack.push_back(log->name);
  log->logStack = logStack;
  log->command = line.Token(2);
  log->key = line.Token(3);
  log->displayName = line.Rest(4);
  log->relativeCommand = letter == 'D' ? 1 : 0;
  logs.push_back(std::move(log));
}

// Unknown options are ignored, and unknown values of the switches leave the earlier setting in
// place. Only "runapp" can fail the script.
bool SetupObject::ExecuteOption(const SetupDatLine &line) {
  const std::string option = AsciiLowerCopy(line.Token(1));
  const std::string value = line.Rest(2);
  const std::string lower = AsciiLowerCopy(value);
  auto yesNo = [&](uint8_t &flag) {
    if (lower == "no") flag = 0;
    else if (lower == "yes") flag = 1;
  };
  if (option == "directx") {
    if (lower == "silent") directXMode = 1;
    else if (lower == "no") directXMode = 2;
    else if (lower == "dialog") directXMode = 0;
  } else if (option == "openal") {
    if (lower == "no") openAL = 0;
    else if (lower == "silent") openAL = 1;
  } else if (option == "license") yesNo(licensePage);
  else if (option == "welcome") yesNo(welcomePage);
  else if (option == "showresultok") yesNo(showResultOk);
  else if (option == "harddest") yesNo(fixedFolder);
  else if (option == "testvolumelabel") yesNo(testVolumeLabel);
  else if (option == "forceinstall") {
    if (lower == "no") forceInstall = 0;
    else if (lower == "yes") forceInstall = 1;
    else if (lower == "silent") forceInstall = 2;
  } else if (option == "info") {
    // This option can only turn the page on, and "allusers" below can only turn its choice off; no
    // value reverses either.
    if (value.find("yes") != std::string::npos) infoPage = 1;
  } else if (option == "allusers") {
    if (value.find("no") != std::string::npos) showAllUsersChoice = 0;
  } else if (option == "gameexplorer") gameExplorer = value;
  else if (option == "geplaytask") gePlayTasks.push_back(value);
  else if (option == "gesupporttask") geSupportTasks.push_back(value);
  else if (option == "filetype") fileTypes.push_back(value);
  else if (option == "firewall") firewallEntries.push_back(value);
  else if (option == "registry") {
    RegistryValueItem item;
    // A value that does not parse is left out and the script goes on.
    if (item.Parse(value)) registryValues.push_back(std::move(item));
  } else if (option == "runapp") {
    if (!RequirePayloadName(line.Token(2))) return false;
    auto item = std::make_unique<SetupFileItem>();
    item->source = PayloadSourceName(line.Token(2));
    // The copy un-gzips the file, so the target and the command to run drop the extension:
    // "tool.exe.gz" is installed and started as "tool.exe". The item is made without a log list.
    item->target = StripGzExtension(item->source);
    item->disc = currentDisc;
    item->volume = int8_t(FindFileVolume(item->source));
    // The command is built before the item is moved into the list, as the pointer is empty
    // afterwards.
    postInstallPrograms.push_back(item->target + " " + line.Token(3));
    files.push_back(std::move(item));
  }
  return true;
}

// ---- finishing the lists ----------------------------------------------------------

void SetupObject::ApplyCrcList(size_t first, size_t end) {
  // Clamping lets a caller pass an end beyond the list; an empty range changes nothing.
  end = std::min(end, files.size());
  for (const CrcFile &crc : crcList) {
    const std::string name = StripGzExtension(crc.name);
    for (size_t i = first; i < end; ++i) {
      SetupFileItem *item = files[i].get();
      if (!item || item->folderItem) continue;
      // The extension is stripped on both sides, so an entry for "data.pak" also matches the
      // source "data.pak.gz". Each entry stops at its first match within the range, and folder
      // items have no CRC of their own.
      if (EqualNoCase(name, StripGzExtension(item->source))) {
        item->expectedCrc = crc.crc;
        item->hasCrc = 1;
        break;
      }
    }
  }
}

// Each picture starts at the share of the total size that the weights before it make up. With a
// size of 1000 and weights 1, 1 and 2 the thresholds are 0, 250 and 500. It needs the final size
// and all pictures, so it runs after the last line.
void SetupObject::ComputePictureThresholds() {
  double total = 0;
  for (const auto &picture : pictures) total += picture->weight;
  double before = 0;
  for (const auto &picture : pictures) {
    // A total weight of 0, or a negative total size, shows every picture from the start.
    const double threshold = total > 0 ? std::trunc(double(totalSize) * before / total + 0.5) : 0;
    // Converting a negative double to an unsigned type is undefined, so such a threshold is set to
    // 0 first.
    picture->threshold = threshold > 0 ? uint64_t(threshold) : 0;
    before += picture->weight;
  }
}

} // namespace Setup
