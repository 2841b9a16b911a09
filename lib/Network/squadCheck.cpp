// The squad message's type, the plain-name rule of squad picture paths,
// the squad page parser, the download jobs and the identity check.
#include "lib/Network/squadCheck.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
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
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/networkUtilities.hpp"

int32_t SquadMessage::GetNMType(int32_t) const { return NMTSquad; }

// A null pointer counts as an empty name and is refused. Only whole names are compared with the
// dot forms, so "a..b" passes while ".." does not. The colon is barred along with the separators,
// which keeps out names that carry a drive.
bool IsPlainName(const char *name) {
  const std::string_view text(name ? name : "");
  if (text.empty() || text.find_first_of("\\/:") != std::string_view::npos) return false;
  return text != "." && text != "..";
}

// An empty result means that one of the two names was refused, and the callers test for it by
// length. The result begins with a backslash so that it can be appended directly to the temporary
// folder or to "$": nick "abc" and picture "logo.paa" give "\squads\abc\logo.paa".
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

// Building a std::string from a null pointer, or comparing one with stricmp, is undefined, so text
// that may hold no data passes through here first.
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
    // Cleared before the download so that a failure leaves the body empty, as the interface
    // promises.
    body.clear();
    int32_t size = 0;
    void *block = DownloadToMemory(url, size, proxy, DownloadLimits{maxBytes, true, deadlineMs});
    if (!block) return false;
    // The bytes are copied out first because the block is released right after.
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
  // The settings are read when a download starts, so a change affects the next download and not
  // one already running.
  if (!GetSquadDownloadSettings().enabled || !IsSquadDownloadAddress(url.Data())) return nullptr;
  return &GetSquadFetcher();
}

const char *SquadProxy(const RString &proxy) { return proxy.GetLength() > 0 ? proxy.Data() : nullptr; }

// The end of the time of a download starting now.
uint32_t SquadDownloadDeadline() {
  // The sum may wrap around: tick count 4294967290 with a limit of 30000 gives 29994. It may
  // therefore be compared only through a signed difference, as ActiveJobState does. A negative
  // limit counts as 0.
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
  // An installed fetcher is held by plain pointer and is not owned here. It must outlive every
  // download that took it, since the worker thread calls it through the pointer kept in the
  // context.
  SquadFetcher *installed = InstalledSquadFetcher();
  return installed ? *installed : engine;
}

// A null result means that the default was in use, so passing the result back later restores the
// earlier choice in either case.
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
      // The nick is compared without regard to case. A member without a nick attribute counts as
      // not matched, which makes ParseSquadPage fail even though the id was found.
      _nickMatched = nick && stricmp(SquadText(nick->value), SquadText(_identity.name)) == 0;
    }
  }
  // Remembers the element opened last, so that OnCharacters knows which field its text belongs to.
  _element = name;
}

void SquadParser::OnEndElement(RString name) {
  if (name == "squad") {
    _inSquad = false;
  } else if (name == "member") {
    _inMember = false;
    // Stopping here keeps later members from being read into the identity, because _memberMatched
    // is not reset once it is set.
    if (_memberMatched) _stop = true;
  }
  // Cleared at every end tag, so the white space between two elements finds no field and cannot
  // overwrite the text just stored.
  _element = RString();
}

void SquadParser::OnCharacters(RString chars) {
  if (!_inSquad) return;
  // The same element names serve both levels: "name" directly in the squad is the squad's name,
  // inside a member it is the player's full name. The _inMember flag decides which of the two is
  // filled.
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

// The outcome of the fetch is not passed on. CollectCustomFiles later looks whether the picture
// exists on disk, so a failed download simply leaves the picture out of the list.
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
  // An empty body is the only sign of failure that Update gets. The size is tested here too
  // because the fetcher can be replaced. Without the max, a negative limit would turn into a huge
  // size_t. Swapping with an empty vector also gives the memory back, which clear() need not do.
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
    // Only fills the parameter: SendCustomFiles neither reads nor changes it, and the pacing
    // begins with the first Update.
    bool allowSend = true;
    (void)SendCustomFiles(allowSend, server);
  }
}

CheckSquadObject::~CheckSquadObject() {
  // The download ends by its own time limit; the contexts go only after it.
  if (_activeJob) _activeJob->Join();
}

// When no thread starts, the download runs to its end inside this call and _activeJob goes back to
// null. The next Update then sees JobNone and reads the result from the context just as it does
// after a thread has ended.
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
  // The worker reads the context without a lock, so every field has to be set before this call,
  // and the main thread may not touch the context again until the job has ended.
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
  // Join(0) only polls. It comes before the time test, so a download that has ended is accepted
  // even when it is noticed after its deadline.
  if (_activeJob->Join(0)) return JobEnded;
  // The signed difference stays right when the tick count wraps: with deadline 100 and tick count
  // 4294967290 it is -106, so the job is still running. A difference of 0 already counts as timed
  // out.
  return int32_t(Platform::TickCount() - _jobDeadlineMs) < 0 ? JobRunning : JobTimedOut;
}

