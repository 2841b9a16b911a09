/*
 * Carries the creation and deletion of map markers between peers of a network game. Formats list
 * the wire items of a marker, a create message and a delete message, and bind each item by name to
 * a member of the matching message struct. The transfer methods move those items to or from the
 * game-side objects, a create message nesting a whole marker record in its last item. Sending
 * starts in the two manager methods at the end, while Apply puts a received message into the
 * marker list of the global mission template.
 */
#include "lib/Mission/markerMessages.hpp"

#include <cmath>
#include <cstring>

#include "Es/Strings/crt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/sessionMessages.hpp"

// ---- formats ----

void NetworkMessageMarker::CreateFormat(NetworkMessageFormat &format) {
  // Items are found by name, so each string here must match the one in the binding below and in
  // both branches of the marker's transfer.
  format.Add("position", NDTVector, NCTNone, Vector3P(0, 0, 0));
  format.Add("name", NDTString, NCTNone, RString());
  format.Add("text", NDTString, NCTNone, RString());
  format.Add("markerType", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("type", NDTString, NCTNone, RString());
  format.Add("colorName", NDTString, NCTNone, RString("Default"));
  // The encoding is for fractions from 0 to 1, the same range the receiving side clamps alpha to.
  format.Add("alpha", NDTFloat, NCTFloat0To1, 1.0f);
  format.Add("fillName", NDTString, NCTNone, RString("Solid"));
  format.Add("a", NDTFloat, NCTNone, 1.0f);
  format.Add("b", NDTFloat, NCTNone, 1.0f);
  format.Add("angle", NDTFloat, NCTNone, 0.0f);
  format.Add("drawBorder", NDTBool, NCTNone, false);
}

void NetworkMessageMarker::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageMarker;
  format.SetItemOffset("position", &M::position);
  format.SetItemOffset("name", &M::name);
  format.SetItemOffset("text", &M::text);
  format.SetItemOffset("markerType", &M::markerType);
  format.SetItemOffset("type", &M::type);
  format.SetItemOffset("colorName", &M::colorName);
  format.SetItemOffset("alpha", &M::alpha);
  format.SetItemOffset("fillName", &M::fillName);
  format.SetItemOffset("a", &M::a);
  format.SetItemOffset("b", &M::b);
  format.SetItemOffset("angle", &M::angle);
  format.SetItemOffset("drawBorder", &M::drawBorder);
}

void NetworkMessageMarkerCreate::CreateFormat(NetworkMessageFormat &format) {
  format.Add("channel", NDTInteger, NCTDefault, int32_t(0));
  format.Add("sender", NDTRef, NCTNone, NetworkId{});
  format.Add("units", NDTRefArray, NCTNone, AutoArray<NetworkId>());
  // The nested type has to agree with the NMTMarker that the create message passes when it
  // transfers this item.
  format.Add("marker", NDTObject, NCTNone, NetworkNestedMessage{NMTMarker, nullptr});
}

void NetworkMessageMarkerCreate::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageMarkerCreate;
  format.SetItemOffset("channel", &M::channel);
  format.SetItemOffset("sender", &M::sender);
  format.SetItemOffset("units", &M::units);
  format.SetItemOffset("marker", &M::marker);
}

void NetworkMessageMarkerDelete::CreateFormat(NetworkMessageFormat &format) {
  format.Add("name", NDTString, NCTNone, RString());
}

void NetworkMessageMarkerDelete::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("name", &NetworkMessageMarkerDelete::name);
}

// ---- the marker record ----

int32_t MissionMarker::TransferMsg(NetworkMessageContext &context) {
  using namespace ArcadeMessageSource;
  // Checked before any item is touched, since the item names below exist only in the marker's own
  // format.
  if (!NetworkContextHolds<NetworkMessageMarker>(context, File, TransferLine, MarkerExpression)) return TMBadMessage;
  if (context.IsSending()) {
    // When sending, the members go out as they are and the first nonzero code ends the transfer.
    // Nothing is checked or clamped here; that is the receiver's part.
    if (const int32_t e = TransferItemCode(context, "position", position)) return e;
    if (const int32_t e = TransferItemCode(context, "name", name)) return e;
    if (const int32_t e = TransferItemCode(context, "text", text)) return e;
    if (const int32_t e = TransferItemCode(context, "markerType", markerType)) return e;
    if (const int32_t e = TransferItemCode(context, "type", type)) return e;
    if (const int32_t e = TransferItemCode(context, "colorName", colorName)) return e;
    if (const int32_t e = TransferItemCode(context, "alpha", alpha)) return e;
    if (const int32_t e = TransferItemCode(context, "fillName", fillName)) return e;
    if (const int32_t e = TransferItemCode(context, "a", a)) return e;
    if (const int32_t e = TransferItemCode(context, "b", b)) return e;
    if (const int32_t e = TransferItemCode(context, "angle", angle)) return e;
    return TransferItemCode(context, "drawBorder", drawBorder);
  }
  // Received from a peer: texts are kept as texts, numbers only as far as
  // the map can draw them.
  int32_t result = TMOK;
  // Numbers are read into locals first, so that a raw value from the peer reaches a member only
  // through the TakeReceived helpers, which also get the running result. Texts go straight into
  // their members, so an error part way leaves the marker partly overwritten.
  Vector3P receivedPosition = position;
  float receivedAlpha = 1, receivedA = 1, receivedB = 1, receivedAngle = 0;
  if (const int32_t e = TransferItemCode(context, "position", receivedPosition)) return e;
  TakeReceivedFinite(position, receivedPosition, result);
  if (const int32_t e = TransferItemCode(context, "name", name)) return e;
  if (const int32_t e = TransferItemCode(context, "text", text)) return e;
  // A shape the map does not draw is drawn as an icon.
  if (const TMError e = TransferEnumItem(context, "markerType", markerType, Icon, Ellipse, Icon); TransferFailed(e))
    return e;
  if (const int32_t e = TransferItemCode(context, "type", type)) return e;
  if (const int32_t e = TransferItemCode(context, "colorName", colorName)) return e;
  if (const int32_t e = TransferItemCode(context, "alpha", receivedAlpha)) return e;
  // A received 1.7 is thus stored as 1, and -0.2 as 0.
  TakeReceivedClamped(alpha, receivedAlpha, 0, 1, result);
  if (const int32_t e = TransferItemCode(context, "fillName", fillName)) return e;
  if (const int32_t e = TransferItemCode(context, "a", receivedA)) return e;
  TakeReceivedFinite(a, receivedA, result);
  if (const int32_t e = TransferItemCode(context, "b", receivedB)) return e;
  TakeReceivedFinite(b, receivedB, result);
  if (const int32_t e = TransferItemCode(context, "angle", receivedAngle)) return e;
  TakeReceivedFinite(angle, receivedAngle, result);
  if (const int32_t e = TransferItemCode(context, "drawBorder", drawBorder)) return e;
  // The message carries only names, not the loaded icon, colour or brush, so these are loaded on
  // receipt, once the type, colour and fill names are all in.
  LoadIcon();
  LoadColor();
  LoadBrush();
  return result;
}

