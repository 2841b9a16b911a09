// The server's checks of its players' data: the accepted data-signature
// keys, the signature questions with their deadlines and random spot
// checks, the integrity questions and their answers, the narrowing-down of
// a differing configuration class, and the announcements of modified data.
// Answers come from the players: the question they answer is looked up in
// the server's own records, and only the server's own data is checked.
#include "lib/Network/serverIntegrity.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "El/Common/crc32.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/wildcard.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/Network/integrityMessages.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/folderWalk.hpp"
#include "lib/Ui/missionSession.hpp"

namespace {
constexpr int32_t IntegritySignatureAnswerTime = 90000;
// Shorter than the question's own 200000 ms, so an unanswered investigation question ends the
// investigation first, while its question record is still open.
constexpr int32_t IntegrityInvestigationAnswerTime = 120000;
constexpr int32_t IntegrityQuestionTimeout = 200000;
constexpr int32_t IntegrityWholeFileSize = 2147483647;
// The times are compared as unsigned numbers, so no clock value is greater than this one and the
// check it guards stays off until another time is set.
constexpr int32_t IntegrityNeverAsked = -1; // 0xFFFFFFFF as an unsigned time
// Indexed by question type in ModifiedDataLine, so the order must follow the type numbers.
constexpr const char *IntegrityModifiedDataKeys[] = {"STR_MP_VALIDERROR", "STR_MP_VALIDERROR_1", "STR_MP_VALIDERROR_2"};

// Gives an empty string for null text data, so that std::string and the %s formats get a valid
// pointer.
const char *IntegrityText(const RString &text) { return text.Data() ? text.Data() : ""; }

// A defined class (not a declaration or a delete order) among a class's
// entries.
ParamClass *IntegrityClassOf(const ParamEntryPtr &entry) {
  if (!entry || !entry->IsClass() || !entry->IsDefined() || entry->IsDelete()) return nullptr;
  return entry->GetClassInterface();
}

// The first class entry of the class at or after the index.
ParamClass *IntegrityClassFrom(const ParamClass &cls, int index) {
  // Index 0 finds the first child and a class's own index + 1 its next sibling; an index at or
  // past the count gives null.
  for (int i = index; i < cls.GetEntryCount(); ++i)
    if (ParamClass *found = IntegrityClassOf(cls.GetEntry(i))) return found;
  return nullptr;
}

// The class a question's path names, resolved as the players resolve it:
// "cfg" then the classes below the global configuration, stopping at the
// deepest one found; an empty path or another base names the whole
// configuration. A component that names a value gives null.
ParamClassPtr IntegrityResolveRoot(const RString &path) {
  const std::string text = IntegrityText(path);
  const size_t slash = text.find('/');
  // The base needs its slash: "cfg" alone names the whole configuration, as does any other first
  // component; the case of "cfg" does not matter.
  if (text.empty() || slash == std::string::npos || stricmp(text.substr(0, slash).c_str(), "cfg") != 0)
    return ParamClassPtr(&Pars());
  ParamClass *cls = &Pars();
  size_t start = slash + 1;
  while (start < text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    start = end + 1;
    // Doubled or trailing slashes are skipped, so "cfg/A//B" resolves like "cfg/A/B".
    if (part.empty()) continue;
    const ParamEntryPtr entry = cls->FindEntry(part.c_str());
    // With A present but B missing, "cfg/A/B" resolves to A.
    if (!entry) break;
    ParamClass *found = IntegrityClassOf(entry);
    // An investigation with a null root ends at its first Proceed with an empty result, so nothing
    // is announced for it.
    if (!found) return ParamClassPtr();
    cls = found;
  }
  return ParamClassPtr(cls);
}
} // namespace

// ---- the configuration investigation ----

IntegrityInvestigationConfig::IntegrityInvestigationConfig(const RString &path)
    : _root(IntegrityResolveRoot(path)), _current(_root) {}

// Collects the names from the class up to the top and joins them in reverse. The top class's name
// becomes "cfg" when it is the global configuration's, so the path resolves again through
// IntegrityResolveRoot: B inside A gives "cfg/A/B".
RString IntegrityInvestigationConfig::ClassPath(const ParamClass &cls) {
  std::vector<std::string> parts;
  for (const ParamClass *c = &cls; c; c = c->GetParentPointer()) parts.push_back(IntegrityText(c->GetName()));
  if (stricmp(parts.back().c_str(), IntegrityText(Pars().GetName())) == 0) parts.back() = "cfg";
  std::string text;
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) text += (text.empty() ? "" : "/") + *part;
  return RString(text.c_str());
}

