// Reads the schema of a database to be made from its JSON text:
//
//   { "fields": [
//       { "name": "Customer", "type": "text", "dataLen": 24 },
//       { "name": "Balance", "type": "number", "storage": "float", "dataLen": 8,
//         "displayLen": 12, "decimals": 2 },
//       { "name": "Phone", "type": "digits", "format": "phone" },
//       { "name": "Extension", "type": "digits", "mask": "00-00" },
//       { "name": "Since", "type": "date" },
//       { "name": "Status", "type": "choice", "choices": ["Active", "Closed"] } ] }
//
// Every field is checked so that the database made from it can be read
// whole: lengths that the reader's formatters accept, names that arrive
// whole, masks with digit places, choice texts that a reader does not cut.
#pragma once

#include <string>
#include <string_view>

#include "make/schema.h"
#include "make/text_encoder.h"

namespace zuved::cli::make {

// `source` names the schema in messages. Throws a bad-input MakeError whose
// message names the line and column of bad JSON, or the field and key of a
// value that is refused.
Schema readSchema(std::string_view json, const std::string& source, const TextEncoder& encoder);

}  // namespace zuved::cli::make
