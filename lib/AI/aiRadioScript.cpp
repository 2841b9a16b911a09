// The radio messages scripts make: the report that a unit joined a group
// and a plain radio text played from a radio sound class.
#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/World/world.hpp"

RString RadioMessageJoinDone::PrepareSentence(RadioSentence &sentence) const {
  AIBrain *from = _from.GetLink();
  if (!from) return RString();
  _fromCameraUnit = GWorld && GWorld->GetCameraOnBrain() == from;
  _playerMsg = _fromCameraUnit;
  sentence.AddUnit(from);
  return RString("SentJoinCompleted");
}

RString RadioMessageText::PrepareSentence(RadioSentence &sentence) const {
  SoundPars pars;
  if (FindRadio(_wave, pars, true)) return RString();
  return _wave;
}

bool RadioMessageText::HasText() const {
  SoundPars pars;
  return bool(FindRadio(_wave, pars, true));
}