// One step of the walk, called repeatedly: it asks about the current class, then waits until
// OnIntegrityAnswer reaches Advance through DispatchAnswer or the deadline passes. True means
// still running; false means finished, with the outcome in the result.
bool IntegrityInvestigationConfig::Proceed(NetworkServer &server, NetworkPlayerInfo &info) {
  if (!_current) return false;
  const int32_t now = GetAppTimeMs();
  if (!_open) {
    // The root is known to differ, since its wrong answer started the investigation. It is not
    // asked again; counting it as differing moves the walk to its first child class, and the next
    // call asks about that one.
    if (_current.GetPointer() == _root.GetPointer()) {
      Advance(false);
      return true;
    }
    _questionPath = ClassPath(*_current);
    _questionOffset = 0;
    _questionSize = 0;
    _deadline = AppTimeAfter(now, IntegrityInvestigationAnswerTime);
    // Set before the question is sent, since IsAbout matches an answer just while a question is
    // open.
    _open = true;
    LogDebugLine("Asking player %s about %s", IntegrityText(info.name), IntegrityText(_questionPath));
    server.AskIntegrityQuestion(info.dpid, IQTConfig, _questionPath, 0, 0, IntegrityQuestionTimeout);
    return true;
  }
  if (!AppTimeBefore(_deadline, now)) return true;
  // Replaces any differing path found so far, so a player who stops answering is announced with
  // this text.
  _result = "Time out (probably cheat is used)";
  return false;
}

// The comparison is exact, case included; it works because the question record holds the same path
// text that Proceed sent.
bool IntegrityInvestigationConfig::IsAbout(const RString &path) const {
  return _open && std::string(IntegrityText(_questionPath)) == IntegrityText(path);
}

// Moves the walk on after an answer. A differing class is entered at its first child; a matching
// one is skipped with everything below it. The result holds the last path that differed: if A and
// A/B differ and the rest matches, it ends as "cfg/A/B".
void IntegrityInvestigationConfig::Advance(bool ok) {
  _open = false;
  _deadline = -1;
  if (!_current) return;
  if (!ok) {
    // Still empty when Proceed skips the root, as no question has been asked yet; the root's path
    // is filled in at the end if no class below it differs.
    _result = _questionPath;
    if (ParamClass *first = IntegrityClassFrom(*_current, 0)) {
      _current = ParamClassPtr(first);
      return;
    }
  }
  // On to the next class: the next sibling, else the parent's next one.
  for (;;) {
    // Back at the root, the walk is over: the null current class makes the next Proceed answer
    // false. This test must come before the parent is looked up, or the walk would leave the
    // investigated subtree.
    if (_current.GetPointer() == _root.GetPointer()) {
      if (_result.IsEmpty()) _result = ClassPath(*_root);
      _current = ParamClassPtr();
      return;
    }
    ParamClass *parent = _current->GetParentPointer();
    if (!parent) {
      _current = ParamClassPtr();
      return;
    }
    // The position is found by comparing class pointers, as the walk keeps no index. If the class
    // is no longer among its parent's entries, the index stays -1 and the walk climbs.
    int index = -1;
    for (int i = 0; i < parent->GetEntryCount() && index < 0; ++i)
      if (IntegrityClassOf(parent->GetEntry(i)) == _current.GetPointer()) index = i;
    if (ParamClass *next = index >= 0 ? IntegrityClassFrom(*parent, index + 1) : nullptr) {
      _current = ParamClassPtr(next);
      return;
    }
    // No sibling is left, so the loop repeats from the parent, which has been asked about already,
    // and looks for that one's next sibling.
    _current = ParamClassPtr(parent);
  }
}

// The checksum of a byte range, cut to the file's end: offset 100 with the whole-file size in a
// 250-byte file covers 150 bytes. A negative offset counts as 0. When no byte is read, the start
// value is inverted and the result is 0.
int32_t IntegrityFileChecksum(const RString &path, int32_t offset, int32_t size) {
  CRCCalculator crc;
  crc.Reset();
  uint32_t running = 0xFFFFFFFFu;
  QIFStream in;
  in.Open(IntegrityText(path));
  const uint32_t total = in.DataSize();
  const uint32_t start = offset > 0 ? uint32_t(offset) : 0;
  // Must hold before the subtraction below, which is unsigned and would wrap for a start past the
  // end.
  if (start < total && size > 0) {
    uint32_t left = std::min<uint32_t>(uint32_t(size), total - start);
    in.SeekG(start);
    char block[65536];
    while (left > 0) {
      const int got = in.Read(block, int(std::min<uint32_t>(left, sizeof block)));
      // A read that brings nothing ends the loop, which would otherwise never finish, as the
      // remaining count would not shrink.
      if (got <= 0) break;
      running = crc.Add(block, got);
      left -= uint32_t(got);
    }
  }
  return int32_t(~running);
}

