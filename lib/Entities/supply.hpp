#pragma once
// The supply store of an entity whose type gives fuel, repairs, ammunition
// or cargo. The store only knows its entity so far; the cargo it holds and
// the actions it offers come with the store's content.
#include "El/ParamArchive/paramArchive.hpp"

class EntityAI;

class Supply : public SerializeClass {
public:
  explicit Supply(EntityAI *parent) : _parent(parent) {}
  Supply(const Supply &) = delete;
  Supply &operator=(const Supply &) = delete;
  ~Supply() override = default;

  // The entity the store belongs to; null once detached.
  EntityAI *GetParent() const { return _parent; }
  // Drops every link to the entity (before the entity lets the store go).
  void Detach() { _parent = nullptr; }
  // The store's own keys inside its subclass "Supply": none yet.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return LSOK; }

private:
  EntityAI *_parent;
};
