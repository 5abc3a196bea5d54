/*
 * Runs two tables of cases, one for cutting and editing at the 255-byte limit and one for number
 * formatting, and names the failing case by its label or value.
 */
#include "platform/short_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace orvanta {
namespace {

TEST(Str255, CutsWhatWouldGrowPastTwoHundredFiftyFive) {
  const std::string full(255, 'a');
  const struct {
    const char* name;
    Str255 value;
    std::string expected;
  } cases[] = {
      {"built from 300", Str255(std::string(300, 'a')), full},
      {"built from 255", Str255(full), full},
      {"appended past the end", Str255(std::string(250, 'a')) + std::string(10, 'b'),
       std::string(250, 'a') + "bbbbb"},
      {"char on a full string", Str255(full) + 'z', full},
      {"joined to itself", [] {
         Str255 s(std::string(200, 'a'));
         // The source lies in the string being extended: 55 of its 200 bytes fit, and they are
         // read from the front, clear of the bytes being written.
         s += s.view();
         return s;
       }(), full},
      {"insert in the middle", [] {
         Str255 s("abc");
         s.Insert(1, '.');
         return s;
       }(), "a.bc"},
      {"insert at the end", [] {
         Str255 s("abc");
         // Position 3 equals the size, so nothing is shifted and the insert acts as an append.
         s.Insert(3, '.');
         return s;
       }(), "abc."},
      {"insert into a full string loses the last", [] {
         // The closing "z" makes it visible which byte the insert pushes out.
         Str255 s(std::string(254, 'a') + "z");
         s.Insert(0, '.');
         return s;
       }(), "." + std::string(254, 'a')},
      {"insert behind a full string", [&] {
         Str255 s(full);
         // At position 255 the new byte itself is dropped, and the string keeps its last one.
         s.Insert(255, '.');
         return s;
       }(), full},
      {"substring", Str255("Velmor BBS").Substr(7, 2), "BB"},
      {"substring past the end", Str255("abc").Substr(5), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.str(), c.expected) << c.name;
    EXPECT_LE(c.value.size(), Str255::kCapacity) << c.name;
  }
}

TEST(Str255, WritesNumbersInPlainDecimal) {
  const struct {
    std::int64_t value;
    // A minimum, not a limit: 7 at width 2 gains one zero, while 2026 keeps its four digits.
    std::size_t width;
    const char* decimal;
    const char* padded;
  } cases[] = {
      {0, 2, "0", "00"},
      {7, 2, "7", "07"},
      {2026, 2, "2026", "2026"},
      {-32768, 0, "-32768", "-32768"},
      {INT64_MIN, 0, "-9223372036854775808", "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decimal(c.value).str(), c.decimal) << c.value;
    EXPECT_EQ(ZeroPadded(c.value, c.width).str(), c.padded) << c.value;
  }
}

}  // namespace
}  // namespace orvanta
