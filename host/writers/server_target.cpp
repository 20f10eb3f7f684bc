// server_target.cpp - the format of an export into a server, and the
// writer of the server's kind.
#include "server_target.h"

#include "server_url.h"

namespace zuved::writers {

using table::SqlDialect;

const FormatInfo& serverFormat() {
  using enum FormatOption;
  static const FormatInfo format{
      .name = "sql",
      .extension = "sql",
      .description = "rows loaded into a database server",
      .make = makeServerWriter,
      .options = {Dialect, IfExists, TableName, DateOrder, CenturyPivot, Names},
      .byteStream = false,
      .severalTables = true,
      .readsOnThreads = true,
      // The server takes the rows on one core of its own: more reading
      // threads than this only take cores from it.
      .mostReadThreads = 4,
      .typedDates = true,
      .datesFromParts = true,
  };
  return format;
}

std::string uncommittedFate(const std::string& url) {
  const std::string shown = maskedUrl(url);
  if (serverDialect(url) == SqlDialect::Mysql)
    return "the rows of the table in hand were rolled back in " + shown +
           "; the tables loaded before it stay committed";
  return "nothing was committed to " + shown;
}

}  // namespace zuved::writers
