#include "Es/Framework/appInfo.hpp"
#include "Es/Memory/neverDestroyed.hpp"

#include <cstdio>

int32_t ApplicationInfoFunctions::GetAppCode() { return 0; }
const char *ApplicationInfoFunctions::GetVersionText() { return "0.00"; }
int32_t ApplicationInfoFunctions::GetBuildNumber() { return 0; }
void *ApplicationInfoFunctions::GetInstanceHandle() { return nullptr; }
bool ApplicationInfoFunctions::WriteReportInfo(Platform::FileHandle) { return true; }
void ApplicationInfoFunctions::WriteReportContext(Platform::FileHandle) {}
void ApplicationInfoFunctions::OnExceptionReport(Platform::FileHandle) {}

void QvAccessInfoFunctions::OnExceptionReport(Platform::FileHandle) { std::fflush(stderr); }

namespace {

// Hook objects that a crash report during exit still finds.
constinit NeverDestroyed<ApplicationInfoFunctions> GBaseAppInfo;
constinit NeverDestroyed<QvAccessInfoFunctions> GConverterAppInfo;

} // namespace

constinit ApplicationInfoFunctions *GApplicationInfoFunctions = &GBaseAppInfo.object;

ApplicationInfoFunctions *InstallConverterAppInfo() {
  ApplicationInfoFunctions *previous = GApplicationInfoFunctions;
  GApplicationInfoFunctions = &GConverterAppInfo.object;
  return previous;
}

RStringB GetProfileFolderName() {
  static const RStringB name("QVX Core Engine");
  return name;
}

RStringB GetOtherProfilesFolderName() {
  static const RStringB name("QVX Core Engine Other Profiles");
  return name;
}
