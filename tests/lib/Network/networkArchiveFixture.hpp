#pragma once
// Two message data classes registered at free codes of the message table
// for the archive tests: a saveable one with a reference, a string, an int,
// a float, a bool and a nested message of its own class, and one that
// cannot be saved. Also the text form of a message saved under a name, and
// the check of a saved body's keys and of its reload.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkMessageArchive.hpp"

namespace archivetest {

// The codes the two classes are registered at (set by RegisterArchiveTestTypes).
inline int32_t ArchiveProbeCode = -1;
inline int32_t ArchiveFixedCode = -1;

class ArchiveProbeMessage : public NetworkMessage {
public:
  bool CanBeSaved() const override { return true; }
  int32_t GetNMType() const override { return ArchiveProbeCode; }
  size_t GetSize() const override { return sizeof(*this); }
  LSError Serialize(ParamArchive &ar) override { return SerializeNetworkMessageData(ar, ArchiveProbeCode, *this); }

  NetworkId target;
  RString label;
  int32_t count = 0;
  float ratio = 0;
  bool flag = false;
  NetworkNestedMessage inner;
};

class ArchiveFixedMessage : public NetworkMessage {
public:
  int32_t GetNMType() const override { return ArchiveFixedCode; }
  size_t GetSize() const override { return sizeof(*this); }
  int32_t n = 0;
};

inline void DefineArchiveProbe(int32_t, NetworkMessageFormat &format) {
  format.Add("target", NDTRef, NCTNone, NetworkId{});
  format.Add("label", NDTString, NCTNone, RString());
  format.Add("count", NDTInteger, NCTDefault, int32_t(0));
  format.Add("ratio", NDTFloat, NCTNone, 0.0f);
  format.Add("flag", NDTBool, NCTNone, false);
  format.Add("inner", NDTObjectOrNull, NCTNone, NetworkNestedMessage{ArchiveProbeCode, nullptr});
  using M = ArchiveProbeMessage;
  format.SetItemOffset("target", &M::target);
  format.SetItemOffset("label", &M::label);
  format.SetItemOffset("count", &M::count);
  format.SetItemOffset("ratio", &M::ratio);
  format.SetItemOffset("flag", &M::flag);
  format.SetItemOffset("inner", &M::inner);
}
inline void DefineArchiveFixed(int32_t, NetworkMessageFormat &format) {
  format.Add("n", NDTInteger, NCTDefault, int32_t(7));
  format.SetItemOffset("n", &ArchiveFixedMessage::n);
}
inline std::unique_ptr<NetworkMessage> NewArchiveProbe() { return std::make_unique<ArchiveProbeMessage>(); }
inline std::unique_ptr<NetworkMessage> NewArchiveFixed() { return std::make_unique<ArchiveFixedMessage>(); }

// Registers both classes once, at the two highest codes from 233 down that
// have no data class, are not saveable types and are creation types (the
// codes above and the update types are ones other tests expect to name no
// type), leaving out the two codes the message type tests register their
// probes at.
inline void RegisterArchiveTestTypes() {
  if (ArchiveProbeCode >= 0) return;
  int32_t free[2] = {-1, -1};
  int found = 0;
  for (int32_t code = NMTNatNegResult; code >= 0 && found < 2; --code)
    if (!IsReservedNetworkMessageType(code) && !HasNetworkMessageClass(code) && !IsSaveableNetworkMessageType(code) &&
        GetNetworkMessageTypeInfo(code).formatClass == NMCCreate && code != NMTAIStatsMPRowCreate &&
        code != NMTAIStatsMPRowUpdate)
      free[found++] = code;
  ArchiveProbeCode = free[0];
  ArchiveFixedCode = free[1];
  RegisterNetworkMessageType(ArchiveProbeCode, NMCCreate, NewArchiveProbe, DefineArchiveProbe);
  RegisterNetworkMessageType(ArchiveFixedCode, NMCCreate, NewArchiveFixed, DefineArchiveFixed);
}

// The message saved under "Message" in an archive of the version, as text.
inline std::string SaveMessageText(Ref<NetworkMessage> &message, int32_t version = 1) {
  ParamArchiveSave ar(version);
  (void)SerializeNetworkMessageRef(ar, "Message", message, 1);
  QOStrStream out;
  if (!ar.SaveStream(out, false)) return std::string();
  return std::string(out.Data(), out.DataSize());
}

// The message under "Message" of the text, loaded in both passes; the
// result of the first pass that failed (LSStructure for a text that does
// not parse).
inline LSError LoadMessageText(const std::string &text, Ref<NetworkMessage> &message) {
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in, nullptr, false);
  if (!ar.IsLoaded()) return LSStructure;
  if (const LSError e = SerializeNetworkMessageRef(ar, "Message", message, 1); e != LSOK) return e;
  ar.SetPass(2);
  return SerializeNetworkMessageRef(ar, "Message", message, 1);
}

// The text without blanks, tabs and line ends.
inline std::string SqueezedText(const std::string &text) {
  std::string out;
  for (const char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

// The message saved under "Message" writes "type" as the code, then its
// body with the keys (pieces of the squeezed text) in the order given; it
// reloads as a message of the code that saves the same text again.
inline void ExpectSavedBodyReloads(Ref<NetworkMessage> &message, int32_t code, const std::vector<std::string> &keys) {
  const std::string text = SqueezedText(SaveMessageText(message));
  size_t at = text.find("classMessage{type=" + std::to_string(code) + ";classMsgBody{");
  ASSERT_NE(at, std::string::npos) << text;
  for (const std::string &key : keys) {
    const size_t next = text.find(key, at);
    ASSERT_NE(next, std::string::npos) << key << " in " << text;
    at = next;
  }
  Ref<NetworkMessage> loaded;
  ASSERT_EQ(LoadMessageText(SaveMessageText(message), loaded), LSOK);
  ASSERT_NE(loaded.GetRef(), nullptr);
  EXPECT_EQ(loaded->GetNMType(), code);
  EXPECT_EQ(SqueezedText(SaveMessageText(loaded)), text);
}

} // namespace archivetest
