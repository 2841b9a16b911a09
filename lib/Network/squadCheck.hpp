#pragma once
// The server's check of a joining player's identity: the squad page named
// by the identity is downloaded and must list the player under the same id
// and name; the player's details are taken from it, and the squad picture
// is downloaded when the squad is new to the session. Downloads run on
// worker threads that the server polls once per frame.
//
// The addresses come from the joining player, so only http:// and https://
// addresses are fetched, every download is bounded in size and time, and
// the picture lands only below the session's temporary folder.
#include <cstdint>
#include <string>
#include <vector>

#include "El/Xml/xml.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Threads/multithread.hpp"
#include "lib/Network/customFiles.hpp"
#include "lib/Network/networkComponent.hpp"
#include "lib/Network/networkManager.hpp"

class NetworkServer;

// The largest squad page and squad picture fetched, and the time a single
// download may take.
constexpr int32_t SquadPageMaxBytes = 1024 * 1024;
constexpr int32_t SquadPictureMaxBytes = 4 * 1024 * 1024;
constexpr int32_t SquadDownloadTimeLimitMs = 30000;
// The stack of a download thread.
constexpr int32_t SquadDownloadStackSize = 64 * 1024;

// The server's squad download setting (on by default: every squad page is
// checked) and the time limit of one download.
struct SquadDownloadSettings {
  bool enabled = true;
  int32_t timeLimitMs = SquadDownloadTimeLimitMs;
};
const SquadDownloadSettings &GetSquadDownloadSettings();
void SetSquadDownloadSettings(const SquadDownloadSettings &settings);

// Whether the address may be fetched: it begins with "http://" or
// "https://", ASCII case ignored.
bool IsSquadDownloadAddress(const char *url);

// How the downloads reach the web. The default one downloads with the
// engine's download functions; tests install one that serves bytes from
// memory. Both forms fail past maxBytes or once the monotonic clock
// (Platform::TickCount) reaches deadlineMs, leaving no file.
class SquadFetcher {
public:
  virtual ~SquadFetcher() = default;
  // True when the whole body was stored in the file.
  virtual bool FetchToFile(const char *url, const char *fileName, const char *proxy, int32_t maxBytes,
                           uint32_t deadlineMs) = 0;
  // False on failure (body left empty).
  virtual bool FetchToMemory(const char *url, std::vector<char> &body, const char *proxy, int32_t maxBytes,
                             uint32_t deadlineMs) = 0;
};
// The fetcher in use (the default one unless another was installed);
// SetSquadFetcher(null) restores the default. Returns the previous one.
SquadFetcher &GetSquadFetcher();
SquadFetcher *SetSquadFetcher(SquadFetcher *fetcher);

// How a download thread is started; false means it was not started, and
// the download then runs on the calling thread. Tests replace it.
using SquadThreadStartFunction = bool (*)(MultiThread::ThreadBase &thread);
SquadThreadStartFunction SetSquadThreadStart(SquadThreadStartFunction start);

// The session's temporary folder: the local settings folder (created when
// missing), a backslash and the session's folder name; the name alone when
// there is no local settings folder.
RString GetNetworkTmpDir();
// The session's folder name ("Tmp" and the session number).
void SetNetworkTmpName(const RString &name);
const RString &GetNetworkTmpName();

// Reads one squad page for one player: the squad element's nick and
// fields fill the squad, the player's member element gives the player's
// details. The parse stops when the player's member element ends.
class SquadParser : public SAXParser {
public:
  SquadParser(PlayerIdentity &identity, SquadIdentity &squad) : _identity(identity), _squad(squad) {}

  void OnStartElement(RString name, XMLAttributes &attributes) override;
  void OnEndElement(RString name) override;
  void OnCharacters(RString chars) override;

  bool InSquad() const { return _inSquad; }
  bool InMember() const { return _inMember; }
  bool MemberMatched() const { return _memberMatched; }
  bool NickMatched() const { return _nickMatched; }

private:
  PlayerIdentity &_identity;
  SquadIdentity &_squad;
  bool _inSquad = false;
  bool _inMember = false;
  bool _memberMatched = false;
  bool _nickMatched = false;
  RString _element;
};

// A download into a file on a worker thread.
struct DownloadToFileContext {
  class DownloadToFileRunnable : public MultiThread::ThreadBase {
  public:
    explicit DownloadToFileRunnable(DownloadToFileContext *context)
        : ThreadBase(MultiThread::ThreadPriorityNormal, SquadDownloadStackSize), _context(context) {}
    ~DownloadToFileRunnable() override;
    int32_t Run() override;

  private:
    DownloadToFileContext *_context;
  };

  RString url;
  // Null when the address may not be fetched.
  SquadFetcher *fetcher = nullptr;
  RString fileName;
  RString proxy;
  int32_t maxBytes = SquadPictureMaxBytes;
  uint32_t deadlineMs = 0;
  DownloadToFileRunnable runnable{this};
};

// A download into memory on a worker thread; the body replaces the
// previous one.
struct DownloadToMemContext {
  class DownloadToMemRunnable : public MultiThread::ThreadBase {
  public:
    explicit DownloadToMemRunnable(DownloadToMemContext *context)
        : ThreadBase(MultiThread::ThreadPriorityNormal, SquadDownloadStackSize), _context(context) {}
    ~DownloadToMemRunnable() override;
    int32_t Run() override;

  private:
    DownloadToMemContext *_context;
  };