// The parser writes directly into this object's identity part and into the squad while it reads.
// The tests after it decide whether the squad is kept, and Update drops it when the answer is
// false.
bool CheckSquadObject::ParseSquadPage() {
  if (_page.empty() || !_squad) return false;
  SquadParser parser(*this, *_squad);
  QIStrStream in(_page.data(), uint32_t(_page.size()));
  const bool parsed = parser.Parse(in);
  // The stream reads from this buffer, so it may be released only once the parse is over.
  std::vector<char>().swap(_page);
  if (!parsed) return false;
  // Still being inside a member means that the page ended before the matched member was closed.
  if (!parser.MemberMatched() || parser.InMember() || !parser.NickMatched()) return false;
  if (!_newSquad || _squad->picture.GetLength() == 0) return true;
  const RString relative = SquadPicturePath(_squad->nick, _squad->picture);
  // A picture name that is refused does not fail the check: the squad is accepted, and with no
  // address set Update skips the picture download.
  if (relative.GetLength() == 0) return true;
  const std::string id = SquadText(_squad->id);
  size_t cut = id.rfind('/');
  // The picture lies beside the page, so everything after the last separator of the squad id is
  // replaced: "a/b/squad.xml" with "logo.paa" gives "a/b/logo.paa". A backslash is looked for only
  // when the id has no slash, and an id with neither leaves the picture name alone.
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

// ---- custom files ----

namespace {

// The server state from which the session is loading or playing a mission:
// the custom files then get a third of the estimate, not three quarters.
constexpr int32_t CustomFilesLoadingServerState = 5;

// Rounds up, so one byte beyond a full segment makes two segments. The 64-bit sum cannot overflow
// for lengths near INT32_MAX.
int64_t CustomFileSegmentsOf(int32_t length) {
  return length <= 0 ? 0 : (int64_t(length) + FileSegmentSize - 1) / FileSegmentSize;
}

int32_t CustomFilesClamped(int64_t value) { return int32_t(std::clamp<int64_t>(value, 0, INT32_MAX)); }

// The byte order is fixed by the shifts and does not depend on the machine: 258 is added as 2, 1,
// 0, 0.
void CustomFilesPutLittleEndian(AutoArray<uint8_t> &bytes, int32_t value) {
  const auto u = uint32_t(value);
  for (int shift = 0; shift < 32; shift += 8) bytes.Add(uint8_t(u >> shift));
}

} // namespace

// With estimate 100000, share 0.75 and a 20 ms frame the rate is 75000: 1500 / 512 rounds to 3
// segments, and 3 x 512000 / 75000 rounds to a delay of 20 ms. An estimate of 0 gives one segment,
// and the infinite delay becomes 1000 ms.
CustomFilesPace CustomFilesPaceOf(int32_t bandwidthEstimate, double share, double frameMs) {
  const double rate = share * double(bandwidthEstimate);
  CustomFilesPace pace;
  const double segments = std::round(frameMs * rate * 0.001 / 512.0);
  pace.segments = segments >= 1.0 ? int32_t(std::min(segments, double(INT32_MAX))) : 1;
  const double delay = std::round(double(pace.segments) * 512000.0 / rate);
  pace.delayMs = delay < 1000.0 ? int32_t(delay) : 1000;
  return pace;
}

void CheckSquadObject::AddCustomFile(const std::string &source, const std::string &destination) {
  if (!Platform::FileExists(source)) return;
  CustomFileInfo info;
  info.src = RString(source.c_str());
  info.dst = RString(destination.c_str());
  info.crc = FileCRC(source.c_str());
  info.len = QueryFileSize(source.c_str());
  _customFiles.Add(info);
}

void CheckSquadObject::CollectCustomFiles() {
  _customFiles.Clear();
  const std::string tmp = SquadText(GetNetworkTmpDir());
  if (squad && squad->picture.GetLength() > 0) {
    const RString relative = SquadPicturePath(squad->nick, squad->picture);
    // In the destination "$" takes the place of the local temporary folder, while the rest of the
    // path stays the same.
    if (relative.GetLength() > 0) AddCustomFile(tmp + relative.Data(), std::string("$") + relative.Data());
  }
  const std::string folder = SquadText(CustomFilesPlayerFolder(name));
  if (stricmp(SquadText(face), "custom") == 0)
    for (const char *faceName : CustomFaceNames) {
      // AddCustomFile reports nothing back, so a longer list shows that the file existed. The
      // first face found ends the search.
      const size_t had = size_t(_customFiles.Size());
      AddCustomFile(tmp + "\\" + folder + faceName, "$\\" + folder + faceName);
      if (size_t(_customFiles.Size()) > had) break;
    }
  const std::string sounds = folder + "sound\\";
  std::vector<Platform::FolderEntry> entries;
  if (!Platform::ListFolderNames(tmp + "\\" + sounds, "*.*", entries)) return;
  // A name with a separator would lead out of the receiver's folder.
  for (const Platform::FolderEntry &entry : entries)
    if (!entry.isFolder && IsPlainName(entry.name.c_str()))
      AddCustomFile(tmp + "\\" + sounds + entry.name, "$\\" + sounds + entry.name);
}

bool CheckSquadObject::SendCustomFiles(bool &allowSend, NetworkServer *server) {
  CollectCustomFiles();
  _segments.clear();
  // _segments runs parallel to _customFiles, and the wanted lists hold indices into both. The file
  // list must therefore stay unchanged, in order too, while receivers are being served.
  _segments.resize(size_t(_customFiles.Size()));
  _receivers.Clear();
  if (_customFiles.Size() == 0) {
    _state = StateFinished;
    return true;
  }
  CustomFileListMessage list;
  list.player = player;
  list.name = name;
  list.files = _customFiles;
  if (server) {
    const uint32_t now = server->GetTickCount();
    for (const PlayerIdentity &identity : server->GetIdentities()) {
      if (server->IsBotClient(identity.player)) {
        for (const CustomFileInfo &file : _customFiles)
          server->SendOrCopyFile(identity.player, file.dst, SquadText(file.src));
        CleanupCustomFiles(name, _customFiles);
        continue;
      }
      CustomFileReceiver receiver;
      receiver.player = identity.player;
      // Makes the first sending step due at once, though nothing is sent until OnFilesWanted moves
      // the record out of StateWaiting.
      receiver.nextTime = now;
      _receivers.Add(receiver);
      (void)server->SendObjectMessage(identity.player, &list, NMFGuaranteed);
    }
  }
  LogDebugLine("CheckSquadObject: SendingCustomFiles (%s)", SquadText(fullname));
  _state = StateCustomFiles;
  return false;
}

void CheckSquadObject::OnFilesWanted(int32_t receiver, const AutoArray<int> &wanted) {
  for (CustomFileReceiver &record : _receivers) {
    if (record.player != receiver) continue;
    // A repeated index would send the same file again (and could make the
    // count of segments overflow): only its first place is kept.
    std::vector<bool> named(size_t(_customFiles.Size()), false);
    AutoArray<int> kept;
    int64_t total = 0;
    for (const int index : wanted) {
      // With three custom files, a wanted list of 2, 0, 2, 7 is kept as 2, 0. The range is tested
      // first because the index is then used on the vector.
      if (index < 0 || index >= _customFiles.Size() || named[size_t(index)]) continue;
      named[size_t(index)] = true;
      kept.Add(index);
      total += CustomFileSegmentsOf(_customFiles[index].len);
    }
    record.wanted = kept;
    record.current = 0;
    record.segment = 0;
    record.sent = 0;
    if (kept.Size() == 0) {
      // Nothing to send: the record counts no segment in the progress.
      record.state = CustomFileReceiver::StateDone;
      record.total = 0;
    } else {
      record.state = CustomFileReceiver::StateSending;
      record.total = CustomFilesClamped(total);
    }
    return;
  }
}

int32_t CheckSquadObject::SendReceiverSegments(CustomFileReceiver &receiver, int32_t count, NetworkServer &server) {
  int32_t sent = 0;
  // The count carries over from file to file: with a count of 3 and two segments left in the
  // current file, the third comes from the next wanted file.
  while (sent < count && receiver.state == CustomFileReceiver::StateSending) {
    if (receiver.current >= receiver.wanted.Size()) {
      receiver.state = CustomFileReceiver::StateDone;
      break;
    }
    const int file = receiver.wanted[receiver.current];
    FileSegmentList &segments = _segments[size_t(file)];
    // The segments are prepared when the first receiver needs the file and are then reused for the
    // others, so the file need not be read again for each of them.
    if (segments.empty()) server.PrepareFileSegments(segments, _customFiles[file].dst, SquadText(_customFiles[file].src));
    if (segments.empty()) {
      // A file that cannot be read or is empty is done at once; its
      // segments leave the count, so that the progress still adds up.
      receiver.total = CustomFilesClamped(int64_t(receiver.total) - CustomFileSegmentsOf(_customFiles[file].len));
      ++receiver.current;
      receiver.segment = 0;
      continue;
    }
    (void)server.SendObjectMessage(receiver.player, segments[size_t(receiver.segment)].get(), NMFGuaranteed);
    ++sent;
    ++receiver.sent;
    if (++receiver.segment >= int(segments.size())) {
      ++receiver.current;
      receiver.segment = 0;
    }
  }
  // Marks the receiver done in the same step as its last segment, so the check can finish without
  // waiting for another frame.
  if (receiver.state == CustomFileReceiver::StateSending && receiver.current >= receiver.wanted.Size())
    receiver.state = CustomFileReceiver::StateDone;
  return sent;
}

bool CheckSquadObject::SendCustomFilesStep(bool &allowSend, NetworkServer *server) {
  if (!allowSend) return false;
  const uint32_t now = server ? server->GetTickCount() : Platform::TickCount();
  bool sentAny = false;
  for (CustomFileReceiver &receiver : _receivers) {
    if (receiver.state == CustomFileReceiver::StateDone) continue;
    if (!server || !server->FindIdentity(receiver.player)) {
      receiver.state = CustomFileReceiver::StateDone;
      // A receiver that has left counts as fully served, otherwise the progress could never reach
      // its total.
      receiver.sent = receiver.total;
      continue;
    }
    // A receiver whose wanted list has not arrived is passed over before allowSend is taken, so it
    // does not hold up other check objects.
    if (receiver.state != CustomFileReceiver::StateSending) continue;
    // One check object sends in a frame: the later ones wait.
    allowSend = false;
    // The turn is taken even when this receiver is not due yet. The flag is not tested again
    // inside the loop, so the remaining receivers of this object can still be served in the same
    // frame.
    if (int32_t(now - receiver.nextTime) < 0) continue;
    const double share = server->GetOwnClientServerState() >= CustomFilesLoadingServerState ? 0.33 : 0.75;
    const CustomFilesPace pace =
        CustomFilesPaceOf(server->GetBandwidthEstimate(receiver.player), share, server->GetAverageFrameDuration());
    receiver.nextTime += uint32_t(pace.delayMs);
    // The delay is added to the planned time, which makes up for small lateness, but a time still
    // in the past restarts from now to avoid a burst. With planned time 1000 and delay 20, now
    // 1015 gives 1020, while now 1050 gives 1070.
    if (int32_t(receiver.nextTime - now) < 0) receiver.nextTime = now + uint32_t(pace.delayMs);
    if (SendReceiverSegments(receiver, pace.segments, *server) > 0) sentAny = true;
  }
  if (sentAny) {
    // Receivers still waiting take part with their preset total: one waiting with 200 and one that
    // has sent 30 of 100 give 30 of 300. The sums use 64 bits and are clamped only when written.
    int64_t total = 0, sent = 0;
    for (const CustomFileReceiver &receiver : _receivers) {
      total += receiver.total;
      sent += receiver.sent;
    }
    NetworkCommandMessage progress;
    progress.type = CustomFilesProgressCommand;
    // The total goes first and the sent count second, four bytes each. The message goes to the
    // player being checked, whose files these are, and not to the receivers.
    CustomFilesPutLittleEndian(progress.content, CustomFilesClamped(total));
    CustomFilesPutLittleEndian(progress.content, CustomFilesClamped(sent));
    (void)server->SendObjectMessage(player, &progress, NMFGuaranteed);
  }
  for (const CustomFileReceiver &receiver : _receivers)
    if (receiver.state != CustomFileReceiver::StateDone) return false;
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
    // After a timeout the page stays empty, so ParseSquadPage fails and no picture job starts.
    // That matters because StartJob would overwrite the pointer through which the destructor waits
    // for the thread.
    if (job != JobTimedOut) _page.swap(_pageDownload.body);
    _pictureAddress = RString();
    _picturePath = RString();
    if (ParseSquadPage()) {
      // The identity gets its squad only after the page has passed. This has to happen before
      // SendCustomFiles, which looks at this member to add the picture.
      squad = _squad;
    } else {
      _squad = nullptr;
      // A failed page does not end the check: the player goes on without a squad, and the custom
      // files are still sent.
      squadId = RString();
    }
    if (_pictureAddress.GetLength() > 0 && _picturePath.GetLength() > 0)
      StartPictureDownload();
    else
      (void)SendCustomFiles(allowSend, server);
    // Also returned when SendCustomFiles found no file and finished. The next Update then reports
    // the end through the default case.
    return false;
  }
  case StatePicture:
    // Reached whether the picture arrived, failed or timed out.
    return SendCustomFiles(allowSend, server);
  case StateCustomFiles:
    return SendCustomFilesStep(allowSend, server);
  default:
    return true;
  }
}
