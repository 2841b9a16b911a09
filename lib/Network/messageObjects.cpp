// The data class of LocalizedChat and the transfer of its message object.
#include "lib/Network/messageObjects.hpp"

#include "lib/AI/aiBrain.hpp"

// The item names tie this function, BindMembers and the transfer below together, so renaming an
// item means changing all three. The speaker and the addressed units are held as NetworkId values,
// not as links.
void NetworkMessageLocalizedChat::CreateFormat(NetworkMessageFormat &format) {
  format.Add("channel", NDTInteger, NCTDefault, int32_t(0));
  format.Add("sender", NDTRef, NCTNone, NetworkId{});
  format.Add("units", NDTRefArray, NCTNone, AutoArray<NetworkId>());
  format.Add("name", NDTString, NCTNone, RString());
  format.Add("args", NDTLocalizedStringArray, NCTNone, AutoArray<LocalizedString>());
}

void NetworkMessageLocalizedChat::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("channel", &NetworkMessageLocalizedChat::channel);
  format.SetItemOffset("sender", &NetworkMessageLocalizedChat::sender);
  format.SetItemOffset("units", &NetworkMessageLocalizedChat::units);
  format.SetItemOffset("name", &NetworkMessageLocalizedChat::name);
  format.SetItemOffset("args", &NetworkMessageLocalizedChat::args);
}

int32_t LocalizedChatMessage::TransferMsg(NetworkMessageContext &context) {
  if (!NetworkTransferData<NetworkMessageLocalizedChat>(context, LocalizedChatSource::File, LocalizedChatSource::Line,
                                                         LocalizedChatSource::Expression))
    return TMBadMessage;
  if (const TMError e = context.Transfer("channel", channel); TransferFailed(e)) return e;
  // The message object holds a link to the brain while the data object holds a NetworkId, so the
  // sender and the units need the reference transfers instead of the plain one.
  if (const TMError e = context.TransferRef("sender", sender); TransferFailed(e)) return e;
  if (const TMError e = context.TransferRefArray("units", units); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("name", name); TransferFailed(e)) return e;
  // Here the names differ: the member texts travels as the item args, with the format text first.
  if (const TMError e = context.Transfer("args", texts); TransferFailed(e)) return e;
  return TMOK;
}