// ---- data signatures ----

void NetworkServer::LoadKeys() {
  // Turns the signature checks on even when no key file is found or loads.
  _dataSignatures = true;
  const auto loadFolder = [this](const RString &folder) {
    ForEachFileInFolder(
        folder, [](const FolderItem &item) { return WildcardMatch(IntegrityText(item.name), "*.zqkey"); },
        [this](const FolderItem &item) {
          if (item.isFolder) return false;
          DataSignatureKey key;
          if (key.Load((std::string(IntegrityText(item.folder)) + IntegrityText(item.name)).c_str()))
            _acceptedKeys.Add(key);
          return false;
        });
  };
  loadFolder(RString("Keys\\"));
  // "Keys\" is appended without a separator, so the user directory must end with one.
  const RString user = GetUserDirectory();
  if (!user.IsEmpty()) loadFolder(RString((std::string(IntegrityText(user)) + "Keys\\").c_str()));
  _acceptedKeys.Realloc(_acceptedKeys.Size());
}

// Sends a signature question and notes its deadline. An index already waiting for its answer is
// neither sent again nor given more time.
void NetworkServer::AskDataSignature(int32_t player, int32_t index, int32_t level) {
  NetworkPlayerInfo *info = GetPlayerInfo(player);
  if (!info) return;
  for (const NetworkPlayerInfo::SignatureAsk &ask : info->signatureAsks)
    if (ask.index == index) return;
  DataSignatureAskMessage message;
  message.index = index;
  message.level = level;
  SendObjectMessage(player, &message, NMFGuaranteed);
  // Looked up again after the send, so that no deadline is written through an old pointer if the
  // player's record has moved or gone.
  if ((info = GetPlayerInfo(player)))
    info->signatureAsks.Add({index, AppTimeAfter(GetAppTimeMs(), IntegritySignatureAnswerTime)});
}

// Starts a random spot check when its time has come, then handles the overdue answers. The id is
// copied first and the record fetched anew by it, because the calls in between can change the
// player list.
void NetworkServer::CheckDataSignatures(NetworkPlayerInfo &record) {
  if (record.dpid == 2) return;
  const int32_t player = record.dpid;
  const int32_t now = GetAppTimeMs();
  if (uint32_t(now) > uint32_t(record.nextRandomCheck)) {
    if (_dataSignatures) {
      // Ties go to the even neighbour, so the index stays within 0..32767.
      const int32_t index = int32_t(std::lrint(double(GRandGen.NextFloat()) * 32768.0 - 0.5));
      AskDataSignature(player, index, 1);
    }
    // The next check is set even with signatures off. A draw of 0.25 gives 80000 + 20000 ms, that
    // is 100 seconds from now.
    if (NetworkPlayerInfo *info = GetPlayerInfo(player))
      info->nextRandomCheck = AppTimeAfter(now, 80000 + int32_t(std::lround(GRandGen.NextFloat() * 80000.0f)));
  }
  if (!_dataSignatures) return;
  NetworkPlayerInfo *info = GetPlayerInfo(player);
  if (!info) return;
  int expired = 0;
  for (int i = 0; i < info->signatureAsks.Size();) {
    // After a deletion the index stays, since the next entry has moved into its place.
    if (AppTimeBefore(info->signatureAsks[i].deadline, now)) {
      info->signatureAsks.Delete(i);
      ++expired;
    } else {
      ++i;
    }
  }
  // Reported after the loop because a report can kick the player, and the list being walked
  // belongs to that player's record.
  for (int i = 0; i < expired; ++i) OnHackedData(player, RString());
}

void NetworkServer::OnHackedData(int32_t player, const RString &) {
  if (FindIdentity(player)) KickOff(player, 2);
}

// ---- integrity questions ----

