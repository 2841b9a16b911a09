// The file-level entry points of the world file: one loader for the binary
// and the editable form, and one checked writer per written form.
#include "El/QStream/qbank.hpp"
#include "El/QStream/qstream.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/landscape.hpp"

namespace landload {

constexpr const char *CannotLoadWorldText = "Cannot load world '%s'";
constexpr const char *CannotSaveWorldText = "Cannot save world '%s'";
constexpr const char *LoadStartText = "Landscape::LoadData start";
constexpr const char *LoadTimeText = "Landscape::LoadData time %d";
constexpr int LoadFailed = 12;
constexpr int SaveFailed = -1;

// Closes the stream, which renames the temporary file over the target only
// when nothing failed before; a failed stream is aborted so that the target
// stays as it was. 0, or -1 (reported).
int FinishSave(QOFStream &out, bool transferFailed, const char *name) {
  if (transferFailed || out.Failed()) out.Abort();
  else out.Close();
  if (transferFailed || out.Failed()) {
    ShowErrorMessage(CannotSaveWorldText, name ? name : "");
    return SaveFailed;
  }
  return 0;
}

} // namespace landload

int Landscape::LoadData(const char *name, const ParamEntry *cls) {
  const int32_t startMs = GetAppTimeMs();
  LogDeveloperLine(landload::LoadStartText);
  const char *fileName = name ? name : "";
  _worldFileName = RString(fileName);

  QIFStreamB in;
  in.AutoOpen(fileName);
  if (in.Failed()) {
    ShowErrorMessage(landload::CannotLoadWorldText, fileName);
    return landload::LoadFailed;
  }
  const uint32_t start = in.TellG();

  // The binary transfer runs here on its own stream, not through
  // LoadBinary, because its error code decides the result: a magic that
  // does not match (1) hands the file to the editable reader; a refused
  // version (3) or a damaged file (4) fails the load, so that a caller never
  // goes on with a default world.
  int result = 0;
  {
    SerializeBinStream f(&in);
    SerializeBin(f, cls);
    const LSError error = f.GetError();
    if (error == LSNoFile) {
      in.SeekG(start);
      result = LoadEditable(in, cls) != 0 ? landload::LoadFailed : 0;
    } else if (error != LSOK) {
      result = landload::LoadFailed;
    }
  }
  if (result != 0) ShowErrorMessage(landload::CannotLoadWorldText, fileName);
  LogDeveloperLine(landload::LoadTimeText, int(GetAppTimeMs() - startMs));
  return result;
}

int Landscape::SaveBinaryFile(const char *name) {
  QOFStream out;
  out.Open(name);
  if (!out.Failed()) SaveBinary(out);
  return landload::FinishSave(out, false, name);
}

int Landscape::SaveBinaryOldFile(const char *name) {
  QOFStream out;
  out.Open(name);
  const bool refused = !out.Failed() && SaveBinaryOld(out) != LSOK;
  return landload::FinishSave(out, refused, name);
}

int Landscape::SaveEditableFile(const char *name) {
  QOFStream out;
  out.Open(name);
  if (!out.Failed()) SaveEditable(out);
  return landload::FinishSave(out, false, name);
}
