// The words the findings' severities are shown by.
#include "zuved/examine/facts.h"

namespace zuved::examine {

const char* severityName(Severity severity) noexcept {
  switch (severity) {
    case Severity::Note: return "note";
    case Severity::Problem: return "problem";
    case Severity::Refused: return "refused";
  }
  return "problem";
}

}  // namespace zuved::examine