// ---- the messages ----

MarkerCreateMessage::MarkerCreateMessage(int32_t channel, AIBrain *sender, const AutoArray<NetworkObject *> &receivers,
                                         const MissionMarker &marker)
    : channel(channel), sender(sender), marker(marker) {
  // Each receiver is held by a counted reference for as long as the message lives.
  for (NetworkObject *unit : receivers) units.Add(Ref<NetworkObject>(unit));
}

// One sequence serves both directions; only the nested marker asks whether it is sending.
int32_t MarkerCreateMessage::TransferMsg(NetworkMessageContext &context) {
  if (!NetworkTransferData<NetworkMessageMarkerCreate>(context, SessionMessageCheckFile, SessionMessageCheckLine,
                                                       "dynamic_cast<NetworkMessageMarkerCreate *>(ctx.GetNetworkMessage())"))
    return TMBadMessage;
  if (const int32_t e = TransferItemCode(context, "channel", channel)) return e;
  if (const TMError e = context.TransferRef("sender", sender); TransferFailed(e)) return e;
  if (const TMError e = context.TransferRefArray("units", units); TransferFailed(e)) return e;
  const TMError e =
      context.TransferNested("marker", NMTMarker, [this](NetworkMessageContext &inner) { return marker.TransferMsg(inner); });
  // A code that does not count as a failure is reported as plain TMOK, so a note from the nested
  // marker does not stop the message.
  return TransferFailed(e) ? int32_t(e) : int32_t(TMOK);
}

// A create message doubles as an update: with markers "a" and "b" listed, one for "b" overwrites
// that entry in place, while one for "c" is appended. A name without data is looked up as the
// empty string.
void MarkerCreateMessage::Apply() const {
  if (MissionMarker *same = GMissionTemplate().FindMarker(marker.name.Data() ? marker.name.Data() : ""))
    *same = marker;
  else
    GMissionTemplate().markers.Add(marker);
}

int32_t MarkerDeleteMessage::TransferMsg(NetworkMessageContext &context) {
  if (!NetworkTransferData<NetworkMessageMarkerDelete>(context, SessionMessageCheckFile, SessionMessageCheckLine,
                                                       "dynamic_cast<NetworkMessageMarkerDelete *>(ctx.GetNetworkMessage())"))
    return TMBadMessage;
  return TransferItemCode(context, "name", name);
}

// Removes the first marker whose name matches exactly, case included, so "Base" leaves "base"
// alone. An unknown name changes nothing.
void MarkerDeleteMessage::Apply() const {
  AutoArray<MissionMarker> &markers = GMissionTemplate().markers;
  const char *wanted = name.Data() ? name.Data() : "";
  for (int i = 0; i < markers.Size(); ++i) {
    // Data() may be null for an empty string, which strcmp must not be given; both sides fall back
    // to "", so an empty name matches an unnamed marker.
    if (std::strcmp(markers[i].name.Data() ? markers[i].name.Data() : "", wanted) == 0) {
      markers.Delete(i);
      // Leaving at once also means the loop never goes on over a list whose indices have shifted.
      return;
    }
  }
}

// ---- sending ----

void NetworkManager::MarkerCreate(int32_t channel, NetworkObject *sender, const AutoArray<NetworkObject *> &receivers,
                                  const MissionMarker &marker) {
  // Without a mission on the client the call does nothing, and the caller is not told. Otherwise
  // it only sends; the local marker list is not changed here.
  if (!ClientHoldsMission()) return;
  // The marker names its sender by the brain of the sending entity.
  auto *entity = dynamic_cast<EntityAI *>(sender);
  // A sender that is null or not an EntityAI yields a null brain, and the message is still sent.
  MarkerCreateMessage message(channel, entity ? entity->GetCommanderBrain() : nullptr, receivers, marker);
  SendMsg(&message);
}

void NetworkManager::MarkerDelete(const RString &name) {
  // The same condition as for creating; the name travels alone, and the match is made in Apply.
  if (!ClientHoldsMission()) return;
  MarkerDeleteMessage message(name);
  SendMsg(&message);
}
