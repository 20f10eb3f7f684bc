// What the export's help and refusals say about the formats, composed from
// the formats' entries.
#pragma once

#include <string>
#include <string_view>

#include "format_registry.h"

namespace zuved::cli {

// The formats that take `option`, in the registry's order: "csv, tsv or
// markdown".
std::string formatsTaking(writers::FormatOption option);

// The help of an option that some formats take: "for --format csv or tsv: "
// and `text`.
std::string formatOptionHelp(writers::FormatOption option, std::string_view text);

// The refusal of --format `name` that names no format: the closest
// formats, or else every one.
std::string unknownFormat(std::string_view name);

// The help of --format: a line for each format, what it writes and where it
// may go.
std::string formatHelp(std::string_view defaultFormat);

}  // namespace zuved::cli
