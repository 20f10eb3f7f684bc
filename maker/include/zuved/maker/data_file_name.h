// data_file_name.h - the data file's name, formed from the definition file's as a reader forms it.
#pragma once

#include <string>
#include <string_view>

namespace zuved::maker {

// Everything after the last full stop is replaced by "dbm": CUST.DBA gives
// CUST.dbm, X.Y.Z gives X.Y.dbm, CUST. gives CUST.dbm, and a full stop in
// a directory counts when no later one follows (OLD.V2/CUST gives OLD.dbm).
// A name without a full stop after its first character has no data file
// name; BuildError is thrown.
std::string dataFileNameFor(std::string_view definitionName);

}  // namespace zuved::maker
