#include "check/run_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "check/baseline.h"
#include "check/build_output_map.h"
#include "check/check_input.h"
#include "check/check_options.h"
#include "check/check_synonym_file.h"
#include "check/line_markers.h"
#include "check/rc_file.h"
#include "check/sarif_location.h"
#include "check/translate_messages.h"
#include "check/write_report.h"
#include "io/derive_base_name.h"
#include "io/record_file.h"

#ifndef KALVO_VERSION
#define KALVO_VERSION "unknown"
#endif
// Where users read about kalvo-check (the SARIF log's informationUri): the build
// generates the header from its setting; a build without it gives none.
#if __has_include("kalvo_information_uri.h")
#include "kalvo_information_uri.h"
#endif
#ifndef KALVO_INFORMATION_URI
#define KALVO_INFORMATION_URI ""
#endif

namespace kalvo {
namespace {

constexpr int kClean = 0;
constexpr int kFound = 1;
constexpr int kUnreadable = 2;
constexpr int kBadUsage = 3;

constexpr std::string_view kUsage =
    "Usage: kalvo-check [OPTION]... NAME...\n"
    "       kalvo-check [--synonyms FILE] --translate NAME\n"
    "       kalvo-check [--synonyms FILE] --line-markers NAME [--marker-path PATH]\n"
    "Reports where kalvo's output of NAME.kvx will not mean what the source seems to say.\n"
    "NAME is an input file (prog.kvx) or a base name as kalvo takes it (prog).\n"
    "\n"
    "  --synonyms FILE        the synonyms (default: kalvo.syn, none when it is missing)\n"
    "  --line-length=N|none   the compiler's fixed-form line length (default 72)\n"
    "  -WNAME, -Wno-NAME      switch one check on or off\n"
    "  -Wall                  switch every check on\n"
    "  --format=gcc|sarif     one line a finding (default), or a SARIF 2.1.0 log; each\n"
    "                         file's findings go out as it is checked, unused-synonym last\n"
    "  --sarif-base=DIR       the folder the SARIF log's file locations are relative to\n"
    "                         (%SRCROOT%; default: the current folder)\n"
    "  --baseline FILE        leave out the findings recorded in FILE\n"
    "  --write-baseline FILE  record the findings in FILE instead of reporting them\n"
    "  --no-rc                read no .kalvo-checkrc\n"
    "  --names-are-files      each NAME is the file to check, .kvx or not (for builds that\n"
    "                         run kalvo on a copy of it by another name)\n"
    "  --translate NAME       rewrite compiler messages about NAME.for on standard input to\n"
    "                         the lines of NAME.kvx\n"
    "  --line-markers NAME    write kalvo's output of NAME.kvx with line markers that name\n"
    "                         NAME.kvx (or --marker-path PATH) for the compiler; exit\n"
    "                         statuses as kalvo's\n"
    "  --help, --version\n"
    "\n"
    "Checks (* on by default):\n";

constexpr std::string_view kStatuses =
    "\n"
    "Options are also read from .kalvo-checkrc, one a line, in the checked file's folder or\n"
    "the nearest one above it up to the repository's root; the command line overrides them.\n"
    "A finding is suppressed by a '*:' line above it: kalvo-check: disable-next-line CHECK.\n"
    "\n"
    "Exit status: 0 nothing found, 1 findings, 2 a file could not be read (an unreadable\n"
    "kalvo.syn too: kalvo would run without synonyms), 3 bad usage.\n";

std::string usage() {
  std::string text(kUsage);
  for (size_t k = 0; k < kCheckCount; ++k) {
    const CheckInfo& info = check_info(static_cast<Check>(k));
    text += info.on_by_default ? "  * " : "    ";
    text += info.name;
    text.append(info.name.size() < 20 ? 20 - info.name.size() : 1, ' ');
    text += info.summary;
    text += '\n';
  }
  text += kStatuses;
  return text;
}

void write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// The file kalvo reads for a name: the name up to its first ".kvx", and ".kvx".
struct InputName {
  std::string base;
  std::string file;
  bool too_long = false;
};

InputName input_name(std::string_view name, bool as_named = false) {
  InputName result;
  if (as_named) {
    // --names-are-files: the file itself, read as kalvo reads a copy of it by a short name.
    result.file = name;
    return result;
  }
  const Line argument = make_line(name);
  const int32_t n = derive_base_name(argument);
  result.base.assign(argument.data(), static_cast<size_t>(n));
  result.file = result.base + ".kvx";
  result.too_long = name.size() > static_cast<size_t>(kLineWidth);
  return result;
}

// Tells on `err` what went wrong with a file; gives the message without the file's name,
// for the SARIF log.
std::string report_file_error(std::FILE* err, std::string_view name, std::string_view what,
                              int error, std::string_view consequence = {}) {
  std::string message(what);
  message += ": ";
  message += std::strerror(error);
  message += consequence;
  write(err, "kalvo-check: " + std::string(name) + ": " + message + "\n");
  return message;
}

// Static for their block buffers.
RecordFile g_synonym_file;
RecordFile g_input;
SynonymTable g_table;

// The current folder; empty when it cannot be told.
std::string current_folder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

// The current folder as the shell names it: $PWD, where it is the same folder as
// getcwd()'s, keeps the symbolic links the user went through, so that a base named through
// them (or the default base) holds the files. Else getcwd()'s.
std::string logical_current_folder() {
  std::string physical = current_folder();
#ifndef _WIN32
  const char* pwd = std::getenv("PWD");
  struct stat named {};
  struct stat real {};
  if (!physical.empty() && pwd != nullptr && pwd[0] == '/' && stat(pwd, &named) == 0 &&
      stat(physical.c_str(), &real) == 0 && named.st_dev == real.st_dev &&
      named.st_ino == real.st_ino) {
    return pwd;
  }
#endif
  return physical;
}

// How reading the synonyms went.
enum class TableRead {
  done,
  // kalvo meets the same failure and stops.
  failed,
  // kalvo cannot open its kalvo.syn either, takes that for no synonym file and runs
  // without synonyms: a build that goes on would go on without them, unasked.
  failed_kalvo_goes_on,
};

// Reads the synonyms as kalvo does, reporting on `err` a file that had to be read and
// could not be.
TableRead load_table(const CheckOptions& options, SynonymFile& synonyms, Report& report,
                     std::FILE* err, std::string* failure = nullptr, bool keep_suppressed = false) {
  std::string unused;
  if (failure == nullptr) failure = &unused;
  const bool named = !options.synonyms.empty();
  synonyms.source.name = named ? options.synonyms : "kalvo.syn";
  synonyms.source.table = &g_table;
  g_table.count = 0;
  if (const IoStatus status = open_existing(g_synonym_file, synonyms.source.name); status != 0) {
    // As in kalvo, a missing kalvo.syn is an empty table; a file named on purpose must be
    // there.
    if (named) {
      *failure = report_file_error(err, synonyms.source.name, "cannot open", status);
      return TableRead::failed;
    }
    if (status == ENOENT) return TableRead::done;
    *failure = report_file_error(err, synonyms.source.name, "cannot open", status,
                                 "; kalvo will run with no synonyms");
    return TableRead::failed_kalvo_goes_on;
  }
  const IoStatus status = check_synonym_file(g_synonym_file, g_table, synonyms,
                                             options.settings.checks, report, keep_suppressed);
  (void)close_file(g_synonym_file);
  if (status != 0) {
    *failure = report_file_error(err, synonyms.source.name, "cannot read", status);
    return TableRead::failed;
  }
  return TableRead::done;
}

int translate(const CheckOptions& options, std::FILE* in, std::FILE* out, std::FILE* err) {
  Report report;
  SynonymFile synonyms;
  const bool table_read = load_table(options, synonyms, report, err) == TableRead::done;
  const InputName name = input_name(*options.translate);
  KalvoOutput output;
  IoStatus status = name.too_long ? ENAMETOOLONG : open_existing(g_input, name.file);
  if (status != 0) {
    report_file_error(err, name.file, "cannot open", status);
  } else {
    status = build_output_map(g_input, g_table, output);
    (void)close_file(g_input);
    if (status != 0) report_file_error(err, name.file, "cannot read", status);
  }
  // Without a map the messages still pass, unchanged, so that none is lost.
  if (status != 0) output = KalvoOutput{};
  const MessageTranslation translation =
      make_message_translation(name.base, output.map, output.text, current_folder());
  if (!translate_messages(in, out, translation)) {
    write(err, "kalvo-check: reading or writing the messages failed\n");
    return kUnreadable;
  }
  return status != 0 || !table_read ? kUnreadable : kClean;
}

// kalvo's exit statuses, for the stops that --line-markers meets where kalvo would.
constexpr int kKalvoReadFailed = 902 % 256;
constexpr int kKalvoWriteFailed = 903 % 256;
constexpr int kKalvoSynonymsFailed = 1000 % 256;
constexpr int kKalvoOpenFailed = 1004 % 256;
constexpr int kKalvoBlankName = 2002 % 256;

// The marked lines go out through a block of their own as the input is read, so that
// the run needs no more memory for a large input than for a small one.
class MarkedWriter final : public OutputLineSink {
 public:
  MarkedWriter(std::FILE* out, std::string_view quoted_path) : out_(out), marker_{quoted_path} {
    // A block goes out once it holds kBlock bytes: room for one more line and its marker.
    block_.reserve(kBlock + quoted_path.size() + kLineWidth + 64);
  }

