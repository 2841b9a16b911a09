// The squad message's type, the plain-name rule of squad picture paths,
// the squad page parser, the download jobs and the identity check.
#include "lib/Network/squadCheck.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "El/Common/gameDirs.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Xml/download.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/globalMemory.hpp"
#include "Es/Platform/sysSync.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Network/networkMessage.hpp"

int32_t SquadMessage::GetNMType(int32_t) const { return NMTSquad; }

bool IsPlainName(const char *name) {
  const std::string_view text(name ? name : "");
  if (text.empty() || text.find_first_of("\\/:") != std::string_view::npos) return false;
  return text != "." && text != "..";
}

RString SquadPicturePath(const RString &nick, const RString &picture) {
  if (!IsPlainName(nick.Data()) || !IsPlainName(picture.Data())) return RString();
  const std::string path = std::string("\\squads\\") + nick.Data() + "\\" + picture.Data();
  return RString(path.c_str());
}

namespace {

SquadDownloadSettings &SquadSettingsInUse() {
  static SquadDownloadSettings settings;
  return settings;
}

RString &SquadTmpName() {
  static RString name;
  return name;
}

const char *SquadText(const RString &text) { return text.Data() ? text.Data() : ""; }

// Downloads with the engine's download functions.
class EngineSquadFetcher : public SquadFetcher {
public:
  bool FetchToFile(const char *url, const char *fileName, const char *proxy, int32_t maxBytes,
                   uint32_t deadlineMs) override {
    return DownloadToFile(url, fileName, proxy, DownloadLimits{maxBytes, true, deadlineMs});
  }
  bool FetchToMemory(const char *url, std::vector<char> &body, const char *proxy, int32_t maxBytes,
                     uint32_t deadlineMs) override {
    body.clear();
    int32_t size = 0;
    void *block = DownloadToMemory(url, size, proxy, DownloadLimits{maxBytes, true, deadlineMs});
    if (!block) return false;
    body.assign(static_cast<const char *>(block), static_cast<const char *>(block) + size);
    Platform::GlobalFree(block);
    return true;
  }
};

SquadFetcher *&InstalledSquadFetcher() {
  static SquadFetcher *fetcher = nullptr;
  return fetcher;
}

bool StartSquadThread(MultiThread::ThreadBase &thread) { return thread.Start(); }
SquadThreadStartFunction &SquadThreadStartInUse() {
  static SquadThreadStartFunction start = &StartSquadThread;
  return start;
}

// The fetcher of a download of the address, taken on the main thread when
// the download starts; null for an address that may not be fetched, which
// fails as a failed download does.
SquadFetcher *SquadFetcherFor(const RString &url) {
  if (!GetSquadDownloadSettings().enabled || !IsSquadDownloadAddress(url.Data())) return nullptr;
  return &GetSquadFetcher();
}

const char *SquadProxy(const RString &proxy) { return proxy.GetLength() > 0 ? proxy.Data() : nullptr; }

// The end of the time of a download starting now.
uint32_t SquadDownloadDeadline() {
  return Platform::TickCount() + uint32_t(std::max(GetSquadDownloadSettings().timeLimitMs, 0));
}

} // namespace

const SquadDownloadSettings &GetSquadDownloadSettings() { return SquadSettingsInUse(); }
void SetSquadDownloadSettings(const SquadDownloadSettings &settings) { SquadSettingsInUse() = settings; }

bool IsSquadDownloadAddress(const char *url) {
  if (!url) return false;
  return strnicmp(url, "http://", 7) == 0 || strnicmp(url, "https://", 8) == 0;
}

SquadFetcher &GetSquadFetcher() {
  static EngineSquadFetcher engine;
  SquadFetcher *installed = InstalledSquadFetcher();
  return installed ? *installed : engine;
}

SquadFetcher *SetSquadFetcher(SquadFetcher *fetcher) {
  SquadFetcher *previous = InstalledSquadFetcher();
  InstalledSquadFetcher() = fetcher;
  return previous;
}