  RString url;
  // Null when the address may not be fetched.
  SquadFetcher *fetcher = nullptr;
  std::vector<char> body;
  RString proxy;
  int32_t maxBytes = SquadPageMaxBytes;
  uint32_t deadlineMs = 0;
  DownloadToMemRunnable runnable{this};
};

// One other player that gets the custom files of a check: 0 waiting for
// its wanted list, 1 being sent the files, 2 done. wanted holds indices
// into the check's custom file list, current the index into wanted of the
// file being sent and segment the next segment of it; total counts the
// segments to send (200 until the wanted list arrives) and sent those
// sent; nextTime is the earliest tick count of its next sending step.
struct CustomFileReceiver {
  enum State : int32_t { StateWaiting = 0, StateSending = 1, StateDone = 2 };
  int32_t player = 0;
  int32_t state = StateWaiting;
  AutoArray<int> wanted;
  int current = 0;
  int segment = 0;
  int32_t total = 200;
  int32_t sent = 0;
  uint32_t nextTime = 0;
};

// The pace of one sending step for a receiver: the segments to send now
// and the time to wait before the next step (ms).
struct CustomFilesPace {
  int32_t segments = 1;
  int32_t delayMs = 0;
};
// With the receiver's bandwidth estimate (bytes per second), the share of
// it to use and the average frame duration (ms): n = round(frame x rate x
// 0.001 / 512) and at least 1, the delay round(n x 512000 / rate) and at
// most 1000, rate = share x estimate.
CustomFilesPace CustomFilesPaceOf(int32_t bandwidthEstimate, double share, double frameMs);

// The check of one identity: 0 downloading the squad page, 1 downloading
// the picture, 2 sending custom files, 3 finished.
class CheckSquadObject : public PlayerIdentity {
public:
  enum State : int32_t { StatePage = 0, StatePicture = 1, StateCustomFiles = 2, StateFinished = 3 };

  // Copies the identity and starts the check: the page download with a
  // squad, the custom files without one.
  CheckSquadObject(const PlayerIdentity &identity, SquadIdentity *squad, bool newSquad, const RString &proxy,
                   NetworkServer *server);
  // Waits for the running download, then releases everything.
  ~CheckSquadObject() override;
  CheckSquadObject(const CheckSquadObject &) = delete;
  CheckSquadObject &operator=(const CheckSquadObject &) = delete;

  // One step per server frame; true when the check is finished.
  virtual bool Update(bool &allowSend, NetworkServer *server);
  // Checks the downloaded page (and frees it); on success with a new squad
  // that has a picture, sets the picture's address and path.
  bool ParseSquadPage();
  // Collects the player's custom files and starts sending them: the
  // server machine's own player (2) gets copies at once, every other player
  // of the server a receiver record and the CustomFileList (state 2,
  // false). With no file, finishes (state 3) and answers true.
  bool SendCustomFiles(bool &allowSend, NetworkServer *server);
  // Fills the custom file list: the new squad's picture, the face when the
  // identity's face is "custom" ("face.paa", else "face.jpg"), then every
  // plain file of the player's "sound" folder, each only when it exists.
  void CollectCustomFiles();
  // The receiver's wanted list arrived: indices outside the list and
  // repeated ones are dropped (the first place kept); an empty list ends
  // the receiver, any other starts sending. An unknown receiver is ignored.
  void OnFilesWanted(int32_t receiver, const AutoArray<int> &wanted);

  const AutoArray<CustomFileInfo> &GetCustomFiles() const { return _customFiles; }
  const AutoArray<CustomFileReceiver> &GetReceivers() const { return _receivers; }
  // The prepared segments of a custom file (empty until first needed).
  const FileSegmentList &GetFileSegments(int file) const { return _segments[size_t(file)]; }

  virtual int32_t GetState() const { return _state; }
  SquadIdentity *GetSquad() const { return _squad; }
  bool IsNewSquad() const { return _newSquad; }
  const RString &GetPictureAddress() const { return _pictureAddress; }
  const RString &GetPicturePath() const { return _picturePath; }
  // The page to check (the downloaded one, or one a caller puts in place).
  std::vector<char> &Page() { return _page; }
  const DownloadToMemContext &PageDownload() const { return _pageDownload; }
  MultiThread::ThreadBase *ActiveJob() const { return _activeJob; }

private:
  void StartPageDownload();
  void StartPictureDownload();
  void StartJob(MultiThread::ThreadBase &job, uint32_t deadlineMs);
  enum JobState { JobNone, JobRunning, JobEnded, JobTimedOut };
  // The active job: none, its thread running within its time, ended, or
  // still running past its time.
  JobState ActiveJobState();
  // The sending step of state 2, once per server frame: true when every
  // receiver is done (state 3).
  bool SendCustomFilesStep(bool &allowSend, NetworkServer *server);
  // Sends up to count segments to the receiver; the number sent.
  int32_t SendReceiverSegments(CustomFileReceiver &receiver, int32_t count, NetworkServer &server);
  void AddCustomFile(const std::string &source, const std::string &destination);

  Ref<SquadIdentity> _squad;
  bool _newSquad = false;
  std::vector<char> _page;
  RString _pictureAddress;
  RString _picturePath;
  RString _proxy;
  DownloadToFileContext _fileDownload;
  DownloadToMemContext _pageDownload;
  MultiThread::ThreadBase *_activeJob = nullptr;
  uint32_t _jobDeadlineMs = 0;
  int32_t _state = StatePage;
  AutoArray<CustomFileInfo> _customFiles;
  std::vector<FileSegmentList> _segments;
  AutoArray<CustomFileReceiver> _receivers;
};