  void line(int64_t record, std::string_view text) override {
    marker_.before_line(block_, record);
    block_ += text;
    block_ += "\r\n";
    if (block_.size() >= kBlock) flush();
  }

  // False when writing failed, with errno telling why.
  bool finish() {
    flush();
    if (!failed_ && (std::fflush(out_) != 0 || std::ferror(out_))) return false;
    // The reads behind an early failure may have changed errno since.
    if (failed_) errno = error_;
    return !failed_;
  }

 private:
  static constexpr size_t kBlock = 64 * 1024;

  void flush() {
    if (!failed_ && std::fwrite(block_.data(), 1, block_.size(), out_) != block_.size()) {
      failed_ = true;
      error_ = errno;
    }
    block_.clear();
  }

  std::FILE* out_;
  LineMarker marker_;
  std::string block_;
  bool failed_ = false;
  int error_ = 0;
};

// kalvo's output of the input, with line markers, to `out`; the status is kalvo's, so that
// a build fails where kalvo fails, and the text ends where kalvo's .for would end.
int write_line_markers(const CheckOptions& options, std::FILE* out, std::FILE* err) {
  // kalvo stops at a name of blanks before it reads anything.
  if (options.line_markers->find_first_not_of(' ') == std::string::npos) {
    write(err, "kalvo-check: Blank name specified. Return code 2002\n");
    return kKalvoBlankName;
  }
  const InputName name = input_name(*options.line_markers);
  const std::string path = options.marker_path.value_or(name.file);
  const std::optional<std::string> quoted = quote_marker_path(path);
  if (!quoted) {
    write(err, "kalvo-check: a line marker cannot name '" + path +
                   "': it holds a line end\nTry 'kalvo-check --help' for more.\n");
    return kBadUsage;
  }
  Report report;
  SynonymFile synonyms;
  const TableRead table_read = load_table(options, synonyms, report, err);
  if (table_read == TableRead::failed) return kKalvoSynonymsFailed;
  const IoStatus opened = name.too_long ? ENAMETOOLONG : open_existing(g_input, name.file);
  if (opened != 0) {
    report_file_error(err, name.file, "cannot open", opened);
    return kKalvoOpenFailed;
  }
  KalvoOutput output;
  MarkedWriter writer(out, *quoted);
  const IoStatus status = build_output_map(g_input, g_table, output, &writer);
  (void)close_file(g_input);
  // What kalvo writes before a stop stays written.
  if (!writer.finish()) {
    report_file_error(err, name.file, "cannot write the marked text", errno);
    return kKalvoWriteFailed;
  }
  if (status != 0) {
    report_file_error(err, name.file, "cannot read", status);
    return kKalvoReadFailed;
  }
  if (output.stop_code != 0) {
    write(err, "kalvo-check: " + name.file + ": " +
                   kalvo_stop_message(output.stop_record, output.stop_code) + " Return code " +
                   std::to_string(output.stop_code) + "\n");
    return output.stop_code % 256;
  }
  // kalvo's text without the synonyms is written, as kalvo writes it, but the build
  // stops here.
  return table_read == TableRead::done ? kClean : kUnreadable;
}

// Reads a whole small file (a .kalvo-checkrc, a baseline); false when it cannot be read,
// with errno telling why.
bool read_whole_file(const std::string& name, std::string& text) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[8192];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) errno = error;
  return !failed;
}

