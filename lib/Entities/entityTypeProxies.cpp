// The typed objects of an entity type's model proxies: per model level, one
// entry per proxy with the object its class (or else its model) makes,
// placed at the proxy's transform.

#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/objectClasses.hpp"
#include "lib/Entities/proxyObjectTyped.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Entities/vehicleCreators.hpp"

namespace {

// Proxy models load with a shadow and unturned.
constexpr uint32_t ProxyModelLoadFlags = 2;

// The object of a proxy: the temporary object of the class "Proxy" and
// the model name's last part, else the landscape object of the model.
Ref<Object> ProxyTypedObject(const ProxyObject &proxy) {
  const RString className = ProxyClassName(proxy.name.Data() ? proxy.name.Data() : "");
  if (Ref<Object> object = CreateTempNonAIVehicle(className.Data())) return object;
  const RString modelName = NormalizeModelName(proxy.name);
  Ref<LODShapeWithShadow> shape = GShapes().New(modelName.Data() ? modelName.Data() : "", ProxyModelLoadFlags);
  return NewLandscapeObject(shape, CreateObjectId{});
}

} // namespace

void ProxyObjectTypedBuffer::Reset(const LODShape *shape) { Init(shape ? shape->NLevels() : 0); }

void ProxyObjectTypedBuffer::ReleaseLevel(int level) {
  if (level >= 0 && level < Size()) (*this)[level].Clear();
}

void ProxyObjectTypedBuffer::Build(const LODShape *shape, int level) {
  if (!shape || level < 0 || level >= Size()) return;
  RefArray<ProxyObjectTyped> &entries = (*this)[level];
  entries.Clear();
  ShapeUsedLock lock(shape, level);
  if (!lock) return;
  const RefArray<ProxyObject> &proxies = lock->Proxies();
  entries.Resize(proxies.Size());
  for (int i = 0; i < proxies.Size(); ++i) {
    const ProxyObject &proxy = *proxies[i];
    Ref<ProxyObjectTyped> entry = new ProxyObjectTyped;
    entry->id = proxy.id;
    entry->name = proxy.name;
    entry->selection = proxy.index;
    entries[i] = entry;
    Ref<Object> object = ProxyTypedObject(proxy);
    if (!object) {
      LogReportLine("Cannot create proxy object %s", proxy.name.Data() ? proxy.name.Data() : "");
      continue;
    }
    object->SetTransform(proxy.transform);
    if (const LODShapeWithShadow *model = object->GetShape())
      object->SetPosition(proxy.transform.FastTransform(model->_boundingCenter));
    object->SetDestructType(Object::DestructNo);
    entry->transform = object->Transform();
    entry->obj = object;
  }
}

int EntityType::GetProxyCount(int level) const { return _proxyObjects ? _proxyObjects->Count(level) : 0; }

Object *EntityType::GetProxy(int level, int index) const {
  ProxyObjectTyped *entry = _proxyObjects ? _proxyObjects->Get(level, index) : nullptr;
  return entry ? entry->obj.GetRef() : nullptr;
}

int EntityType::GetProxyBone(int level, int index) const {
  if (!_shape || level < 0 || level >= _shape->NLevels()) return -1;
  const Shape *shape = _shape->LevelShape(level);
  if (!shape || index < 0 || index >= shape->Proxies().Size()) return -1;
  return shape->Proxies()[index]->bone;
}

void EntityType::ResetProxyObjects(const LODShape *model) {
  if (!_proxyObjects) _proxyObjects = new ProxyObjectTypedBuffer;
  _proxyObjects->Reset(model);
}

void EntityType::InitLevelProxyObjects(int level) {
  const LODShape *model = ModelInUse();
  if (!model) return;
  if (!_proxyObjects || _proxyObjects->Size() != model->NLevels()) ResetProxyObjects(model);
  _proxyObjects->Build(model, level);
}

void EntityType::DeinitLevelProxyObjects(int level) {
  if (_proxyObjects) _proxyObjects->ReleaseLevel(level);
}