SquadThreadStartFunction SetSquadThreadStart(SquadThreadStartFunction start) {
  SquadThreadStartFunction previous = SquadThreadStartInUse();
  SquadThreadStartInUse() = start ? start : &StartSquadThread;
  return previous;
}

RString GetNetworkTmpDir() {
  char folder[1024];
  if (!GetLocalSettingsDir(folder, sizeof folder)) return SquadTmpName();
  Platform::CreateFolders(folder);
  const std::string dir = std::string(folder) + "\\" + SquadText(SquadTmpName());
  return RString(dir.c_str());
}

void SetNetworkTmpName(const RString &name) { SquadTmpName() = name; }
const RString &GetNetworkTmpName() { return SquadTmpName(); }

// ---- the page parser ----

void SquadParser::OnStartElement(RString name, XMLAttributes &attributes) {
  if (name == "squad") {
    _inSquad = true;
    if (const XMLAttribute *nick = attributes.Find("nick")) _squad.nick = nick->value;
  } else if (name == "member") {
    _inMember = true;
    const XMLAttribute *id = attributes.Find("id");
    if (id && id->value == SquadText(_identity.id)) {
      _memberMatched = true;
      const XMLAttribute *nick = attributes.Find("nick");
      _nickMatched = nick && stricmp(SquadText(nick->value), SquadText(_identity.name)) == 0;
    }
  }
  _element = name;
}

void SquadParser::OnEndElement(RString name) {
  if (name == "squad") {
    _inSquad = false;
  } else if (name == "member") {
    _inMember = false;
    if (_memberMatched) _stop = true;
  }
  _element = RString();
}

void SquadParser::OnCharacters(RString chars) {
  if (!_inSquad) return;
  if (!_inMember) {
    RString *field = _element == "name"      ? &_squad.name
                     : _element == "email"   ? &_squad.email
                     : _element == "web"     ? &_squad.web
                     : _element == "picture" ? &_squad.picture
                     : _element == "title"   ? &_squad.title
                                             : nullptr;
    if (field) *field = chars;
    return;
  }
  if (!_memberMatched) return;
  RString *detail = _element == "name"     ? &_identity.fullname
                    : _element == "email"  ? &_identity.email
                    : _element == "icq"    ? &_identity.icq
                    : _element == "remark" ? &_identity.remark
                                           : nullptr;
  if (detail) *detail = chars;
}

// ---- the download jobs ----

DownloadToFileContext::DownloadToFileRunnable::~DownloadToFileRunnable() = default;

int32_t DownloadToFileContext::DownloadToFileRunnable::Run() {
  DownloadToFileContext &c = *_context;
  if (c.fetcher)
    (void)c.fetcher->FetchToFile(c.url.Data(), c.fileName.Data(), SquadProxy(c.proxy), c.maxBytes,
                                        c.deadlineMs);
  return 0;
}

DownloadToMemContext::DownloadToMemRunnable::~DownloadToMemRunnable() = default;

int32_t DownloadToMemContext::DownloadToMemRunnable::Run() {
  DownloadToMemContext &c = *_context;
  c.body.clear();
  if (!c.fetcher) return 0;
  const bool fetched =
      c.fetcher->FetchToMemory(c.url.Data(), c.body, SquadProxy(c.proxy), c.maxBytes, c.deadlineMs);
  if (!fetched || c.body.size() > size_t(std::max(c.maxBytes, 0))) std::vector<char>().swap(c.body);
  return 0;
}

// ---- the check ----

CheckSquadObject::CheckSquadObject(const PlayerIdentity &identity, SquadIdentity *squad, bool newSquad,
                                   const RString &proxy, NetworkServer *server)
    : PlayerIdentity(identity), _squad(squad), _newSquad(newSquad), _proxy(proxy) {
  LogDebugLine("CheckSquadObject constructor: %s", SquadText(fullname));
  if (_squad) {
    StartPageDownload();
  } else {
    bool allowSend = true;
    (void)SendCustomFiles(allowSend, server);
  }
}

CheckSquadObject::~CheckSquadObject() {
  // The download ends by its own time limit; the contexts go only after it.
  if (_activeJob) _activeJob->Join();
}

