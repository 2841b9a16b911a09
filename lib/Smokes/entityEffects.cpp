/*
 * Turns the class entries of a configuration class into lights, particle sources and sounds, and
 * drives them from an array of input values. Init compiles the light expressions against the value
 * names of a kind, and Simulate later evaluates them on numbers alone, so the values must come in
 * the order of that kind's names. A failed compilation or evaluation is only logged, and the
 * remaining parts still run. The entity is held by a soft link, which Simulate checks first on
 * each step.
 */
#include "lib/Smokes/entityEffects.hpp"

#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/effectValues.hpp"
#include "lib/Scene/sceneInterface.hpp"

namespace {

// A string may hand back a null pointer, which neither strcmp nor a %s argument can take.
const char *EntityEffectText(const RString &text) { return text.Data() ? text.Data() : ""; }

void ReportEntityEffectCompilation(const ParamEntryPtr &cls, const char *key) {
  // The local string keeps the text alive until the log call has used its pointer.
  const RString path = cls->GetContext(key);
  LogReportLine("Error during compilation of %s", EntityEffectText(path));
}

// The light's expressions from its "CfgLights" class.
void CompileExpressionLight(const ParamEntryPtr &cls, const AutoArray<RString> &names, ExpressionLight &light) {
  if (!CompileEffectVector(*(cls >> "position"), names, light.position))
    ReportEntityEffectCompilation(cls, "position");
  if (!CompileEffectColor(*(cls >> "diffuse"), names, light.diffuse)) ReportEntityEffectCompilation(cls, "diffuse");
  if (!CompileEffectColor(*(cls >> "ambient"), names, light.ambient)) ReportEntityEffectCompilation(cls, "ambient");
  const ParamEntryPtr brightness = cls >> "brightness";
  // An array has no single text to compile, so an empty expression is passed instead.
  const RString text = brightness->IsArray() ? RString() : brightness->GetValue();
  if (!light.brightness.Compile(text, names.Data(), names.Size())) ReportEntityEffectCompilation(cls, "brightness");
}

// Evaluates the parts into out; false when one fails (that part keeps what
// its evaluation left).
template <int N> bool EvaluateEntityEffectParts(const ExpressionCode (&parts)[N], float (&out)[N], const float *values,
                                                int count) {
  bool ok = true;
  for (int i = 0; i < N; ++i) {
    // The callers pass uninitialised arrays, so this gives the part a defined value before its
    // evaluation.
    out[i] = 0;
    // Evaluate stands left of && so that it runs even after a failure: if part 0 of 3 fails, parts
    // 1 and 2 are still computed and the result is false.
    ok = parts[i].Evaluate(out[i], values, count) && ok;
  }
  return ok;
}

void ReportEntityEffectEvaluation(const char *name) {
  LogReportLine("Error during evaluation of expression %s", name);
}

} // namespace

void EntityEffects::Init(const ParamEntryPtr &cls, Entity *entity, int32_t kind) {
  _entity = SoftLink<Entity>(entity);
  _kind = kind;
  _lights.Clear();
  _particleSources.Clear();
  _sounds.Clear();
  // The lists are already emptied here, so a repeated Init with no class drops the earlier
  // effects.
  if (!cls || !cls->IsClass()) return;
  const AutoArray<RString> &names = EffectValueContext::Names(kind);
  const int count = cls->GetEntryCount();
  for (int i = 0; i < count; ++i) {
    const ParamEntryPtr entry = cls->GetEntry(i);
    if (!entry || !entry->IsClass()) continue;
    const RString simulation = (entry >> "simulation")->GetValue();
    const RString type = (entry >> "type")->GetValue();
    const char *what = EntityEffectText(simulation);
    if (strcmp(what, "light") == 0) {
      ExpressionLight &light = _lights.Access(_lights.Size());
      light.light = new LightPoint();
      if (GScene) GScene->AddLight(light.light);
      // The light has no evaluated place or colour yet, so it stays dark until an active step.
      light.light->SetOn(false);
      CompileExpressionLight(Pars() >> "CfgLights" >> EntityEffectText(type), names, light);
    } else if (strcmp(what, "particles") == 0) {
      CParticleSourceBase &source = _particleSources.Access(_particleSources.Size());
      source.LoadWithExpressions(type, kind);
      source.AttachToObject(entity, Vector3P(0, 0, 0));
    } else if (strcmp(what, "sound") == 0) {
      _sounds.Add(Ref<DynSoundObject>(new DynSoundObject(type)));
    }
  }
  _lights.Realloc(_lights.Size());
  _particleSources.Realloc(_particleSources.Size());
  _sounds.Realloc(_sounds.Size());
}

void EntityEffects::Simulate(float deltaT, SimulationImportance precision, const float *values, int count,
                             bool active) {
  Entity *entity = _entity.GetLink();
  if (!entity) return;
  // Runs before the active check, so that an inactive step still switches the lights off.
  for (ExpressionLight &light : _lights) {
    if (!light.light) continue;
    float position[3], diffuse[4], ambient[4];
    if (!EvaluateEntityEffectParts(light.position, position, values, count))
      ReportEntityEffectEvaluation("_position");
    if (!EvaluateEntityEffectParts(light.diffuse, diffuse, values, count)) ReportEntityEffectEvaluation("_diffuse");
    if (!EvaluateEntityEffectParts(light.ambient, ambient, values, count)) ReportEntityEffectEvaluation("_ambient");
    float brightness = 0;
    if (!light.brightness.Evaluate(brightness, values, count)) ReportEntityEffectEvaluation("_brightness");
    // Model space to world: for an unrotated entity at (100, 5, 200), position (0, 2, 0) gives
    // (100, 7, 200).
    light.light->SetPosition(entity->Transform().FastTransform(Vector3P(position[0], position[1], position[2])));
    light.light->SetDiffuse(Color(diffuse[0], diffuse[1], diffuse[2], diffuse[3]));
    light.light->SetAmbient(Color(ambient[0], ambient[1], ambient[2], ambient[3]));
    light.light->SetBrightness(brightness);
    light.light->SetOn(active);
  }
  // Particle sources and sounds get no time while inactive, so they resume from where they
  // stopped.
  if (!active) return;
  for (CParticleSourceBase &source : _particleSources)
    source.SimulateWithExpressions(entity, deltaT, precision, values, count);
  for (const Ref<DynSoundObject> &sound : _sounds)
    if (sound) sound->Simulate(entity, deltaT, precision);
}
