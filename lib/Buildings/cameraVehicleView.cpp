// What the script camera shows and writes for its author: the cross-hairs
// over the view and the export of its state as script lines.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "El/Common/clipboard.hpp"
#include "El/Common/gameDirs.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Buildings/cameraVehicle.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/world.hpp"

namespace {

// The marker and the cross-hairs cover this share of the screen.
constexpr float MarkSizeX = 0.05f, MarkSizeY = 1.0f / 15.0f;
constexpr PackedColor MarkShadowColor{0xFF000000};
constexpr PackedColor MarkPositionColor{0xFFFFFF00};
constexpr PackedColor MarkObjectColor{0xFFFF0000};
constexpr PackedColor CrossHairsColor{0xFFFFFFFF};
// Targets further than this (squared, from the origin) are not marked.
constexpr float MarkMaxPoint2 = 1e9f;

void DrawRect(Engine &engine, Texture *texture, PackedColor color, const Rect2D &rect, const Rect2D &clip) {
  Draw2DPars pars;
  pars.mip.texture = texture;
  pars.SetColor(color);
  pars.Init();
  engine.Draw2DPixel(pars, rect, clip);
}

// Appends one formatted line with its CR LF.
void AppendLine(std::string &text, const char *format, ...) ES_PRINTF_FORMAT(2, 3);
void AppendLine(std::string &text, const char *format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  text += buffer;
  text += "\r\n";
}

} // namespace

void CameraVehicle::DrawCrossHairs() {
  if (!_manual || !_crossHairs || !GEngine) return;
  Engine &engine = *GEngine;
  const float width = float(engine.Width()), height = float(engine.Height());
  const float sizeX = width * MarkSizeX, sizeY = height * MarkSizeY;
  const Rect2D clip(0, 0, width, height);
  Camera *camera = GScene ? GScene->GetCamera() : nullptr;
  const Vector3P point = _currentTarget.GetPoint();
  const float point2 = point.SquareSize();
  if (camera && point2 > 0.5f && point2 < MarkMaxPoint2) {
    Matrix4P toCamera;
    camera->GetInvTransform(toCamera);
    const Vector3P local = toCamera.FastTransform(point);
    if (local.Z() > 0) {
      const float x = width * 0.5f * (1 + local.X() * camera->InvLeft() / local.Z());
      const float y = height * 0.5f * (1 - local.Y() * camera->InvTop() / local.Z());
      Texture *marker = PreloadedTextures::Get(PreloadedTextures::SelectTargetCursorIndex);
      const Rect2D rect(x - sizeX * 0.5f, y - sizeY * 0.5f, sizeX, sizeY);
      DrawRect(engine, marker, MarkShadowColor, Rect2D(rect.x + 1, rect.y + 1, rect.w, rect.h), clip);
      DrawRect(engine, marker, _currentTarget.HasObject() ? MarkObjectColor : MarkPositionColor, rect, clip);
    }
  }
  DrawRect(engine, _crossHairsTexture, CrossHairsColor,
           Rect2D(width * 0.5f - sizeX * 0.5f, height * 0.5f - sizeY * 0.5f, sizeX, sizeY), clip);
}

RString CameraVehicle::Export() {
  std::string text;
  Platform::CalendarTime local{};
  if (!Platform::FileTimeToLocalCalendar(Platform::SystemTimeAsFileTime(), local)) local = {};
  AppendLine(text, ";=== %d:%02d:%02d", local.hour, local.minute, local.second);

  const char *name = ExportName;
  Object *object = _currentTarget.GetObject();
  if (object) {
    const Entity *entity = AsEntity(object);
    const RString varName = entity ? entity->GetVarName() : RString();
    if (varName.Data() && varName.Data()[0]) {
      AppendLine(text, "%s camPrepareTarget %s", name, varName.Data());
    } else {
      const RString debugName = object->GetDebugName();
      AppendLine(text, "%s camPrepareTarget '%s'", name, debugName.Data() ? debugName.Data() : "");
    }
  } else {
    const Vector3P &pos = _currentTarget._pos;
    AppendLine(text, "%s camPrepareTarget [%.2f,%.2f,%.2f]", name, pos.X(), pos.Z(),
               pos.Y() - CameraSurfaceY(pos.X(), pos.Z()));
  }

  const Vector3P position = Position();
  if (object && GWorld && GWorld->GetCameraExportRelative()) {
    const Vector3P relative = object->GetInvTransform().FastTransform(position);
    AppendLine(text, "%s camPrepareRelPos [%.2f,%.2f,%.2f]", name, relative.X(), relative.Z(), relative.Y());
  } else {
    AppendLine(text, "%s camPreparePos [%.2f,%.2f,%.2f]", name, position.X(), position.Z(),
               position.Y() - CameraSurfaceY(position.X(), position.Z()));
  }
  AppendLine(text, "%s camPrepareFOV %.3f", name, _fov);
  AppendLine(text, "%s camCommitPrepared 0", name);
  AppendLine(text, "@camCommitted %s", name);

  // The file lies in the local settings folder (made when missing), or in
  // the current folder when there is none.
  std::string fileName = ExportFileName;
  char folder[1024];
  if (GetLocalSettingsDir(folder, sizeof folder) && Platform::CreateFolders(folder)) {
    fileName = folder;
    fileName += '/';
    fileName += ExportFileName;
  }
  (void)SaveTextAndCopy(text.data(), int(text.size()), fileName.c_str());
  return RString(text.c_str());
}