void CheckSquadObject::StartJob(MultiThread::ThreadBase &job, uint32_t deadlineMs) {
  _jobDeadlineMs = deadlineMs;
  _activeJob = &job;
  if (SquadThreadStartInUse()(job)) return;
  (void)job.RunHere();
  _activeJob = nullptr;
}

void CheckSquadObject::StartPageDownload() {
  _state = StatePage;
  _pageDownload.url = squadId;
  _pageDownload.fetcher = SquadFetcherFor(squadId);
  _pageDownload.proxy = _proxy;
  _pageDownload.body.clear();
  _pageDownload.maxBytes = SquadPageMaxBytes;
  _pageDownload.deadlineMs = SquadDownloadDeadline();
  StartJob(_pageDownload.runnable, _pageDownload.deadlineMs);
}

void CheckSquadObject::StartPictureDownload() {
  _state = StatePicture;
  _fileDownload.url = _pictureAddress;
  _fileDownload.fetcher = SquadFetcherFor(_pictureAddress);
  _fileDownload.fileName = _picturePath;
  _fileDownload.proxy = _proxy;
  _fileDownload.maxBytes = SquadPictureMaxBytes;
  _fileDownload.deadlineMs = SquadDownloadDeadline();
  StartJob(_fileDownload.runnable, _fileDownload.deadlineMs);
}

CheckSquadObject::JobState CheckSquadObject::ActiveJobState() {
  if (!_activeJob) return JobNone;
  if (_activeJob->Join(0)) return JobEnded;
  return int32_t(Platform::TickCount() - _jobDeadlineMs) < 0 ? JobRunning : JobTimedOut;
}

bool CheckSquadObject::ParseSquadPage() {
  if (_page.empty() || !_squad) return false;
  SquadParser parser(*this, *_squad);
  QIStrStream in(_page.data(), uint32_t(_page.size()));
  const bool parsed = parser.Parse(in);
  std::vector<char>().swap(_page);
  if (!parsed) return false;
  if (!parser.MemberMatched() || parser.InMember() || !parser.NickMatched()) return false;
  if (!_newSquad || _squad->picture.GetLength() == 0) return true;
  const RString relative = SquadPicturePath(_squad->nick, _squad->picture);
  if (relative.GetLength() == 0) return true;
  const std::string id = SquadText(_squad->id);
  size_t cut = id.rfind('/');
  if (cut == std::string::npos) cut = id.rfind('\\');
  const std::string address =
      cut == std::string::npos ? std::string(_squad->picture.Data()) : id.substr(0, cut + 1) + _squad->picture.Data();
  const std::string path = std::string(SquadText(GetNetworkTmpDir())) + relative.Data();
  _pictureAddress = RString(address.c_str());
  _picturePath = RString(path.c_str());
  const size_t folderEnd = path.find_last_of("\\/");
  if (folderEnd != std::string::npos) Platform::CreateFolders(path.substr(0, folderEnd));
  return true;
}

bool CheckSquadObject::SendCustomFiles(bool &allowSend, NetworkServer *server) {
  _state = StateFinished;
  return true;
}

bool CheckSquadObject::Update(bool &allowSend, NetworkServer *server) {
  const JobState job = ActiveJobState();
  if (job == JobRunning) return false;
  // A download past its time counts as failed. Its thread still owns its
  // context: nothing of it is read, and the destructor waits for the thread,
  // which ends at the same time limit.
  if (job != JobTimedOut) _activeJob = nullptr;
  switch (_state) {
  case StatePage: {
    _page.clear();
    if (job != JobTimedOut) _page.swap(_pageDownload.body);
    _pictureAddress = RString();
    _picturePath = RString();
    if (ParseSquadPage()) {
      squad = _squad;
    } else {
      _squad = nullptr;
      squadId = RString();
    }
    if (_pictureAddress.GetLength() > 0 && _picturePath.GetLength() > 0)
      StartPictureDownload();
    else
      (void)SendCustomFiles(allowSend, server);
    return false;
  }
  case StatePicture:
  case StateCustomFiles:
    return SendCustomFiles(allowSend, server);
  default:
    return true;
  }
}
