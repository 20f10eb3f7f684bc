// bench_table.cpp - the benchmark table's columns and its rows, made with the database maker.
#include "bench_table.h"

#include <cstdio>
#include <string>
#include <vector>

namespace zuved::bench {
namespace {

// A small fixed-seed generator: the same rows on every machine.
struct Rng {
  uint64_t state;
  uint32_t next() {
    // Unsigned arithmetic wraps modulo 2^64, so the sequence depends on the seed alone. The shift
    // by 33 keeps the top 31 bits.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 33);
  }
  // Gives 0 to n - 1; n must not be zero.
  uint32_t below(uint32_t n) { return next() % n; }
};

const char* const kFirst[] = {"Anna", "Ben",    "Carla", "Dieter", "Eva",  "Frank", "Greta",
                              "Hans", "Ingrid", "Jan",   "Karin",  "Lars", "Maria", "Nils"};
const char* const kLast[] = {"Smith",  "Miller", "O'Brien", "van der Berg", "Jensen",
                             "Schulz", "Larsen", "Meyer",   "Nielsen",      "Weber"};
const char* const kCities[] = {"Oslo",    "Bergen",   "Copenhagen", "New York", "San Jose",
                               "Hamburg", "Le Havre", "St. Louis",  "Aarhus",   "Trondheim"};
const std::vector<std::string> kStatuses = {"Open", "Closed", "On hold", "Waiting"};

std::string padded(std::string text, size_t width) {
  // Cutting first keeps width - size() below from wrapping around when the text is too long.
  if (text.size() > width) text.resize(width);
  text.append(width - text.size(), ' ');
  return text;
}

std::string nameFor(Rng& rng) {
  std::string first = kFirst[rng.below(std::size(kFirst))];
  std::string last = kLast[rng.below(std::size(kLast))];
  // One name in twenty takes the form "Smith, Anna" and one in twenty carries a quoted word; the
  // other eighteen are plain.
  switch (rng.below(20)) {
    case 0: return last + ", " + first;                   // needs quoting in CSV
    case 1: return first + " \"" + "Red" + "\" " + last;  // quotes inside
    default: return first + " " + last;
  }
}

std::string digitsOf(Rng& rng, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += static_cast<char>('0' + rng.below(10));
  return s;
}

std::string twoDigits(uint32_t v) {
  // Room for two digits and the terminator, which is why v is reduced modulo 100.
  char b[3];
  std::snprintf(b, sizeof b, "%02u", v % 100);
  return b;
}

}  // namespace

void addBenchTable(maker::DatabaseBuilder& db, uint32_t records) {
  using namespace maker;
  // The row loop below pushes its cells in this same field order, so a field added or moved here
  // needs the same change there.
  db.number("ID", 4);
  db.number("CODE", 2);
  db.number("QTY", 1);
  db.text("NAME", 30);
  db.text("CITY", 20);
  db.digits("PHONE", 14, 10, kDigitsPhone);
  db.digits("ZIP", 5, 5, kDigitsPlain);
  db.floating("PRICE", 8, kStorageFloat, 10, 2);
  db.floating("RATIO", 4, kStorageFloatAlt, 12, 6);
  db.date("DAY");
  db.time("CLOCK");
  db.choice("STATUS", kStatuses);

  Rng rng{20240601};
  std::vector<Cell> row;
  for (uint32_t id = 1; id <= records; ++id) {
    row.clear();
    row.emplace_back(static_cast<int64_t>(id));
    // Of ten draws, 0 leaves the code empty, 1 and 2 make it negative, and the rest give 0 to
    // 29999. The negative branch casts before negating, as an unsigned value would wrap, and
    // subtracts 1 so that it covers -1 to -30000 and never zero.
    const uint32_t codeKind = rng.below(10);
    if (codeKind == 0)
      row.push_back(Cell::empty());
    else if (codeKind < 3)
      row.emplace_back(-static_cast<int64_t>(rng.below(30000)) - 1);
    else
      row.emplace_back(static_cast<int64_t>(rng.below(30000)));
    row.emplace_back(static_cast<int64_t>(rng.below(100)));
    row.emplace_back(padded(nameFor(rng), 30));
    row.emplace_back(padded(kCities[rng.below(std::size(kCities))], 20));
    row.emplace_back(digitsOf(rng, 10));
    row.emplace_back(digitsOf(rng, 5));
    // Whole hundredths from 0.00 to 99999.99, to suit the two decimals declared for PRICE.
    row.emplace_back(static_cast<double>(rng.below(10000000)) / 100.0);
    row.emplace_back(static_cast<float>(rng.below(1000000)) / 1000.0f);
    row.emplace_back(twoDigits(1 + rng.below(12)) + twoDigits(1 + rng.below(28)) +
                     twoDigits(rng.below(100)));
    row.emplace_back(twoDigits(rng.below(24)) + twoDigits(rng.below(60)) +
                     twoDigits(rng.below(60)));
    // Five outcomes for four statuses: 1 to 4 stand for the entries of kStatuses.
    const uint32_t choice = rng.below(5);  // 0: empty
    row.emplace_back(static_cast<int64_t>(choice));
    // Ids start at 1, so the first deleted record is number 1000 and a smaller table has none.
    db.row(row, id % 1000 == 0 ? kStatusDeleted : kStatusLive);
  }
  // Stands outside the loop, so that even a table of zero records gets its end record.
  db.endRecord();
}

}  // namespace zuved::bench