// The .kalvo-checkrc of the files named, under the options of the command line: kClean, or
// the exit status of the run that it stops.
int apply_rc_file(const std::vector<std::string_view>& arguments, ParsedOptions& parsed,
                  std::FILE* err) {
  const CheckOptions& given = parsed.options;
  const std::string cwd = current_folder();
  std::string rc;
  for (size_t k = 0; k < given.names.size(); ++k) {
    const std::string file = input_name(given.names[k], given.names_are_files).file;
    std::string found = find_rc_file(file, cwd);
    if (k > 0 && found != rc) {
      write(err, "kalvo-check: " + input_name(given.names[0], given.names_are_files).file +
                     " and " + file +
                     " are under different .kalvo-checkrc files; check them in separate runs, "
                     "or give --no-rc\n");
      return kBadUsage;
    }
    rc = std::move(found);
  }
  if (rc.empty()) return kClean;
  std::string text;
  if (!read_whole_file(rc, text)) {
    report_file_error(err, rc, "cannot read", errno);
    return kUnreadable;
  }
  CheckOptions start;
  if (const std::string error = apply_rc_text(text, rc, start); !error.empty()) {
    write(err, "kalvo-check: " + error + "\n");
    return kBadUsage;
  }
  // The command line overrides the file.
  parsed = parse_check_options(arguments, start);
  return kClean;
}

