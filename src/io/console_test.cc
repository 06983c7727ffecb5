/*
 * Compares the exact bytes that console records and stops write with the expected ones. Table
 * cases hold their call in a function, so that it runs only once a ConsoleCapture has pointed the
 * shared console state at a temporary file. That state also says whether a line is open, which
 * decides the line ends in front of a record, so every case sets it first. The last test points
 * the console at a failing device itself and must put the state back by hand.
 */
#include "io/console.h"

#include <cstdio>
#include <functional>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include "io/console_capture.h"

#include "io/stop.h"

namespace kalvo {
namespace {

// line_open is the state before the call: with an open line a blank control writes CR LF first,
// without one it writes nothing.
struct RecordCase {
  const char* name;
  bool line_open;
  std::function<void()> write;
  std::string expected;
};

TEST(ConsoleTest, FormattedRecords) {
  const RecordCase cases[] = {
      {"banner as first record", false,
       [] {
         write_console_formatted({lit("0Kalvo V"), fwd(1.23, 4, 2), lit(" F-77 prepocessor.")});
       },
       "\r\nKalvo V1.23 F-77 prepocessor."},
      {"0 with a line open", true,
       [] {
         write_console_formatted({lit("0Line"), iw(7, 6)});
       },
       "\r\n\r\nLine     7"},
      {"blank control, first record", false, [] { write_console_formatted({lit(" Defining")}); },
       "Defining"},
      {"blank control, line open", true, [] { write_console_formatted({lit(" x")}); }, "\r\nx"},
      {"overprint", false,
       [] {
         write_console_formatted({lit("+Reading line "), iw(1, 10), lit("...")});
       },
       "\rReading line          1..."},
      {"page", true, [] { write_console_formatted({lit("1Page")}); }, "\r\n\f\b \rPage"},
      {"other control acts as blank", true, [] { write_console_formatted({lit("Xab")}); },
       "\r\nab"},
      {"integer overflow gives asterisks", true,
       [] {
         // Seven digits do not fit in six columns, so the whole field turns into asterisks instead
         // of losing digits.
         write_console_formatted({lit("0Line"), iw(1000000, 6)});
       },
       "\r\n\r\nLine******"},
      {"negative integer", true,
       [] {
         write_console_formatted({lit(" "), iw(-42, 5), iw(0, 2)});
       },
       "\r\n  -42 0"},
      {"negative integer that does not fit", true,
       [] {
         // The sign takes a column too: -100 needs four and has three.
         write_console_formatted({lit(" "), iw(-100, 3)});
       },
       "\r\n***"},
      {"most negative integer", true,
       [] {
         // Its magnitude does not fit in int64_t, so the digits must be formed without negating
         // it. Sign and 19 digits fill the 20 columns exactly.
         write_console_formatted({lit(" "), iw(INT64_MIN, 20)});
       },
       "\r\n-9223372036854775808"},
      {"real rounding", true,
       [] {
         // 2.345 with one decimal: 23.45 + 0.5 is cut to 23, giving 2.3. For -0.5 the units are
         // 50, no more digits than decimals, so a 0 is put before the point.
         write_console_formatted({lit(" "), fwd(2.345, 6, 1), fwd(-0.5, 6, 2)});
       },
       "\r\n   2.3 -0.50"},
      {"real that does not fit", true,
       [] {
         write_console_formatted({lit(" "), fwd(123.4, 4, 2)});
       },
       "\r\n****"},
      {"A and Aw", true,
       [] {
         write_console_formatted({lit(" "), a("abc"), aw("xy", 4), aw("long", 2)});
       },
       "\r\nabc  xylo"},
      {"control from an A item", true,
       [] {
         // The control is the record's first character, whichever item brings it.
         write_console_formatted({a("+"), lit("Synonyms defined.   ")});
       },
       "\rSynonyms defined.   "},
      {"erase record: skip inside, blanks", true,
       [] {
         // The skipped columns become blanks because a literal follows: 13 + 10 + 3 = 26.
         write_console_formatted({lit("+             "), nx(10), lit("   ")});
       },
       "\r" + std::string(26, ' ')},
      {"trailing skip writes nothing", true,
       [] {
         write_console_formatted({lit(" ab"), nx(5)});
       },
       "\r\nab"},
  };
  for (const RecordCase& c : cases) {
    ConsoleCapture capture(c.line_open);
    c.write();
    EXPECT_EQ(capture.bytes(), c.expected) << c.name;
    // Every record leaves its line open, since its line end is only written by the next one.
    EXPECT_TRUE(console_state().line_open) << c.name;
  }
}

TEST(ConsoleTest, ListDirectedRecords) {
  // A text that just fills the room of 79 is already cut, and the empty rest still goes out as a
  // record of its own, a bare CR LF.
  const std::string a79(79, 'a');
  const std::string b100 = std::string(79, 'b') + std::string(21, 'c');
  const RecordCase cases[] = {
      {"texts join", true,
       [] {
         write_console_list({"Error opening ", "prog", ".kvx"});
       },
       "\r\nError opening prog.kvx"},
      {"first record of a run", false, [] { write_console_list({"No file name specified."}); },
       "No file name specified."},
      {"empty list ends the line", true, [] { write_console_list({}); }, "\r\n"},
      {"empty list as first record", false, [] { write_console_list({}); }, ""},
      {"integers in 11 columns, one more blank between two", true,
       [] {
         // 6 takes 11 columns, ten blanks and the digit; 7 follows an integer and takes 12. The
         // text x joins without a blank.
         write_console_list({"Current column:", 6, 7, "x"});
       },
       "\r\nCurrent column:          6           7x"},
      {"100 characters are cut after 79", true,
       [&] { write_console_list({std::string_view(b100)}); },
       "\r\n" + std::string(79, 'b') + "\r\n" + std::string(21, 'c')},
      {"exactly 79 characters leave an empty line", true,
       [&] { write_console_list({std::string_view(a79)}); }, "\r\n" + a79 + "\r\n"},
      {"cut across items", true,
       [&] {
         // 70 characters leave room for 9, so the digits 0 to 8 stay and 9 opens the next record.
         write_console_list({std::string_view(a79).substr(0, 70), "0123456789"});
       },
       "\r\n" + std::string(70, 'a') + "012345678\r\n9"},
  };
  for (const RecordCase& c : cases) {
    ConsoleCapture capture(c.line_open);
    c.write();
    EXPECT_EQ(capture.bytes(), c.expected) << c.name;
  }
}

// The empty record writes only CR LF but marks the line open; the "+" record then adds just a CR
// and stays on that line.
TEST(ConsoleTest, EmptyRecordThenOverprintStaysOnTheFreshLine) {
  ConsoleCapture capture(true);
  write_console_list({});
  write_console_formatted({lit("+Reading line "), iw(1, 10), lit("...")});
  EXPECT_EQ(capture.bytes(), "\r\n\rReading line          1...");
}

struct StopCase {
  const char* name;
  bool line_open;
  std::function<void()> stop;
  int status;
  std::string expected;
};

TEST(StopTest, ClosingTextsAndStatus) {
  // The exit status is the code modulo 256: 2001 - 7 * 256 = 209.
  const StopCase cases[] = {
      {"code after a record", true, [] { stop_with_code(2001, "2001"); }, 209,
       "\r\nReturn code 2001\r\n\r\n"},
      {"code 5000", true, [] { stop_with_code(5000, "5000"); }, 136,
       "\r\nReturn code 5000\r\n\r\n"},
      {"code 902", true, [] { stop_with_code(902, "902"); }, 134, "\r\nReturn code 902\r\n\r\n"},
      {"plain stop", true, [] { plain_stop(); }, 0, "\r\nStop - Program terminated.\r\n\r\n"},
      {"plain stop with no record before", false, [] { plain_stop(); }, 0,
       "Stop - Program terminated.\r\n"},
  };
  for (const StopCase& c : cases) {
    ConsoleCapture capture(c.line_open);
    try {
      c.stop();
      // A stop leaves by throwing Stop, so reaching this line is a failure.
      ADD_FAILURE() << c.name << ": the stop returned";
    } catch (const Stop& stop) {
      EXPECT_EQ(stop.exit_status, c.status) << c.name;
    }
    EXPECT_EQ(capture.bytes(), c.expected) << c.name;
  }
}

TEST(ConsoleTest, FailingStreamStopsWithStatusOne) {
  // Writes to /dev/full fail with ENOSPC, as on a full disk.
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  console_state() = {full, false};
  int status = -1;
  try {
    write_console_list({"x"});
  } catch (const Stop& stop) {
    status = stop.exit_status;
  }
  // Standard output is restored before the descriptor closes, so that the console state does not
  // keep a closed one.
  console_state() = {1, false};
  ::close(full);
  EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace kalvo
