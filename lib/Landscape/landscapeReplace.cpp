// The world class's object replacement rules: every static object of a
// model a rule names gives way to objects of the rule's replacement models,
// placed where it stood or at the centre of its land square.
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Entities/objectClasses.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/world.hpp"

namespace {

// The load flags of the world's static objects, so that a rule finds the
// very models the world's objects use.
constexpr uint32_t ReplaceModelLoadFlags = ShapeBank::LoadNoBankMark;

struct ReplaceRule {
  Ref<LODShapeWithShadow> replace;
  RefArray<LODShapeWithShadow> with; // only the models that exist
  bool center = false;
};

// The model of a name from the bank; none for an empty name.
Ref<LODShapeWithShadow> ReplaceRuleModel(const char *name) {
  if (!name || !*name) return Ref<LODShapeWithShadow>();
  return GShapes().New(name, ReplaceModelLoadFlags);
}

// The rules of "ReplaceObjects" in the class's order; entries that are not
// classes, and keys that are missing or of the wrong kind, give no models.
void ReadReplaceRules(const ParamEntry &rules, AutoArray<ReplaceRule> &out) {
  for (int j = 0; j < rules.GetEntryCount(); ++j) {
    ParamEntryPtr entry = rules.GetEntry(j);
    if (!entry || !entry->IsClass()) continue;
    ReplaceRule rule;
    ParamEntryPtr replace = entry->FindEntry("replace");
    if (replace && !replace->IsClass() && !replace->IsArray()) rule.replace = ReplaceRuleModel(replace->GetValue().Data());
    ParamEntryPtr with = entry->FindEntry("with");
    if (with && with->IsArray())
      for (int i = 0; i < with->GetSize(); ++i) {
        const IParamArrayValue &item = (*with)[i];
        if (item.IsArrayValue()) continue;
        Ref<LODShapeWithShadow> model = ReplaceRuleModel(item.GetValueRaw());
        if (model) rule.with.Add(model);
      }
    ParamEntryPtr center = entry->FindEntry("center");
    if (center && !center->IsClass() && !center->IsArray()) rule.center = center->GetBool();
    out.Add(std::move(rule));
  }
}

const ReplaceRule *FindReplaceRule(const AutoArray<ReplaceRule> &rules, const LODShapeWithShadow *model) {
  for (const ReplaceRule &rule : rules)
    if (rule.replace && rule.replace.GetRef() == model) return &rule;
  return nullptr;
}

} // namespace

void Landscape::ReplaceObjects(const RString &worldName) {
  ResetNonStaticIds();
  ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
  ParamEntryPtr world = worlds && worldName.GetLength() > 0 ? worlds->FindEntry(worldName.Data()) : ParamEntryPtr();
  ParamEntryPtr rulesClass = world && world->IsClass() ? world->FindEntry("ReplaceObjects") : ParamEntryPtr();
  if (!rulesClass || !rulesClass->IsClass() || rulesClass->GetEntryCount() == 0) return;
  AutoArray<ReplaceRule> rules;
  ReadReplaceRules(*rulesClass, rules);

  for (int z = 0; z < _landRange; ++z) {
    GlobalAlive();
    ProgressRefresh();
    for (int x = 0; x < _landRange; ++x) {
      // A snapshot: the square's list changes while it is walked.
      RefArray<Object> objects;
      {
        ObjectListUsed list = UseObjects(x, z);
        objects.Realloc(list.Size());
        for (int i = 0; i < list.Size(); ++i) objects.Add(Ref<Object>(list[i]));
      }
      for (int i = 0; i < objects.Size(); ++i) {
        Object *old = objects[i];
        const LODShapeWithShadow *oldModel = old->GetShape();
        if (!oldModel) continue;
        const ReplaceRule *rule = FindReplaceRule(rules, oldModel);
        if (!rule) continue;
        const int oldId = old->GetId();
        const Matrix3P orientation = old->Orientation();
        const Vector3P oldPosition = old->Position();
        const Vector3P oldCentre = oldModel->BoundingCenter();
        RemoveObject(old);
        for (int k = 0; k < rule->with.Size(); ++k) {
          LODShapeWithShadow *model = rule->with[k];
          int id = oldId;
          if (k > 0) id = NextVehicleId();
          const ObjectId objectId = NewObjectId(id, x, z);
          Ref<Object> object = NewLandscapeObject(model, CreateObjectId{id, objectId});
          Vector3P position;
          if (rule->center) {
            const float px = (float(x) + 0.5f) * _landGrid, pz = (float(z) + 0.5f) * _landGrid;
            position = Vector3P(px, SurfaceY(px, pz), pz) + orientation * model->BoundingCenter();
          } else {
            position = oldPosition + orientation * (model->BoundingCenter() - oldCentre);
          }
          Matrix4P frame(orientation, position);
          if (object->Placement(this, frame)) object->SetTransformGeneral(frame);
          else object->SetTransform(frame);
          object->SetObjectType(Object::Primary);
          AddObject(object);
        }
      }
    }
  }
}
