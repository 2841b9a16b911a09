// A profile text of any shape whose class "Filter" is loaded as the
// session browser's filter; the loaded filter's text form is then made
// and checked: every clause's quoted text has its quotes doubled, so the
// quotes of the whole text come in pairs.
#include <cstdint>
#include <cstdlib>

#include "El/ParamArchive/paramArchive.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Ui/sessionFilter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithQuietFrame(0, [&] {
    FuzzLoadArchive(data, size, [](ParamArchiveLoad &ar) {
      SessionFilter filter;
      if (ar.SerializeObject("Filter", filter, 1) != LSOK) return;
      const RString expression = filter.GetExpression();
      const char *text = expression.Data();
      size_t quotes = 0;
      for (const char *p = text; *p; ++p) quotes += *p == '\'';
      if (quotes % 2 != 0) std::abort();
      if (filter.GetExpression() != expression) std::abort();
    });
  });
}
