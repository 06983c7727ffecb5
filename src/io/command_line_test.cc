/*
 * Checks how a command line is split into words and how single arguments are then handed out. The
 * splitting table covers blanks, quotes and backslashes in one pass. The second test goes through
 * the argument store, which each set call replaces as a whole, so its steps depend on their order.
 */
#include "io/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kalvo {
namespace {

// The words start with the program name; an empty line yields no words, while "" yields one empty
// word.
struct SplitCase {
  const char* line;
  std::vector<std::string> words;
};

TEST(CommandLineTest, SplitsLikeTheHostShellHandsOver) {
  const SplitCase cases[] = {
      {"kalvo prog", {"kalvo", "prog"}},
      {"  kalvo \t prog  extra ", {"kalvo", "prog", "extra"}},
      {"kalvo \"a b\"", {"kalvo", "a b"}},
      {"kalvo a\"b c\"d", {"kalvo", "ab cd"}},
      {"kalvo \"\"", {"kalvo", ""}},
      {"kalvo \"   \"", {"kalvo", "   "}},
      {"kalvo a\\\\\"b c\"", {"kalvo", "a\\b c"}},          // 2 backslashes, quote opens
      {"kalvo a\\\"b", {"kalvo", "a\"b"}},                  // 1 backslash, literal quote
      {"kalvo a\\\\\\\"b", {"kalvo", "a\\\"b"}},            // 3 backslashes
      {"kalvo c:\\dir\\prog", {"kalvo", "c:\\dir\\prog"}},  // no quote: kept
      {"kalvo \"unterminated text", {"kalvo", "unterminated text"}},
      {"kalvo Prog.KVX", {"kalvo", "Prog.KVX"}},
      {"\"C:\\Program Files\\kalvo.exe\" x", {"C:\\Program Files\\kalvo.exe", "x"}},
      {"", {}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(split_command_line(c.line), c.words) << c.line;
  }
}

TEST(CommandLineTest, GetArgument) {
  set_arguments_from_command_line("kalvo \"a b\"");
  EXPECT_EQ(argument_count(), 1);
  Line text;
  EXPECT_EQ(get_argument(1, text), 3);
  EXPECT_EQ(text, make_line("a b"));

  // The Q fill shows that a missing argument gives -1 and leaves the line untouched.
  text.fill('Q');
  EXPECT_EQ(get_argument(2, text), -1);
  EXPECT_EQ(text, make_line(std::string(kLineWidth, 'Q')));
  EXPECT_EQ(get_argument(-1, text), -1);

  EXPECT_EQ(get_argument(0, text), 5);
  EXPECT_EQ(text, make_line("kalvo"));

  // A longer argument is cut in the text, but its full length is told.
  const std::string long_argument(300, 'p');
  const char* argv[] = {"kalvo", long_argument.c_str()};
  set_arguments(2, argv);
  EXPECT_EQ(get_argument(1, text), 300);
  EXPECT_EQ(text, make_line(long_argument));

  // Only argv[0] is passed now, and the program name is not counted, so the count drops to 0.
  set_arguments(1, argv);
  EXPECT_EQ(argument_count(), 0);
}

}  // namespace
}  // namespace kalvo
