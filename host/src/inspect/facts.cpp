// The words the findings' severities are shown by.
#include "zuved/inspect/facts.h"

namespace zuved::inspect {

const char* severityName(Severity severity) noexcept {
  switch (severity) {
    case Severity::Note: return "note";
    case Severity::Problem: return "problem";
    case Severity::Refused: return "refused";
  }
  return "problem";
}

}  // namespace zuved::inspect
