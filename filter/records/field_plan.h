// field_plan.h - reuse of the definition bytes the record loop has already
// decoded (the field table, choice lists and masks), for as long as the
// reader's buffer still holds the very bytes they were decoded from.
#pragma once

#include "filter_types.h"

namespace zuved {

// Whether the plan was decoded from what `file`'s buffer holds now.
inline bool planHolds(const CharFile* file, const FilterState* s) {
  return s->plan.file != nullptr && s->plan.file == file && s->plan.fills == file->fills;
}

inline void forgetPlan(FilterState* s) { s->plan.file = nullptr; }

// Makes the field records just read the plan for `file`, decoded from its
// buffer as it stood at `fills`: the caller has read all of them, and the
// buffer has not changed since.
void adoptPlan(const CharFile* file, uint32_t fills, FilterState* s);

// What the planned formatters return when they leave the field to the
// ordinary one (the window has been asked for the field's bytes at most,
// and they are still there: the ordinary formatter's request is a hit).
inline constexpr int32_t kNotPlanned = -100;

// The choice field in hand, number `index` in the field table, from its
// decoded list; as load_choice in every other respect.
int32_t plannedChoice(CharFile* file, const FieldDescriptor* d, int index, DocumentContext* ctx);
// The same for a digit string of format 127 and its decoded mask.
int32_t plannedMask(CharFile* file, const FieldDescriptor* d, int index, DocumentContext* ctx);

}  // namespace zuved
