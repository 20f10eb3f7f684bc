// The URL of --db: what a message shows of it never holds the password,
// however the URL spells it, and a MariaDB URL's parts arrive decoded.
#include "server_url.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zuved::writers {
namespace {

using table::SqlDialect;

TEST(ServerUrl, KindByScheme) {
  EXPECT_EQ(serverDialect("postgresql:///db"), SqlDialect::Postgres);
  EXPECT_EQ(serverDialect("POSTGRES://h/db"), SqlDialect::Postgres);
  EXPECT_EQ(serverDialect("mysql://u@h/db"), SqlDialect::Mysql);
  EXPECT_EQ(serverDialect("mariadb://u@h/db"), SqlDialect::Mysql);
  for (const char* other : {"pg://h/db", "postgresql:/db", "sqlite:///x", "host=/tmp dbname=x"})
    EXPECT_EQ(serverDialect(other), std::nullopt) << other;
}

TEST(ServerUrl, MaskedHoldsNoPassword) {
  struct Case {
    const char* url;
    const char* shown;
  } cases[] = {
      {"postgresql://me:s3cret@db.example/shop", "postgresql://me:***@db.example/shop"},
      {"postgresql://me@db.example/shop", "postgresql://me@db.example/shop"},
      {"postgresql:///shop?host=/run/postgresql", "postgresql:///shop?host=/run/postgresql"},
      // A password holding an unescaped '@', ':' or '/' is all masked.
      {"mysql://me:a@b/c:d@h:3307/shop", "mysql://me:***@h:3307/shop"},
      {"postgresql://me:pw@h/shop?sslmode=require&password=s3cret&PASSWORD=x",
       "postgresql://me:***@h/shop?sslmode=require&password=***&PASSWORD=***"},
      {"postgresql://h/shop?password=s3cret", "postgresql://h/shop?password=***"},
      {"not a url s3cret", "***"},
  };
  for (const Case& c : cases) EXPECT_EQ(maskedUrl(c.url), c.shown) << c.url;
}

TEST(ServerUrl, MariadbPartsDecoded) {
  MariadbUrl m = parseMariadbUrl("mysql://me:p%40ss%2Fw@db.example:3307/my%20shop");
  EXPECT_EQ(m.user, "me");
  EXPECT_EQ(m.password, "p@ss/w");
  EXPECT_EQ(m.host, "db.example");
  EXPECT_EQ(m.port, 3307u);
  EXPECT_EQ(m.database, "my shop");
  EXPECT_EQ(m.socket, "");

  m = parseMariadbUrl("mariadb://root@localhost/test?unix_socket=/run/mysqld/mysqld.sock");
  EXPECT_EQ(m.password, std::nullopt);  // MYSQL_PWD may give it
  EXPECT_EQ(m.host, "localhost");
  EXPECT_EQ(m.port, 0u);
  EXPECT_EQ(m.socket, "/run/mysqld/mysqld.sock");

  m = parseMariadbUrl("mysql://me:@h/db");  // an empty password is one
  EXPECT_EQ(m.password, "");

  for (const char* bad : {"mysql://me@h:99999/db", "mysql://me@h:x/db", "mysql://me@h/db?ssl=1",
                          "postgresql://me@h/db"})
    EXPECT_THROW(parseMariadbUrl(bad), std::invalid_argument) << bad;
  // The refusal does not show the password either.
  try {
    parseMariadbUrl("mysql://me:s3cret@h:x/db");
  } catch (const std::invalid_argument& err) {
    EXPECT_EQ(std::string(err.what()).find("s3cret"), std::string::npos) << err.what();
  }
}

}  // namespace
}  // namespace zuved::writers
