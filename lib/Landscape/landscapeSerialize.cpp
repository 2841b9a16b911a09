// The landscape's part of a save game: the id counter, the static objects
// that changed since the world was loaded, and the weather.
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/refArray.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"

LSError Landscape::Serialize(ParamArchive &ar) {
  PAR_CHECK(_objectId.Serialize(ar, "lastObjectID", 1));
  if (ar.IsSaving()) {
    // The lists in memory only: a list the world file still holds has not
    // changed.
    RefArray<Object> objects;
    ForEachListedObject([&objects](Object *object) {
      const uint8_t kind = object->GetObjectType();
      if ((kind == Object::Primary || kind == Object::Network) && object->MustBeSaved()) objects.Add(object);
    });
    PAR_CHECK(ar.Serialize("Objects", objects, 1));
  } else if (ar.GetPass() == 1) {
    RefArray<Object> objects;
    PAR_CHECK(ar.Serialize("Objects", objects, 1));
  } else {
    ParamArchive arCls;
    if (!ar.OpenSubclass("Objects", arCls)) return LSOK;
    // Plain values are read in pass 1 only: the count is read as there.
    int32_t n = 0;
    arCls.SetPass(1);
    const LSError countResult = arCls.Serialize("items", n, 1);
    arCls.SetPass(ar.GetPass());
    if (countResult != LSOK) {
      ReportFailedStatement("arCls.Serialize(\"items\", n, 1)");
      return countResult;
    }
    // Every item is a subclass of the class: a larger count names classes
    // that are not there.
    if (n > arCls.GetEntryCount()) n = arCls.GetEntryCount();
    char itemName[32];
    for (int i = 0; i < n; ++i) {
      paramarchive::ItemName(itemName, i);
      ParamArchive arRef;
      if (!arCls.OpenSubclass(itemName, arRef)) continue;
      Object *obj = Object::LoadRef(arRef);
      if (!obj) continue;
      PAR_CHECK(obj->Serialize(arRef));
    }
  }
  PAR_CHECK(SerializeWeather(ar));
  return LSOK;
}