bool NetworkServer::AskIntegrityQuestion(int32_t player, int32_t type, const RString &path, int32_t offset,
                                         int32_t size, int32_t timeout) {
  // The question is recorded before it is sent, because OnIntegrityAnswer drops any answer that
  // matches no record. An unknown player gets no question and the answer is false.
  NetworkPlayerInfo *info = GetPlayerInfo(player);
  if (!info) return false;
  IntegrityQuestionRecord question;
  question.id = info->nextQuestionId++;
  question.type = type;
  question.path = path;
  question.offset = offset;
  question.size = size;
  question.deadline = AppTimeAfter(GetAppTimeMs(), timeout);
  info->integrityQuestions.Add(question);
  if (type == IQTFile) LogDebugLine("Asking %s about file %s", IntegrityText(info->name), IntegrityText(path));
  IntegrityQuestionMessage message;
  message.id = question.id;
  message.type = type;
  message.name = path;
  message.offset = offset;
  message.size = size;
  SendObjectMessage(player, &message, NMFGuaranteed | 2);
  return true;
}

// A negative player id asks everyone. The ids are copied first, so the loop does not depend on the
// player list staying unchanged while messages are sent.
void NetworkServer::AskAboutFile(const RString &path, int32_t player) {
  if (player >= 0) {
    AskIntegrityQuestion(player, IQTFile, path, 0, IntegrityWholeFileSize, IntegrityQuestionTimeout);
    return;
  }
  std::vector<int32_t> players;
  for (const NetworkPlayerInfo &info : _players) players.push_back(info.dpid);
  for (int32_t id : players)
    AskIntegrityQuestion(id, IQTFile, path, 0, IntegrityWholeFileSize, IntegrityQuestionTimeout);
}

int NetworkServer::FindQuestionById(const NetworkPlayerInfo &info, int32_t id) {
  for (int i = 0; i < info.integrityQuestions.Size(); ++i)
    if (info.integrityQuestions[i].id == id) return i;
  return -1;
}

// Records are appended, so with several of one type open this finds the oldest.
int NetworkServer::FindQuestionByType(const NetworkPlayerInfo &info, int32_t type) {
  for (int i = 0; i < info.integrityQuestions.Size(); ++i)
    if (info.integrityQuestions[i].type == type) return i;
  return -1;
}

bool NetworkServer::DispatchAnswer(NetworkPlayerInfo &info, const RString &path, bool ok) {
  for (const Ref<IntegrityInvestigation> &slot : info.investigations) {
    // A reference of its own keeps the investigation alive through Advance, even if its slot is
    // cleared meanwhile.
    const Ref<IntegrityInvestigation> investigation = slot;
    if (investigation && investigation->IsAbout(path)) {
      investigation->Advance(ok);
      return true;
    }
  }
  return false;
}

// Worked out afresh from the server's own configuration or files for each answer. Program answers
// do not get here, as OnIntegrityAnswer handles them earlier.
int32_t NetworkServer::ExpectedIntegrityAnswer(const IntegrityQuestionRecord &question) {
  switch (question.type) {
  case IQTConfig: return CalculateConfigCheckValue(IntegrityText(question.path));
  case IQTFile: return IntegrityFileChecksum(question.path, question.offset, question.size);
  default: return 0;
  }
}

void NetworkServer::OnIntegrityAnswer(int32_t from, NetworkMessage *message) {
  if (!dynamic_cast<NetworkMessageIntegrityAnswer *>(message)) return;
  IntegrityAnswerMessage answer;
  NetworkMessageContext ctx(message, GetFormat(NMTIntegrityAnswer), NMCCreate, false);
  ctx.SetComponent(this);
  if (TransferFailed(answer.TransferMsg(ctx))) return;
  NetworkPlayerInfo *info = GetPlayerInfo(from);
  if (!info) return;
  // An id from 1 up selects exactly that question; a smaller one falls back to the oldest open
  // question of the answer's type.
  const int index = answer.id >= 1 ? FindQuestionById(*info, answer.id) : FindQuestionByType(*info, answer.type);
  if (answer.type == IQTProgram) {
    if (index >= 0) info->integrityQuestions.Delete(index);
    OnProgramCheckAnswer(from, answer.answer);
    return;
  }
  if (index < 0) return;
  // Copied, because the reports and the investigation below can change the list; the record is
  // found again by id before it is deleted.
  const IntegrityQuestionRecord question = info->integrityQuestions[index];
  const RString name = info->name;
  LogDebugLine("%s - %s: Received answer %d", IntegrityText(name), IntegrityText(question.path), int(answer.answer));
  const int32_t expected = ExpectedIntegrityAnswer(question);
  const bool ok = expected == answer.answer;
  if (!ok)
    LogDebugLine("%s - %s: Received answer %d, expected %d", IntegrityText(name), IntegrityText(question.path),
                 int(answer.answer), int(expected));
  // An answer taken by a running investigation just moves it on. Otherwise a wrong configuration
  // answer is shown in the local chat and starts an investigation in slot 0, replacing the one
  // there, whose result everyone sees later; a wrong file answer is announced to everyone at once.
  if (!DispatchAnswer(*info, question.path, ok) && !ok) {
    if (question.type == IQTConfig) {
      ReportModifiedData(from, IQTConfig, question.path, false);
      if ((info = GetPlayerInfo(from))) info->investigations[0] = new IntegrityInvestigationConfig(question.path);
    } else {
      ReportModifiedData(from, question.type, question.path, true);
    }
  }
  if (!(info = GetPlayerInfo(from))) return;
  info->nextQuestionTime = IntegrityNeverAsked;
  const int still = FindQuestionById(*info, question.id);
  if (still >= 0) info->integrityQuestions.Delete(still);
}

