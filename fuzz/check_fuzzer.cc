// kalvo-check's pipeline on an arbitrary kalvo.syn and input, every check on: nothing
// crashes; the first overflow finding is at the line where kalvo itself stops (none when
// it runs through); the .for text that the checker computed is the plain model's output;
// the output map covers every output line and column; every over-long record that kalvo
// does not drop has its long-line finding; both reports can be written, and written as the
// findings come they read as the sorted report; and with line markers the text is kalvo's
// output again once the markers are taken out, a compiler counting its lines gives each
// the record it came from, and no marker is one too many.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/build_output_map.h"
#include "check/check_input.h"
#include "check/check_synonym_file.h"
#include "check/line_markers.h"
#include "check/report.h"
#include "check/write_report.h"
#include "fuzz_support.h"
#include "io/record_file.h"
#include "reference.h"

namespace {

int g_synonym_bytes = -1;
int g_input_bytes = -1;
kalvo::RecordFile g_file;  // static: its block buffer is large
kalvo::SynonymTable g_table;

// The input record at which the model stops, from its console ("Line" in six columns), or
// 0 when it runs through.
int64_t model_stop(const kalvo::reference::Run& run) {
  if (run.status != 208 && run.status != 209) return 0;
  const size_t at = run.console.rfind("\r\n\r\nLine");
  if (at == std::string::npos) std::abort();
  return std::atoll(run.console.substr(at + 8, 6).c_str());
}

// A marker as add_line_markers writes it for prog.kvx: the record it names, else 0.
int64_t marker_record(std::string_view line) {
  constexpr std::string_view kEnd = " \"prog.kvx\"\r\n";
  if (!line.starts_with("# ") || !line.ends_with(kEnd) || line.size() <= 2 + kEnd.size()) {
    return 0;
  }
  int64_t record = 0;
  for (const char c : line.substr(2, line.size() - 2 - kEnd.size())) {
    if (c < '0' || c > '9') return 0;
    record = record * 10 + (c - '0');
  }
  return record;
}

// The lines of kalvo's output as the checker hands them out one at a time, marked.
struct MarkedLines final : kalvo::OutputLineSink {
  kalvo::LineMarker marker{"\"prog.kvx\""};
  std::string text;
  void line(int64_t record, std::string_view line) override {
    marker.before_line(text, record);
    text += line;
    text += "\r\n";
  }
};

void check_line_markers(const kalvo::KalvoOutput& output, const std::string& streamed) {
  const std::string marked = kalvo::add_line_markers(output.text, output.map, "\"prog.kvx\"");
  FUZZ_CHECK(streamed == marked);
  std::string unmarked;
  int64_t counted = 0;  // the record the compiler gives the next line; 0 before any marker
  int64_t line = 0;
  for (size_t from = 0; from < marked.size();) {
    const size_t end = marked.find('\n', from);
    FUZZ_CHECK(end != std::string::npos);
    const std::string_view text = std::string_view(marked).substr(from, end + 1 - from);
    from = end + 1;
    if (const int64_t record = marker_record(text); record != 0) {
      FUZZ_CHECK(record != counted);
      counted = record;
      continue;
    }
    FUZZ_CHECK(counted == output.map.record(++line));
    ++counted;
    unmarked += text;
  }
  FUZZ_CHECK(line == output.map.lines());
  FUZZ_CHECK(unmarked == output.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace ref = kalvo::reference;
  if (g_synonym_bytes < 0) {
    g_synonym_bytes = kalvo::fuzz::memory_file("synonyms");
    g_input_bytes = kalvo::fuzz::memory_file("input");
  }
  FuzzedDataProvider in(data, size);
  const std::string synonyms = in.ConsumeRandomLengthString(size);
  const std::string input = in.ConsumeRemainingBytesAsString();
  // Inputs that the model would take long over tell nothing more.
  if (input.size() > 20000) return 0;
  kalvo::fuzz::set_content(g_synonym_bytes, synonyms);
  kalvo::fuzz::set_content(g_input_bytes, input);

  kalvo::CheckSettings settings;
  for (bool& on : settings.checks.on) on = true;
  kalvo::Report report;
  report.keep_sources = true;
  kalvo::SynonymFile synonym_file;
  synonym_file.source.name = "kalvo.syn";
  FUZZ_CHECK(kalvo::open_existing(g_file, kalvo::fuzz::proc_name(g_synonym_bytes)) == 0);
  FUZZ_CHECK(kalvo::check_synonym_file(g_file, g_table, synonym_file, settings.checks, report) ==
             0);
  (void)kalvo::close_file(g_file);

  const auto checker = std::make_unique<kalvo::InputChecker>(g_table, settings);
  kalvo::KalvoOutput output;
  FUZZ_CHECK(kalvo::open_existing(g_file, kalvo::fuzz::proc_name(g_input_bytes)) == 0);
  FUZZ_CHECK(checker->check(g_file, 1, &report, &output) == 0);
  (void)kalvo::close_file(g_file);
  kalvo::report_unused_synonyms(synonym_file, checker->uses(), settings.checks, report);
  const std::vector<kalvo::Finding> arrivals = report.findings;
  report.sort();

  const ref::Run expected = ref::run(&synonyms, input);
  const int64_t stop = model_stop(expected);
  FUZZ_CHECK(output.stop_record == stop);
  FUZZ_CHECK(output.text == expected.output);
  // A line of kalvo's own that reads as a marker would be one for the compiler too.
  bool looks_like_marker = false;
  for (size_t from = 0, end = 0; (end = output.text.find('\n', from)) != std::string::npos;
       from = end + 1) {
    const std::string_view text = std::string_view(output.text).substr(from, end + 1 - from);
    looks_like_marker = looks_like_marker || marker_record(text) != 0;
  }
  if (!looks_like_marker) {
    // The same run with the lines handed out as they are made.
    MarkedLines streamed;
    kalvo::KalvoOutput stops;
    FUZZ_CHECK(kalvo::open_existing(g_file, kalvo::fuzz::proc_name(g_input_bytes)) == 0);
    FUZZ_CHECK(kalvo::build_output_map(g_file, g_table, stops, &streamed) == 0);
    (void)kalvo::close_file(g_file);
    FUZZ_CHECK(stops.stop_record == output.stop_record && stops.text.empty());
    check_line_markers(output, streamed.text);
  }

  int64_t first_overflow = 0;
  int64_t long_lines = 0;
  const std::vector<std::string> records = ref::record_data(input);
  for (const kalvo::Finding& f : report.findings) {
    FUZZ_CHECK(f.line >= 1 && f.column >= 1);
    if (f.file == 0) continue;
    FUZZ_CHECK(f.line <= static_cast<int64_t>(records.size()));
    if (f.check == kalvo::Check::overflow && first_overflow == 0) first_overflow = f.line;
    if (f.check == kalvo::Check::long_line) ++long_lines;
  }
  FUZZ_CHECK(first_overflow == stop);
  int64_t over_long = 0;
  for (const std::string& record : records) {
    over_long += record.size() > 255 && record.compare(0, 2, "*:") != 0 ? 1 : 0;
  }
  FUZZ_CHECK(long_lines == over_long);

  // One map entry for every byte of an output line.
  const kalvo::OutputMap& map = output.map;
  FUZZ_CHECK(map.first_column.size() == map.record_of_line.size() + 1);
  size_t line = 0;
  size_t bytes = 0;
  for (size_t at = 0; at < output.text.size(); ++at) {
    const char c = output.text[at];
    if (c == '\r') continue;
    if (c == '\n') {
      FUZZ_CHECK(line < map.record_of_line.size());
      FUZZ_CHECK(static_cast<size_t>(map.first_column[line + 1] - map.first_column[line]) == bytes);
      ++line;
      bytes = 0;
      continue;
    }
    ++bytes;
  }
  FUZZ_CHECK(line == map.record_of_line.size());
  for (const int32_t column : map.column_of) FUZZ_CHECK(column >= 0 && column <= 255);

  kalvo::ReportSetup setup;
  setup.files = {"kalvo.syn", "prog.kvx"};
  setup.uris = {{"kalvo.syn", true}, {"prog.kvx", true}};
  setup.synonyms = &synonym_file.source;
  setup.show_sources = true;
  setup.base_uri = "file:///src/";
  setup.version = "1.23";
  (void)kalvo::gcc_report(report, setup);
  (void)kalvo::sarif_report(report, setup);

  // Streamed as kalvo-check streams it (the synonym file's findings sorted, the input's as
  // they come, unused-synonym last), the report reads as the sorted one with unused-synonym
  // moved behind the rest: the checks give a line's findings before the next line's.
  auto source_of = [&](const kalvo::Finding& f) {
    return std::string_view(report.sources).substr(f.source_begin, f.source_end - f.source_begin);
  };
  auto unused = [](const kalvo::Finding& f) { return f.check == kalvo::Check::unused_synonym; };
  kalvo::ReportWriter streamed(nullptr, setup);
  for (const kalvo::Finding& f : report.findings) {
    if (f.file == 0 && !unused(f)) streamed.add(f, source_of(f));
  }
  for (const kalvo::Finding& f : arrivals) {
    if (f.file == 1) streamed.add(f, source_of(f));
  }
  for (const kalvo::Finding& f : arrivals) {
    if (unused(f)) streamed.add(f, source_of(f));
  }
  streamed.finish();
  kalvo::Report unused_last = report;
  std::stable_partition(unused_last.findings.begin(), unused_last.findings.end(),
                        [&](const kalvo::Finding& f) { return !unused(f); });
  FUZZ_CHECK(streamed.text() == kalvo::gcc_report(unused_last, setup));
  return 0;
}
