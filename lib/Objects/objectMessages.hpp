#pragma once
// The message data classes of plain objects: creation (63), update (64)
// and damage update (122), each after the network object part.
#include "lib/Network/networkMessage.hpp"

namespace ObjectMessageSource {
// Source position of the message-class assertions of the object transfer.
constexpr const char *File = "Lib/dammage";
constexpr int CreateLine = 1012;
constexpr int UpdateLine = 1034;
constexpr int DamageLine = 1061;
constexpr const char *CreateExpression = "dynamic_cast<NetworkMessageNetworkObject *>(ctx.GetNetworkMessage())";
constexpr const char *UpdateExpression = "dynamic_cast<NetworkMessageUpdateObject *>(ctx.GetNetworkMessage())";
constexpr const char *DamageExpression = "dynamic_cast<NetworkMessageUpdateDamageObject *>(ctx.GetNetworkMessage())";
} // namespace ObjectMessageSource

// Creation of a plain object: the object part only.
class NetworkMessageCreateObject : public NetworkMessageNetworkObject {
public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTCreateObject; }
};

class NetworkMessageUpdateObject : public NetworkMessageNetworkObject {
public:
  // Appends "canSmoke" and "destroyed" (phase / 255) after the object part.
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  // Updates are sent again, never saved; so are those of the classes
  // derived from this one.
  bool CanBeSaved() const override { return false; }
  size_t GetSize() const override { return sizeof(*this); }

  bool canSmoke = true;
  float destroyed = 0;
};

class NetworkMessageUpdateDamageObject : public NetworkMessageNetworkObject {
public:
  // Appends "isDestroyed" and "dammage" after the object part.
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  bool isDestroyed = false;
  float dammage = 0;

public:
  size_t GetSize() const override { return sizeof(*this); }
};
