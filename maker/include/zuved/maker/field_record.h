// field_record.h - the 16-byte field record a database is written with.
//
// The record, its codes and its disk form are the format's own (see
// database_format.h); the maker writes every byte of it, the meaningless
// spares included, so that a database can hold any record a reader may meet.
#pragma once

#include "database_format.h"

namespace zuved::maker {

using format::kFieldRecordSize;
using FieldRecord = format::FieldRecord;

using FieldTypeCode = format::FieldType;
using DigitsFormat = format::DigitsFormat;
using StorageKind = format::StorageKind;
using enum format::FieldType;
using enum format::DigitsFormat;
using enum format::StorageKind;

}  // namespace zuved::maker
