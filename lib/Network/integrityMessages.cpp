// The transfers of the integrity, key and data signature messages, and the
// integrity answer.
#include "lib/Network/integrityMessages.hpp"

#include <cstring>

#include "lib/Engine/paramFileExt.hpp"

namespace {

// Moves one member by its item; a failed move ends the transfer.
#define INTEGRITY_MOVE(name, member)                                                                             \
  if (const TMError e = context.Transfer(name, member); TransferFailed(e)) return e;
// DataSignatureBytes passes through TransferIntegrityBytes, because the data class holds these
// items as raw uint8_t arrays. A failure returns from the function that uses the macro, so items
// moved before it stay moved.
#define INTEGRITY_MOVE_BYTES(name, member)                                                                       \
  if (const TMError e = TransferIntegrityBytes(context, name, member); TransferFailed(e)) return e;
#define INTEGRITY_CHECK(Data)                                                                                    \
  if (!NetworkTransferData<Data>(context, SessionMessageCheckFile, SessionMessageCheckLine,                      \
                                 "dynamic_cast<" #Data " *>(ctx.GetNetworkMessage())"))                          \
    return TMBadMessage;

// Copies a signature file's bytes to or from a raw data item whole, the
// source's length taken.
TMError TransferIntegrityBytes(NetworkMessageContext &context, const char *name, DataSignatureBytes &bytes) {
  AutoArray<uint8_t> raw;
  if (context.IsSending()) {
    raw.Resize(bytes.Size());
    // An empty array may have no storage, and memcpy must not get a null pointer even for zero
    // bytes, so the copy is skipped then.
    if (bytes.Size() > 0) std::memcpy(raw.Data(), bytes.Data(), size_t(bytes.Size()));
  }
  const TMError e = context.Transfer(name, raw);
  // The target is replaced only after TMOK; with any other result it keeps its old bytes.
  // Receiving an empty array shrinks it to size zero.
  if (e == TMOK && !context.IsSending()) {
    bytes.Resize(raw.Size());
    if (raw.Size() > 0) std::memcpy(bytes.Data(), raw.Data(), size_t(raw.Size()));
  }
  return e;
}

} // namespace

#define INTEGRITY_GENERATED_TRANSFER(Name, ITEMS) NETWORK_SESSION_TRANSFER(Name, Name##Message, ITEMS)
INTEGRITY_GENERATED_TRANSFER(IntegrityQuestion, NETWORK_INTEGRITY_QUESTION_ITEMS)
INTEGRITY_GENERATED_TRANSFER(IntegrityAnswer, NETWORK_INTEGRITY_ANSWER_ITEMS)
INTEGRITY_GENERATED_TRANSFER(DataSignatureAsk, NETWORK_DATA_SIGNATURE_ASK_ITEMS)
INTEGRITY_GENERATED_TRANSFER(HackedData, NETWORK_HACKED_DATA_ITEMS)

int32_t AcceptedKeyMessage::TransferMsg(NetworkMessageContext &context) {
  INTEGRITY_CHECK(NetworkMessageAcceptedKey)
  // No key: the empty form is sent, and a received key has nowhere to go.
  if (!key) {
    // The class check has already run, so a wrong data class answers TMBadMessage even without a
    // key. A right one answers TMOK with its content unread.
    if (!context.IsSending()) return TMOK;
    DataSignatureKey none;
    INTEGRITY_MOVE("name", none.name)
    INTEGRITY_MOVE_BYTES("content", none.key)
    return TMOK;
  }
  INTEGRITY_MOVE("name", key->name)
  INTEGRITY_MOVE_BYTES("content", key->key)
  return TMOK;
}

int32_t AdditionalSignedFilesMessage::TransferMsg(NetworkMessageContext &context) {
  INTEGRITY_CHECK(NetworkMessageAdditionalSignedFiles)
  if (!files) {
    if (!context.IsSending()) return TMOK;
    AutoArray<RString> none;
    INTEGRITY_MOVE("list", none)
    return TMOK;
  }
  INTEGRITY_MOVE("list", *files)
  return TMOK;
}

// The items keyName and keyContent are the two halves of key. The moves run in order: if signature
// fails on receipt, index, _filename and key already hold the new values while _hash keeps its old
// one.
int32_t DataSignatureAnswerMessage::TransferMsg(NetworkMessageContext &context) {
  INTEGRITY_CHECK(NetworkMessageDataSignatureAnswer)
  INTEGRITY_MOVE("index", index)
  INTEGRITY_MOVE("filename", _filename)
  INTEGRITY_MOVE("keyName", key.name)
  INTEGRITY_MOVE_BYTES("keyContent", key.key)
  INTEGRITY_MOVE_BYTES("signature", signature)
  INTEGRITY_MOVE_BYTES("hash", _hash)
  return TMOK;
}

int32_t CalculateIntegrityAnswer(const IntegrityQuestionMessage &question) {
  // Only type and name decide the result; id, offset and size are not read. A question of type 1,
  // for example, gets 0 without a look at its name.
  if (question.type != 0) return 0;
  return CalculateConfigCheckValue(question.name.Data() ? question.name.Data() : "");
}