std::string plural(int64_t n, std::string_view one, std::string_view more) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : more);
}

// Writes the baseline through a file beside it, so that a failure leaves the old one.
bool write_baseline_file(const std::string& name, const std::string& text) {
  const std::string temporary = name + ".new";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int error = errno;
  if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), name.c_str()) != 0) {
    const int last = written ? errno : error;
    std::remove(temporary.c_str());
    errno = last;
    return false;
  }
  return true;
}

}  // namespace

int run_check(const std::vector<std::string_view>& arguments, bool terminal, std::FILE* in,
              std::FILE* out, std::FILE* err) {
  ParsedOptions parsed = parse_check_options(arguments);
  if (!parsed.error.empty()) {
    write(err, "kalvo-check: " + parsed.error + "\nTry 'kalvo-check --help' for more.\n");
    return kBadUsage;
  }
  if (parsed.options.help) {
    write(out, usage());
    return kClean;
  }
  if (parsed.options.version) {
    write(out, "kalvo-check " KALVO_VERSION "\n");
    return kClean;
  }
  // --translate and --line-markers repeat kalvo's run, which knows no .kalvo-checkrc.
  if (!parsed.options.no_rc && !parsed.options.translate && !parsed.options.line_markers) {
    if (const int status = apply_rc_file(arguments, parsed, err); status != kClean) return status;
  }
  const CheckOptions& options = parsed.options;
  if (options.translate) return translate(options, in, out, err);
  if (options.line_markers) return write_line_markers(options, out, err);

  // The synonym file's findings are few (its lines are), and come out of line order: they
  // are kept, sorted and written first.
  Report synonym_report;
  synonym_report.keep_sources = true;
  SynonymFile synonyms;
  std::string synonyms_failure;
  bool unreadable = load_table(options, synonyms, synonym_report, err, &synonyms_failure, true) !=
                    TableRead::done;
  synonym_report.sort();
  // Suppressed findings go to the writer too: the SARIF log shows them, and they count
  // for the fingerprints' occurrences alike in every form.
  CheckSettings settings = options.settings;
  settings.keep_suppressed = true;

  ReportSetup setup;
  setup.format = options.format;
  setup.synonyms = &synonyms.source;
  setup.show_sources = terminal && options.format == ReportFormat::gcc;
  setup.write_each_line = terminal;
  setup.version = KALVO_VERSION;
  setup.information_uri = KALVO_INFORMATION_URI;
  setup.line_length = options.settings.line_length;
  std::vector<InputName> names;
  setup.files.push_back(synonyms.source.name);
  for (const std::string& given : options.names) {
    names.push_back(input_name(given, options.names_are_files));
    setup.files.push_back(names.back().file);
  }
  const bool recording = !options.write_baseline.empty();
  const std::string& baseline_name = recording ? options.write_baseline : options.baseline;
  BaselineRun baseline;
  if (recording) {
    baseline.recording = true;
    setup.format = ReportFormat::gcc;
    setup.show_sources = false;
    setup.record_only = true;
  } else if (!options.baseline.empty()) {
    std::string text;
    if (!read_whole_file(options.baseline, text)) {
      report_file_error(err, options.baseline, "cannot read", errno);
      return kUnreadable;
    }
    ParsedBaseline recorded = parse_baseline(text);
    if (!recorded.error.empty()) {
      write(err, "kalvo-check: " + options.baseline + ":" + std::to_string(recorded.line) + ": " +
                     recorded.error + "\n");
      return kBadUsage;
    }
    baseline.set_recorded(std::move(recorded.entries));
  }
  if (!baseline_name.empty()) {
    // The baseline names the files relative to its own folder, wherever the run starts.
    const std::string cwd = logical_current_folder();
    const size_t slash = baseline_name.rfind('/');
    const std::string folder =
        absolute_folder(slash == std::string::npos ? "." : baseline_name.substr(0, slash + 1), cwd);
    for (const std::string& file : setup.files) {
      baseline.uris.push_back(artifact_uri_through_links(file, cwd, folder).uri);
    }
    setup.baseline = &baseline;
    setup.baseline_name = baseline_name;
  }
  setup.synonym_suppressions = &synonyms.suppressions;
  if (setup.format == ReportFormat::sarif) {
    const std::string cwd = logical_current_folder();
    if (cwd.empty()) {
      report_file_error(err, ".", "cannot tell the current folder", errno);
      return kUnreadable;
    }
    const std::string base =
        absolute_folder(options.sarif_base.empty() ? cwd : options.sarif_base, cwd);
    setup.base_uri = folder_uri(base);
    for (const std::string& file : setup.files) {
      setup.uris.push_back(artifact_uri_through_links(file, cwd, base));
    }
  }

  ReportWriter writer(out, setup);
  if (!synonyms_failure.empty()) writer.add_failure(0, synonyms_failure);
  for (const Finding& f : synonym_report.findings) {
    writer.add(f, std::string_view(synonym_report.sources)
                      .substr(f.source_begin, f.source_end - f.source_begin));
  }
  const auto checker = std::make_unique<InputChecker>(g_table, settings);
  setup.input_suppressions = &checker->suppressions();
  // The files read whole, by the baseline's URIs: only their recorded findings can be gone.
  std::vector<std::string> checked;
  if (synonyms_failure.empty() && !baseline.uris.empty()) checked.push_back(baseline.uris[0]);
  for (size_t k = 0; k < names.size(); ++k) {
    const InputName& name = names[k];
    const IoStatus opened = name.too_long ? ENAMETOOLONG : open_existing(g_input, name.file);
    if (opened != 0) {
      writer.flush();
      writer.add_failure(static_cast<int32_t>(k + 1),
                         report_file_error(err, name.file, "cannot open", opened));
      unreadable = true;
      continue;
    }
    const IoStatus status = checker->check(g_input, static_cast<int32_t>(k + 1), &writer, nullptr);
    (void)close_file(g_input);
    // The file's findings go out now: a message about the next file must not come first.
    writer.flush();
    if (status != 0) {
      writer.add_failure(static_cast<int32_t>(k + 1),
                         report_file_error(err, name.file, "cannot read", status));
      unreadable = true;
    } else if (!baseline.uris.empty()) {
      checked.push_back(baseline.uris[k + 1]);
    }
  }
  // Only now is every use known.
  report_unused_synonyms(synonyms, checker->uses(), options.settings.checks, writer, true);
  writer.finish();
  if (writer.failed()) {
    write(err, "kalvo-check: writing the report failed\n");
    return kUnreadable;
  }
  if (recording) {
    // A file that could not be read would lose its recorded findings.
    if (unreadable) {
      write(err, "kalvo-check: " + baseline_name + ": not written, as a file could not be read\n");
      return kUnreadable;
    }
    if (!write_baseline_file(baseline_name, baseline_text(baseline.recorded_now()))) {
      report_file_error(err, baseline_name, "cannot write", errno);
      return kUnreadable;
    }
    write(err, "kalvo-check: " + baseline_name + ": " +
                   plural(static_cast<int64_t>(baseline.recorded_now().size()), "finding recorded",
                          "findings recorded") +
                   "\n");
    return kClean;
  }
  if (baseline.matching()) {
    write(err, "kalvo-check: " + baseline_name + ": " +
                   plural(baseline.left_out_count(), "recorded finding left out",
                          "recorded findings left out") +
                   ", " + std::to_string(baseline.gone(checked)) + " gone\n");
  }
  if (unreadable) return kUnreadable;
  return writer.count() == 0 ? kClean : kFound;
}

}  // namespace kalvo
