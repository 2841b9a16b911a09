#pragma once
// The messages with which a server checks the data of its clients: the
// integrity questions about configuration content and their answers (116,
// 117), the data-signature keys the server accepts (184) and the further
// files it checks (185), the signature questions and answers (186, 187),
// a client's report of modified data (188), and the opaque packets of the
// anti-cheat service (216, registered only: nothing here sends or reads
// them).
//
// Every type is a data class bound to its format (message class create,
// no update error). The keys, signatures and hashes travel as raw byte
// arrays, unchanged and of any length; the server compares what the client
// reports, so nothing here checks them. A transfer into a data object of
// another class writes the check line and moves nothing.
#include <cstdint>

#include "El/QStream/dataSignatures.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/sessionMessages.hpp"

// 116: the question's number, the kind of check, and what to check.
#define NETWORK_INTEGRITY_QUESTION_ITEMS(I)                                                                      \
  I(int32_t, id, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                     \
  I(int32_t, type, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                   \
  I(RString, name, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                              \
  I(int32_t, offset, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                 \
  I(int32_t, size, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)
// 117: the question's number and kind, and the 32-bit result.
#define NETWORK_INTEGRITY_ANSWER_ITEMS(I)                                                                        \
  I(int32_t, id, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                     \
  I(int32_t, type, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                   \
  I(int32_t, answer, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)
// 184: an accepted key's name and content.
#define NETWORK_ACCEPTED_KEY_ITEMS(I)                                                                            \
  I(RString, name, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                              \
  I(AutoArray<uint8_t>, content, NDTRawData, NCTNone, AutoArray<uint8_t>(), NETWORK_NO_ERROR)
// 185: the names of the further signed files.
#define NETWORK_ADDITIONAL_SIGNED_FILES_ITEMS(I)                                                                 \
  I(AutoArray<RString>, list, NDTStringArray, NCTNone, AutoArray<RString>(), NETWORK_NO_ERROR)
// 186: the archive or file asked for (-1: all of them) and the level (1 or
// more: the client also starts its own continuous check).
#define NETWORK_DATA_SIGNATURE_ASK_ITEMS(I)                                                                      \
  I(int32_t, index, NDTInteger, NCTDefault, int32_t(-1), NETWORK_NO_ERROR)                                       \
  I(int32_t, level, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)
// 187: the question answered, the archive or file, the key, the signature
// and the hash.
#define NETWORK_DATA_SIGNATURE_ANSWER_ITEMS(I)                                                                   \
  I(int32_t, index, NDTInteger, NCTDefault, int32_t(-1), NETWORK_NO_ERROR)                                       \
  I(RString, filename, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                          \
  I(RString, keyName, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                           \
  I(AutoArray<uint8_t>, keyContent, NDTRawData, NCTNone, AutoArray<uint8_t>(), NETWORK_NO_ERROR)                 \
  I(AutoArray<uint8_t>, signature, NDTRawData, NCTNone, AutoArray<uint8_t>(), NETWORK_NO_ERROR)                  \
  I(AutoArray<uint8_t>, hash, NDTRawData, NCTNone, AutoArray<uint8_t>(), NETWORK_NO_ERROR)
// 188: the kind of failure (0: an archive of a question for all, 2: the
// archive asked for, or modified data reported by the game) and the file.
#define NETWORK_HACKED_DATA_ITEMS(I)                                                                             \
  I(int32_t, type, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                   \
  I(RString, filename, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)
// 216: one packet of the anti-cheat service.
#define NETWORK_ANTI_CHEAT_ITEMS(I)                                                                              \
  I(AutoArray<uint8_t>, message, NDTRawData, NCTNone, AutoArray<uint8_t>(), NETWORK_NO_ERROR)

NETWORK_SESSION_DATA_CLASS(IntegrityQuestion, NETWORK_INTEGRITY_QUESTION_ITEMS)
NETWORK_SESSION_DATA_CLASS(IntegrityAnswer, NETWORK_INTEGRITY_ANSWER_ITEMS)
NETWORK_SESSION_DATA_CLASS(AcceptedKey, NETWORK_ACCEPTED_KEY_ITEMS)
NETWORK_SESSION_DATA_CLASS(AdditionalSignedFiles, NETWORK_ADDITIONAL_SIGNED_FILES_ITEMS)
NETWORK_SESSION_DATA_CLASS(DataSignatureAsk, NETWORK_DATA_SIGNATURE_ASK_ITEMS)
NETWORK_SESSION_DATA_CLASS(DataSignatureAnswer, NETWORK_DATA_SIGNATURE_ANSWER_ITEMS)
NETWORK_SESSION_DATA_CLASS(HackedData, NETWORK_HACKED_DATA_ITEMS)
NETWORK_SESSION_DATA_CLASS(AntiCheat, NETWORK_ANTI_CHEAT_ITEMS)

// The message objects whose members are their items.
NETWORK_MESSAGE_OBJECT_FILLED(IntegrityQuestion, IntegrityQuestionMessage, NETWORK_INTEGRITY_QUESTION_ITEMS)
NETWORK_MESSAGE_OBJECT_FILLED(IntegrityAnswer, IntegrityAnswerMessage, NETWORK_INTEGRITY_ANSWER_ITEMS)
NETWORK_MESSAGE_OBJECT_FILLED(DataSignatureAsk, DataSignatureAskMessage, NETWORK_DATA_SIGNATURE_ASK_ITEMS)
NETWORK_MESSAGE_OBJECT_FILLED(HackedData, HackedDataMessage, NETWORK_HACKED_DATA_ITEMS)

// A client's proof for one archive or file: the question answered, the
// file's name, the key and signature of the signature file beside it, and
// the file's hash. The key travels as "keyName" and "keyContent", the hash
// as "hash".
class DataSignatureAnswerMessage : public NetworkMessageObject {
public:
  static constexpr int32_t Type = NMTDataSignatureAnswer;
  int32_t GetNMType(int32_t) const override { return Type; }
  int32_t TransferMsg(NetworkMessageContext &context) override;

  int32_t index = 0;
  RString _filename;
  DataSignatureKey key;
  DataSignatureBytes signature;
  DataSignatureBytes _hash;
};

// The answer to an integrity question. Type 0 names an entry of the global
// configuration as "cfg/<path>" (the base compared without case) and
// answers its check value; without that base, or when the path names no
// entry, the check value of the whole configuration. Every other type
// answers 0.
int32_t CalculateIntegrityAnswer(const IntegrityQuestionMessage &question);
