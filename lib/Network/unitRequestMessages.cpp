/*
 * Builds the wire formats of the join, create-unit and vehicle-init messages, and moves the two
 * requests between message object and data object. A format is made in two steps, first the items
 * with their types and defaults, then the binding of each item to a member of the data class. The
 * item name is the only link between format, binding and transfer, so a renamed item must change
 * in all three.
 */
#include "lib/Network/unitRequestMessages.hpp"

void NetworkMessageAskForJoinUnits::CreateFormat(NetworkMessageFormat &format) {
  format.Add("join", NDTRef, NCTNone, NetworkValue(NetworkId{}));
  format.Add("units", NDTRefArray, NCTNone, NetworkValue(AutoArray<NetworkId>()));
  format.Add("silent", NDTBool, NCTNone, NetworkValue(false));
  // The default -1 matches the member initialisers in both classes and means that no unit number
  // is asked for, so 0 remains a number that can be requested.
  format.Add("id", NDTInteger, NCTDefault, NetworkValue(int32_t(-1)));
}

// The offsets are those of the data class, not of AskForJoinUnitsMessage, whose equally named
// members are reached only through TransferMsg.
void NetworkMessageAskForJoinUnits::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("join", &NetworkMessageAskForJoinUnits::join);
  format.SetItemOffset("units", &NetworkMessageAskForJoinUnits::units);
  format.SetItemOffset("silent", &NetworkMessageAskForJoinUnits::silent);
  format.SetItemOffset("id", &NetworkMessageAskForJoinUnits::id);
}

// The message class is ignored, so every class gets the same format. Items are added first because
// the binding refers to them by name.
void AskForJoinUnitsMessage::DefineMessageFormat(int32_t, NetworkMessageFormat &format) {
  NetworkMessageAskForJoinUnits::CreateFormat(format);
  NetworkMessageAskForJoinUnits::BindMembers(format);
}

int32_t AskForJoinUnitsMessage::TransferMsg(NetworkMessageContext &context) {
  // Checked before the first item, so a data object of another class gives TMBadMessage with no
  // member touched.
  if (!NetworkTransferData<NetworkMessageAskForJoinUnits>(context, SessionMessageCheckFile, SessionMessageCheckLine,
                                                  "dynamic_cast<NetworkMessageAskForJoinUnits *>(ctx.GetNetworkMessage())"))
    return TMBadMessage;
  // The first nonzero code ends the transfer, and nothing is rolled back: if "units" fails when
  // receiving, join may already hold its new value while silent and id keep their old ones.
  if (const int32_t e = TransferItemCode(context, "join", join)) return e;
  if (const int32_t e = TransferItemCode(context, "units", units)) return e;
  if (const int32_t e = TransferItemCode(context, "silent", silent)) return e;
  return TransferItemCode(context, "id", id);
}

void NetworkMessageAskForCreateUnit::CreateFormat(NetworkMessageFormat &format) {
  format.Add("group", NDTRef, NCTNone, NetworkValue(NetworkId{}));
  format.Add("type", NDTString, NCTNone, NetworkValue(RString()));
  format.Add("position", NDTVector, NCTNone, NetworkValue(Vector3P(0, 0, 0)));
  format.Add("init", NDTString, NCTNone, NetworkValue(RString()));
  // Same value as the skill initialisers in both classes; change them together.
  format.Add("skill", NDTFloat, NCTNone, NetworkValue(0.5f));
  format.Add("rank", NDTInteger, NCTNone, NetworkValue(int32_t(0)));
}

void NetworkMessageAskForCreateUnit::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("group", &NetworkMessageAskForCreateUnit::group);
  format.SetItemOffset("type", &NetworkMessageAskForCreateUnit::type);
  format.SetItemOffset("position", &NetworkMessageAskForCreateUnit::position);
  format.SetItemOffset("init", &NetworkMessageAskForCreateUnit::init);
  format.SetItemOffset("skill", &NetworkMessageAskForCreateUnit::skill);
  format.SetItemOffset("rank", &NetworkMessageAskForCreateUnit::rank);
}

void AskForCreateUnitMessage::DefineMessageFormat(int32_t, NetworkMessageFormat &format) {
  NetworkMessageAskForCreateUnit::CreateFormat(format);
  NetworkMessageAskForCreateUnit::BindMembers(format);
}

int32_t AskForCreateUnitMessage::TransferMsg(NetworkMessageContext &context) {
  if (!NetworkTransferData<NetworkMessageAskForCreateUnit>(context, SessionMessageCheckFile, SessionMessageCheckLine,
                                                  "dynamic_cast<NetworkMessageAskForCreateUnit *>(ctx.GetNetworkMessage())"))
    return TMBadMessage;
  if (const int32_t e = TransferItemCode(context, "group", group)) return e;
  if (const int32_t e = TransferItemCode(context, "type", type)) return e;
  if (const int32_t e = TransferItemCode(context, "position", position)) return e;
  if (const int32_t e = TransferItemCode(context, "init", init)) return e;
  if (const int32_t e = TransferItemCode(context, "skill", skill)) return e;
  // The last item's code is the result of the whole transfer, 0 when all six items went through.
  return TransferItemCode(context, "rank", rank);
}

void NetworkMessageVehicleInit::CreateFormat(NetworkMessageFormat &format) {
  format.Add("vehicle", NDTRef, NCTNone, NetworkValue(NetworkId{}));
  format.Add("init", NDTString, NCTNone, NetworkValue(RString()));
}

void NetworkMessageVehicleInit::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("vehicle", &NetworkMessageVehicleInit::vehicle);
  format.SetItemOffset("init", &NetworkMessageVehicleInit::init);
}

// Here the data class defines the format itself, since the world's own record of the statement
// serves as message object.
void NetworkMessageVehicleInit::DefineMessageFormat(int32_t, NetworkMessageFormat &format) {
  CreateFormat(format);
  BindMembers(format);
}