RString NetworkServer::ModifiedDataLine(int32_t questionType, const RString &name, const RString &detail) {
  // Types outside the range from IQTConfig to IQTFile use the configuration's text, which keeps
  // stray numbers out of the key table.
  const int32_t type = questionType >= IQTConfig && questionType <= IQTFile ? questionType : IQTConfig;
  std::string line = IntegrityText(FormatLocalizedWithText(IntegrityModifiedDataKeys[type], name));
  if (!detail.IsEmpty()) line += std::string(" - ") + IntegrityText(detail);
  return RString(line.c_str());
}

void NetworkServer::ReportModifiedData(int32_t player, int32_t questionType, const RString &detail, bool toAll) {
  const RString line = ModifiedDataLine(questionType, GetPlayerName(player), detail);
  if (toAll)
    ShowMessageToAll(line);
  else
    GChatList().AddMessage(CCGlobal, nullptr, line, false, true);
}

// Announces each overdue question to everyone, without its path, and removes it. Both bounds are
// tested again on every turn and the list is fetched anew, as a report can change the players.
void NetworkServer::CheckIntegrityQuestionTimeouts() {
  const int32_t now = GetAppTimeMs();
  for (int p = 0; p < _players.Size(); ++p) {
    const int32_t player = _players[p].dpid;
    for (int q = 0; p < _players.Size() && q < _players[p].integrityQuestions.Size();) {
      AutoArray<IntegrityQuestionRecord> &questions = _players[p].integrityQuestions;
      if (!AppTimeBefore(questions[q].deadline, now)) {
        ++q;
        continue;
      }
      // Read before the deletion, which removes the entry it comes from.
      const int32_t type = questions[q].type;
      questions.Delete(q);
      ReportModifiedData(player, type, RString(), true);
    }
  }
}

// Advances each of the player's investigations by one step and announces those that end. The
// program check has its turn only in a call that found no investigation at all.
void NetworkServer::ProceedInvestigations(NetworkPlayerInfo &record) {
  const int32_t player = record.dpid;
  bool running = false;
  for (int slot = 0; slot < 3; ++slot) {
    NetworkPlayerInfo *info = GetPlayerInfo(player);
    if (!info) return;
    const Ref<IntegrityInvestigation> investigation = info->investigations[slot];
    if (!investigation) continue;
    running = true;
    if (investigation->Proceed(*this, *info)) continue;
    const RString result = investigation->GetResult();
    // Cleared before the announcement; the local reference keeps the object until the end of this
    // turn.
    if ((info = GetPlayerInfo(player))) info->investigations[slot] = nullptr;
    if (!result.IsEmpty()) ShowMessageToAll(ModifiedDataLine(slot, GetPlayerName(player), result));
  }
  NetworkPlayerInfo *info = GetPlayerInfo(player);
  if (running || !info || uint32_t(GetAppTimeMs()) <= uint32_t(info->nextQuestionTime)) return;
  // Leaves the time as it is, so later calls try again until the configuration question is
  // answered or expires.
  if (FindQuestionByType(*info, IQTConfig) >= 0) {
    LogDebugLine("Integrity question in progress");
    return;
  }
  StartProgramCheck(*info);
  // Switches the time off again, so each time that is set starts one program check.
  if ((info = GetPlayerInfo(player))) info->nextQuestionTime = IntegrityNeverAsked;
}

// The program check's questions and answers are not part of this system:
// the calls are recorded, the answer's question is already removed.
void NetworkServer::StartProgramCheck(NetworkPlayerInfo &info) { NoteOperation("StartProgramCheck", info.dpid); }
void NetworkServer::OnProgramCheckAnswer(int32_t player, int32_t answer) {
  NoteOperation("OnProgramCheckAnswer", player, answer);
}
