/*
 * Keeps one row of help texts for each check and turns a row into plain text or Markdown. A caller
 * gets a check's row from check_help and hands it to help_text or help_markdown, which both put
 * out the description, the reason, the example and the fix in that order. Both leave the example
 * to one walker, which cuts it into lines, notices where the file changes and calls back, so the
 * two formats cannot differ in how they read it. The rows only view string literals and are
 * constant, so the calls share no changing state and need no order among themselves.
 */
#include "check/check_help.h"

#include <algorithm>
#include <iterator>

namespace kalvo {
namespace {

// In the order of the checks; the size is checked below, so that a new check cannot go
// without its help.
constexpr CheckHelp kHelp[] = {
    {"kalvo stops at this line: a substitution makes it longer than 255 columns (stop code "
     "2000), or splitting it at ';' and '%' does (stop code 2001). This line and every line "
     "behind it never reach the .for file.",
     "kalvo ends with an error and a .for file that stops short: the build fails, or, where "
     "the exit status goes unseen, compiles a program that lacks its end.",
     "kalvo.syn|/LONGTEXT/(a synonym of 200 characters)/\n"
     "prog.kvx|      PRINT *, LONGTEXT, LONGTEXT",
     "Shorten the synonym, use it less often on one line, or put the statement on several "
     "lines, with '%' and a continuation line."},
    {"An output line of an input line that kalvo changed, by a substitution or a split at "
     "';' or '%', has statement text past the line length (column 72 unless --line-length "
     "sets another), which a fixed-form compiler ignores.",
     "The compiler reads the statement without its end: a name is cut short or an operand "
     "is lost, and the statement may still compile and compute something else. Compilers "
     "warn of this at most with extra options.",
     "kalvo.syn|/TOL/1.0E-12 * SCALE * SCALE/\n"
     "prog.kvx|      RESID = ABS(XNEW - XOLD) - TOL * (ABS(XNEW) + ABS(XOLD))",
     "Continue the statement on a continuation line (behind '%', five blanks and a mark in "
     "column 6), shorten the synonym, or compile with a longer line length "
     "(-ffixed-line-length-132 with --line-length=132)."},
    {"The statement behind a ';' begins with a digit 1 to 9. kalvo puts a TAB in front of "
     "it, and a fixed-form compiler reads a TAB followed by a digit 1 to 9 as the start of "
     "a continuation line.",
     "The statement becomes part of the statement on the line before: the program does not "
     "compile, or compiles into something else.",
     "prog.kvx|      N = 0;10 CONTINUE",
     "Give a statement that begins with a label a line of its own; a label cannot follow "
     "';'."},
    {"kalvo splits every line at ';' and '%', also where the mark stands inside a character "
     "constant ('...') or a Hollerith constant (nH...): the constant is cut in two.",
     "The rest of the constant becomes a line of its own: the program does not compile, or "
     "prints and compares other text than the source shows.",
     "prog.kvx|      PRINT *, 'DONE; 100%'",
     "Put the character together with CHAR: 'DONE'//CHAR(59)//' 100'//CHAR(37) gives "
     "'DONE; 100%'."},
    {"A ';' or '%' that kalvo splits at stands in a comment behind '!': kalvo splits there "
     "as anywhere else.",
     "The rest of the comment becomes a line of its own, which the compiler reads as a "
     "statement or a continuation line.",
     "prog.kvx|      X = 0 ! reset; start again",
     "Leave ';' and '%' out of comments on statement lines, or put the comment on a comment "
     "line (C or * in column 1), which kalvo copies as it stands."},
    {"The line is longer than 255 characters. kalvo reads 255 columns of a line and drops "
     "the characters behind them without a word.",
     "Whatever stands behind column 255 is missing from the output, statement text "
     "included.",
     "prog.kvx|      CALL REPORT(... a line of 300 characters ...)",
     "Break the line with '%' or continue the statement on continuation lines, so that no "
     "line passes column 255."},
    {"A CR (carriage return) stands inside the line, not in front of its line feed. kalvo "
     "ends the line's data at the first CR and drops the characters behind it.",
     "The text behind the CR is missing from the output. Editors often do not show a lone "
     "CR, so the line looks whole.",
     "prog.kvx|      A = 1<CR>B = 2", "Remove the CR, or make it a line end of its own."},
    {"After its synonym was applied, a target still occurs in the line: kalvo's search "
     "resumed behind a partial match that failed and passed over this occurrence, which "
     "stays as it is.",
     "The occurrence reaches the compiler unchanged, although the synonym file says it is "
     "replaced.",
     "kalvo.syn|/AAB/X/\n"
     "prog.kvx|      AAAB = 1",
     "Choose a target that does not begin with a repetition of its own start, or write the "
     "text so that a failed match cannot pass over the occurrence."},
    {"kalvo rejects this line of the synonym file, for the reason the message gives; the "
     "entry is not defined, and kalvo runs on without it.",
     "Every occurrence of the intended target stays as it is. kalvo only says so on its "
     "console, which a build hides.",
     "kalvo.syn|/DELTA/0.5",
     "Correct the definition: /target/synonym/, with the same delimiter three times."},
    {"kalvo reads only the first 100 lines of the synonym file: definition lines behind "
     "line 100 are never read.",
     "The synonyms defined there are never applied, and their targets reach the compiler "
     "as they stand.",
     "kalvo.syn|* (the 100 lines that kalvo reads)\n"
     "kalvo.syn|/LAST/99/",
     "Keep the synonym file within 100 lines: remove entries and notes no longer needed, or "
     "give groups of sources synonym files of their own."},
    {"An earlier definition has the same target. kalvo applies the entries in their order, "
     "so the earlier one replaces every occurrence first, and the later one never replaces "
     "anything.",
     "The later definition has no effect, although it reads as if it had.",
     "kalvo.syn|/N/100/\n"
     "kalvo.syn|/N/200/",
     "Remove one of the two definitions, or give them different targets."},
    {"A synonym replaced text in a comment behind '!' on a statement line (comment lines, "
     "with C or * in column 1, are copied as they stand).",
     "The comment no longer says what the source says, and a long synonym can push the line "
     "past the line length or past column 255.",
     "kalvo.syn|/X/Y/\n"
     "prog.kvx|      A = 1 ! X here",
     "Write the comment so that no target occurs in it; where the replacement is wanted, "
     "leave the check off (it is off by default)."},
    {"A synonym holds the target of a later entry. kalvo applies the entries in their order "
     "to the whole line, so the later entry also rewrites the text this one inserts.",
     "A chain made on purpose works, but one made by accident puts text into the output "
     "that neither entry shows.",
     "kalvo.syn|/NMAX/NPTS+1/\n"
     "kalvo.syn|/NPTS/100/\n"
     "prog.kvx|      M = NMAX",
     "Where the chain is not wanted, put the later entry first, or choose a synonym without "
     "the other target in it."},
    {"A target was replaced inside a longer name or number: kalvo replaces plain text, not "
     "names, so /N/100/ also changes the N in INDEX.",
     "The longer name becomes another name, or a name and a number, and the program refers "
     "to a variable nobody declared.",
     "kalvo.syn|/N/100/\n"
     "prog.kvx|      INDEX = N",
     "Choose targets that cannot occur inside names or numbers (longer, or with characters "
     "that names do not hold), or rename what holds the target."},
    {"A synonym replaces nothing in the checked files.",
     "The entry is left over, or its target is misspelled in the synonym file or in the "
     "sources; it also takes one of the 100 lines that kalvo reads.",
     "kalvo.syn|/NPOINTS/100/\n"
     "prog.kvx|C     (no line holds NPOINTS)",
     "Remove the entry or correct its target. Check all files that share the synonym file in "
     "one run: the check only knows the files it is given."},
    {"A line that kalvo changes has a sequence field: text in columns 73 to 80 that stands "
     "apart from the statement, such as the sequence numbers of cards, which a fixed-form "
     "compiler never reads (a statement that runs on past column 72 to be shortened by "
     "synonyms has none). In kalvo's output the field stands in front of the line length, because "
     "a "
     "synonym shortened the line or a split at ';' or '%' took away the text in front of "
     "it, or statement text was pushed behind the line length into the field.",
     "Sequence text in front of the line length is read as statement text, so the "
     "statement ends in a name or number that nobody wrote; statement text pushed into the "
     "field is ignored, and the statement loses its end. Either way the program does not "
     "compile or computes something else.",
     "kalvo.syn|/NPTS/N/\n"
     "prog.kvx|      N = NPTS                                                          "
     "PROG0010",
     "Take the sequence numbers off the lines that synonyms or splits change, or keep the "
     "statement's length so that the field stays behind the line length; join statements "
     "with ';' only on lines without sequence numbers."},
    {"The source begins with the three bytes of a UTF-8 byte order mark (EF BB BF), which "
     "some editors write in front of a file. kalvo reads them as the first three columns of "
     "the first line.",
     "The first line's columns move three to the right: a comment line or a line that kalvo "
     "drops ('*:') is neither, its synonyms and splits apply, and its label and statement "
     "stand in other columns of the .for file than the source shows.",
     "prog.kvx|<BOM>C     A COMMENT; KALVO SPLITS IT",
     "Save the source without a byte order mark (as UTF-8 without BOM, or as ASCII)."},
    {"A '*:' line of the source (or a '*' comment line of the synonym file) that begins "
     "with 'kalvo-check:' is a suppression, and this one cannot be read: it names a check "
     "that does not exist, names none, or its word is none of disable-next-line, disable "
     "and enable; or it enables a check that is not disabled there.",
     "The suppression suppresses nothing, so the findings it was written for are still "
     "reported, or a misspelled name hides that the wanted check is not suppressed.",
     "prog.kvx|*: kalvo-check: disable-next-line line-lenght\n"
     "prog.kvx|      X = 1",
     "Write the check's name as kalvo-check --help lists it, behind disable-next-line, "
     "disable or enable, several separated by commas."},
    {"A suppression suppressed no finding of a check it names: the line below a "
     "disable-next-line, or the lines of a disable range, give no such finding (checks "
     "that are off are not counted).",
     "The suppression is left over from a finding that was fixed; it would hide a new "
     "finding on that line that nobody has looked at.",
     "prog.kvx|*: kalvo-check: disable-next-line line-length\n"
     "prog.kvx|      X = 1",
     "Remove the suppression, or the name of the check that no longer needs it."},
};
// The array takes its length from its rows, so a row too few or too many fails the build here.
// Only the number is compared: two rows in each other's place still compile, and the help would
// then appear under the wrong check. What ties a row to its check is the test that runs each row's
// example and looks for that check's name in the report.
static_assert(std::size(kHelp) == kCheckCount, "every check needs its help");

}  // namespace

// The check's value is the row number, so a new check's row must stand at the same place in kHelp
// as the check does among the values of Check, which count up from 0. The index is not tested for
// its range: pass only a real check. The reference is to static data and stays valid for the whole
// run.
const CheckHelp& check_help(Check check) { return kHelp[static_cast<size_t>(check)]; }

namespace {

// The example's lines, file by file: `block(file)` at the first line of each file, then
// `line(text)` for each of its lines.
template <typename Block, typename Each>
void for_each_example_line(std::string_view example, Block block, Each line) {
  // The file of the line before, empty at the start, so that the first line, whose file has a
  // name, opens a block. It views the example and copies nothing.
  std::string_view file;
  // An empty example makes no call at all, and a line feed at the very end adds no empty line, as
  // the loop stops once begin reaches the size.
  for (size_t begin = 0; begin < example.size();) {
    // The last line usually has no line feed behind it: find then gives npos, which min brings
    // down to the end of the example.
    const size_t end = std::min(example.find('\n', begin), example.size());
    const std::string_view text = example.substr(begin, end - begin);
    // Only the first '|' divides file from text; later ones belong to the text.
    // "kalvo.syn|/N/100/" has its bar at 9, which gives the file "kalvo.syn" and the text
    // "/N/100/". Each line needs its bar, also one whose text is empty.
    const size_t bar = text.find('|');
    // A line is compared only with the one before it, so the lines of one file must stand together
    // in the example: going back to an earlier file would open a second block for it.
    if (text.substr(0, bar) != file) {
      file = text.substr(0, bar);
      block(file);
    }
    line(text.substr(bar + 1));
    // Steps over the line feed. Behind the last line this gives the size plus one, which also ends
    // the loop.
    begin = end + 1;
  }
}

}  // namespace

// The example becomes a sentence that runs on from file to file: "Example, in kalvo.syn:", its
// lines, "and in prog.kvx:", its lines. An example of one file has just the first heading.
std::string help_text(const CheckHelp& help) {
  std::string out(help.description);
  out += "\n\n";
  out += help.why;
  out += "\n\nExample";
  bool first = true;
  // The callbacks get views into the example and append them to `out` at once, so nothing holds on
  // to them.
  for_each_example_line(
      help.example,
      [&](std::string_view file) {
        // The first heading continues the line that "Example" began, hence the comma; a later one
        // begins a line of its own, since the example line before it ended with a line feed.
        out += first ? ", in " : "and in ";
        out += file;
        out += ":\n";
        first = false;
      },
      [&](std::string_view line) {
        // Four blanks set the example off from the prose. They come on top of the line's own
        // blanks, so a statement in column 7 of the source shows in column 11.
        out += "    ";
        out += line;
        out += '\n';
      });
  // The last example line has ended its own line, so one line feed is enough here to leave a blank
  // line in front of the fix. The text ends without a line feed.
  out += "\nFix: ";
  out += help.fix;
  return out;
}

// Each file of the example gets its name as inline code and a fenced block of its own. A block is
// closed only when the next file begins or the example is over, as the walker does not report
// where a file ends.
std::string help_markdown(const CheckHelp& help) {
  std::string out(help.description);
  out += "\n\n";
  out += help.why;
  out += "\n\n**Example**";
  // Whether a fence is open, which the next file's heading has to close first.
  bool open = false;
  for_each_example_line(
      help.example,
      [&](std::string_view file) {
        // For the first file the line feeds end the "**Example**" line and leave a blank line; for
        // a later one the closing fence does the first part, standing at the start of a line
        // because the line before it ended with a line feed.
        out += open ? "```\n\n`" : "\n\n`";
        out += file;
        out += "`:\n\n```\n";
        open = true;
      },
      [&](std::string_view line) {
        // No indent as in the plain text: the fence keeps the blanks in front of a statement, so
        // the columns of fixed-form source show as they are.
        out += line;
        out += '\n';
      });
  // Closes the last file's fence without looking at `open`. This relies on the example having at
  // least one line; with none, the fence would open a block and take the fix into it.
  out += "```\n\n**Fix:** ";
  out += help.fix;
  return out;
}

}  // namespace kalvo
