// The support pieces fit together: a database made, served by the fake set, read as a host reads.
#include <gtest/gtest.h>

#include "document_session.h"

namespace zuved::testing {
namespace {

using maker::Cell;
using maker::DatabaseBuilder;

TEST(DocumentSession, StreamsABuiltDatabase) {
  DatabaseBuilder db;
  db.text("NAME", 8);
  db.number("QTY", 2);
  db.mask("TEL", "000-0000");
  db.date("DAY");
  db.choice("STATUS", {"Red", "Green", "Blue"});
  db.row({"  Ann ", 12, "5551234", "311299", "Green"});
  db.deletedRow({"Gone"});
  db.row({"Bob", Cell::empty(), "55", Cell::empty(), 0});
  db.endRecord();

  FakeFileSet files;
  serveDatabase(files, db.build(), "X.DBA");
  OutputRecorder out;
  {
    DocumentSession doc(files, out, "X.DBA");
    ASSERT_EQ(doc.open(), ZUVED_OPEN_OK);
    EXPECT_EQ(doc.section(), 0);
    EXPECT_EQ(doc.read(), 0);
    EXPECT_EQ(doc.getData().recordCount, 2u);
  }
  const uint32_t len = db.recordLength();
  EXPECT_EQ(out.summary(),
            "section(2), begin, column('NAME',11), column('QTY',0), "
            "column('TEL',11), column('DAY',11), column('STATUS',11), end, "
            "parameter(2154340,0), "
            "value('Ann'), value(12), value('555-1234'), value('31/12/99'), "
            "value('Green'), boundary(5,0), "
            "value('Bob'), value(null), value('55 -    '), value(null), "
            "value(null), boundary(5," +
                std::to_string(len) +
                "), "
                "boundary(2,0)");
  EXPECT_EQ(files.serviceFilesOpen(), 0u);
  EXPECT_EQ(files.filesOpen(), 0u);
  EXPECT_EQ(files.misuseCount(), 0u);
  // The data file was found by the name formed from the definition's.
  EXPECT_GE(files.count(HostOp::Open, "X.dbm"), 2u);
}

}  // namespace
}  // namespace zuved::testing
