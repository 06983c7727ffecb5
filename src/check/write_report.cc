#include "check/write_report.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "check/check_help.h"

namespace kalvo {
namespace {

// Blocks of about this size go to the output; the text never holds much more.
constexpr size_t kBlock = size_t{1} << 16;
// Findings of one line held before they go out, room made once.
constexpr size_t kHeldFindings = 256;

// The end of a result's location and the start of its fingerprint, whose name is
// "what/version" as SARIF's partialFingerprints are named.
constexpr std::string_view kFingerprintStart =
    ", \"partialFingerprints\": {\"kalvoFindingHash/v2\": \"";

// The checks whose finding stands on an occurrence of its entry's target.
bool at_occurrence(Check check) {
  return check == Check::skipped_occurrence || check == Check::inside_identifier ||
         check == Check::edit_in_comment || check == Check::overflow;
}

std::string_view severity(Check check) { return check_info(check).is_error ? "error" : "warning"; }

// The bytes that stand in a JSON string as they are.
constexpr std::array<bool, 256> kPlainInJson = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7f; ++c) plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

// Whether one of the eight bytes of `word` is no plain byte: below 0x20, 0x7f and above,
// '"' or '\\'.
bool has_special(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  auto has_zero = [](uint64_t x) { return ((x - kOnes) & ~x & kHighs) != 0; };
  return (word & kHighs) != 0 || ((word - kOnes * 0x20) & ~word & kHighs) != 0 ||
         has_zero(word ^ (kOnes * '"')) || has_zero(word ^ (kOnes * '\\')) ||
         has_zero(word ^ (kOnes * 0x7f));
}

// The length of the UTF-8 sequence that starts at text[k], or 0 where none does (a stray
// byte, an overlong form, a surrogate, past U+10FFFF).
size_t utf8_length(std::string_view text, size_t k) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(k);
  if (lead < 0x80) return 1;
  size_t n = 0;
  unsigned char low = 0x80, high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    n = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    n = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    n = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (k + n > text.size() || at(k + 1) < low || at(k + 1) > high) return 0;
  for (size_t i = 2; i < n; ++i) {
    if (at(k + i) < 0x80 || at(k + i) > 0xbf) return 0;
  }
  return n;
}

}  // namespace

bool is_utf8(std::string_view text) {
  for (size_t k = 0; k < text.size();) {
    const size_t n = utf8_length(text, k);
    if (n == 0) return false;
    k += n;
  }
  return true;
}

int64_t utf16_column(std::string_view line, int64_t column) {
  // Code units in front of the column's byte; columns past the line count one each.
  int64_t units = 0;
  size_t k = 0;
  const auto end = static_cast<size_t>(column - 1);
  while (k < end && k < line.size()) {
    const size_t n = std::max<size_t>(utf8_length(line, k), 1);
    units += n == 4 ? 2 : 1;
    k += n;
  }
  return units + 1 + static_cast<int64_t>(end > k ? end - k : 0);
}

namespace {

// Text that is valid UTF-8 goes in as it is; in other text every byte from 0x80 is read
// as the character of that number (Latin-1), so that each byte stays one column.
// True where the text is valid UTF-8 with characters past ASCII.
bool append_json_string(std::string& out, std::string_view text, int utf8 = -1) {
  out += '"';
  // Whether the text is read as UTF-8: -1 not known yet, 0 no, 1 yes; looked at only when
  // a byte from 0x80 comes. A part of a line is read as its line is.
  // Runs of plain bytes go in whole; they are looked for eight bytes at a time.
  size_t run = 0;
  for (size_t k = 0; k < text.size();) {
    if (k + 8 <= text.size()) {
      uint64_t word = 0;
      std::memcpy(&word, text.data() + k, 8);
      if (!has_special(word)) {
        k += 8;
        continue;
      }
    }
    const char c = text[k];
    const auto byte = static_cast<unsigned char>(c);
    if (kPlainInJson[byte]) {
      ++k;
      continue;
    }
    if (byte >= 0x80) {
      if (utf8 < 0) utf8 = is_utf8(text) ? 1 : 0;
      if (utf8 == 1) {
        ++k;
        continue;
      }
    }
    out.append(text.data() + run, k - run);
    run = ++k;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      // A control byte, or a byte of text that is not UTF-8: by hand, as snprintf costs
      // more than the rest of the line.
      const char escaped[6] = {
          '\\', 'u', '0', '0', "0123456789abcdef"[byte >> 4], "0123456789abcdef"[byte & 15]};
      out.append(escaped, sizeof escaped);
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
  return utf8 == 1;
}

void append_number(std::string& out, int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

std::string_view target_of(const SynonymSource* synonyms, int32_t entry) {
  if (synonyms == nullptr || synonyms->table == nullptr || entry < 0 ||
      entry >= synonyms->table->count) {
    return {};
  }
  return line_text(synonyms->table->entries[static_cast<size_t>(entry)].target);
}

// The line of the entry's definition, or 0.
int64_t entry_line_of(const SynonymSource* synonyms, int32_t entry) {
  if (target_of(synonyms, entry).empty() ||
      static_cast<size_t>(entry) >= synonyms->line_of_entry.size()) {
    return 0;
  }
  return synonyms->line_of_entry[static_cast<size_t>(entry)];
}

bool comes_before(const Finding& a, const Finding& b) {
  return a.column != b.column ? a.column < b.column : a.check < b.check;
}

void append_sarif_start(std::string& out, const ReportSetup& setup) {
  out += "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n";
  out += "  \"version\": \"2.1.0\",\n  \"runs\": [\n    {\n      \"tool\": {\n";
  out += "        \"driver\": {\n          \"name\": \"kalvo-check\",\n          \"version\": ";
  append_json_string(out, setup.version);
  if (!setup.information_uri.empty()) {
    out += ",\n          \"informationUri\": ";
    append_json_string(out, setup.information_uri);
  }
  out += ",\n          \"rules\": [";
  for (size_t k = 0; k < kCheckCount; ++k) {
    const auto check = static_cast<Check>(k);
    const CheckInfo& info = check_info(check);
    const CheckHelp& help = check_help(check);
    out += k == 0 ? "\n" : ",\n";
    out += "            {\"id\": ";
    append_json_string(out, info.name);
    out += ", \"shortDescription\": {\"text\": ";
    append_json_string(out, info.summary);
    out += "}, \"fullDescription\": {\"text\": ";
    append_json_string(out, help.description);
    out += "}, \"help\": {\"text\": ";
    append_json_string(out, help_text(help));
    out += ", \"markdown\": ";
    append_json_string(out, help_markdown(help));
    out += "}, \"defaultConfiguration\": {\"enabled\": ";
    out += info.on_by_default ? "true" : "false";
    out += ", \"level\": \"";
    out += info.is_error ? "error" : "warning";
    out += "\"}}";
  }
  out += "\n          ]\n        }\n      },\n";
  out += "      \"originalUriBaseIds\": {\"%SRCROOT%\": {\"uri\": ";
  append_json_string(out, setup.base_uri);
  // Columns count UTF-16 code units of the line read as UTF-8 (or, where it is not, as
  // Latin-1: one a byte), as SARIF's default has them.
  out += "}},\n      \"columnKind\": \"utf16CodeUnits\",\n      \"results\": [";
}

}  // namespace

namespace {

// The fingerprint's hash: eight bytes at a time, read as little-endian on every machine,
// each step a multiply and a shift; each text's length goes in behind it, so that no two
// lists of texts run together. The constants are fixed: a fingerprint must not change
// between versions. The file and the line come first, so that the findings of one line
// share that part.
struct FingerprintHash {
  uint64_t hash = 0x9e3779b97f4a7c15u;

  void mix(uint64_t word) {
    hash = (hash ^ word) * 0xff51afd7ed558ccdu;
    hash ^= hash >> 32;
  }
  void take(std::string_view part) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(part.data());
    size_t k = 0;
    for (; k + 8 <= part.size(); k += 8) {
      uint64_t word = 0;
      std::memcpy(&word, bytes + k, 8);
      if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
      mix(word);
    }
    uint64_t tail = 0;
    for (size_t b = part.size(); b > k; --b) tail = tail << 8 | bytes[b - 1];
    mix(tail);
    mix(part.size());
  }
  // The finding's hash before its occurrence goes in: what occurrences are counted by.
  uint64_t of_finding(std::string_view check, int64_t column, std::string_view target) const {
    FingerprintHash h = *this;
    h.take(check);
    h.mix(static_cast<uint64_t>(column));
    h.take(target);
    return h.hash;
  }
  static uint64_t with_occurrence(uint64_t finding, uint32_t occurrence) {
    FingerprintHash h{finding};
    h.mix(occurrence);
    h.hash *= 0xc4ceb9fe1a85ec53u;
    return h.hash ^ (h.hash >> 29);
  }
};

FingerprintHash line_hash(std::string_view uri, std::string_view line_text) {
  FingerprintHash h;
  h.take(uri);
  h.take(line_text);
  return h;
}

}  // namespace

uint64_t finding_fingerprint(std::string_view check, std::string_view uri,
                             std::string_view line_text, int64_t column, std::string_view target,
                             uint32_t occurrence) {
  return FingerprintHash::with_occurrence(
      line_hash(uri, line_text).of_finding(check, column, target), occurrence);
}

std::string_view fingerprint_text(std::string_view line, int32_t line_length, Check check) {
  if (line_length <= 0 || check == Check::sequence_field) return line;
  return line.substr(0, static_cast<size_t>(line_length));
}

void OccurrenceCounts::reset() {
  // Made at the first file, so that a GCC-style report never needs it; by calloc, as a
  // block this large comes zeroed from the system, and only the pages that fingerprints
  // reach are ever touched (a short file's report touches a few).
  if (!slots_) {
    slots_.reset(static_cast<Slot*>(std::calloc(kFingerprintsCounted * 2, sizeof(Slot))));
    if (!slots_) throw std::bad_alloc();
    used_.reserve(kFingerprintsCounted);
  }
  for (const uint32_t at : used_) slots_[at] = Slot{};
  used_.clear();
}

uint32_t OccurrenceCounts::next(uint64_t hash) {
  // Open addressing in a table at most half full, so that a probe ends soon. Two hashes
  // with the same high half near one place would share a count: that shifts occurrence
  // numbers, but their fingerprints still differ.
  const auto tag = static_cast<uint32_t>(hash >> 32) | 1u;
  const size_t mask = kFingerprintsCounted * 2 - 1;
  for (size_t at = static_cast<size_t>(hash) & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.tag == tag) return ++slot.count;
    if (slot.tag == 0) {
      if (used_.size() == kFingerprintsCounted) return 1;
      used_.push_back(static_cast<uint32_t>(at));
      slot = Slot{tag, 1};
      return 1;
    }
  }
}

ReportWriter::ReportWriter(std::FILE* out, const ReportSetup& setup) : file_(out), setup_(setup) {
  out_.reserve(kBlock * 2);
  message_.reserve(1024);
  snippet_.reserve(2048);
  held_.reserve(kHeldFindings);
  held_source_.reserve(1024);
  if (setup_.format != ReportFormat::sarif) return;
  append_sarif_start(out_, setup_);
  // What every result of a check, and every location in a file, begins with.
  for (size_t k = 0; k < kCheckCount; ++k) {
    const auto check = static_cast<Check>(k);
    std::string& start = result_start_[k];
    start = "        {\"ruleId\": ";
    append_json_string(start, check_info(check).name);
    start += ", \"ruleIndex\": ";
    append_number(start, static_cast<int64_t>(k));
    start += ", \"level\": \"";
    start += severity(check);
    start += "\", \"message\": {\"text\": ";
  }
  if (!setup_.uris.empty()) {
    const ArtifactUri& uri = setup_.uris.front();
    related_start_ = "\"physicalLocation\": {\"artifactLocation\": {\"uri\": ";
    append_json_string(related_start_, uri.uri);
    if (uri.relative) related_start_ += ", \"uriBaseId\": \"%SRCROOT%\"";
    related_start_ += "}, \"region\": {\"startLine\": ";
  }
  for (const ArtifactUri& uri : setup_.uris) {
    std::string start =
        "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": ";
    append_json_string(start, uri.uri);
    if (uri.relative) start += ", \"uriBaseId\": \"%SRCROOT%\"";
    start += "}, \"region\": {\"startLine\": ";
    file_start_.push_back(std::move(start));
  }
}

void ReportWriter::add(Finding finding, std::string_view source_line) {
  if (!held_.empty() &&
      (held_.front().file != finding.file || held_.front().line != finding.line)) {
    write_held();
  }
  if (held_.empty()) held_source_.assign(source_line);
  // Into place behind the findings that come before it or with it: a line holds few.
  auto at = held_.end();
  while (at != held_.begin() && comes_before(finding, *(at - 1))) --at;
  held_.insert(at, finding);
}

void ReportWriter::write_held() {
  if (held_.empty()) return;
  const bool sarif = setup_.format == ReportFormat::sarif && !setup_.record_only;
  BaselineRun* const baseline = setup_.baseline;
  if (sarif) {
    // What the findings of one line share: its text as a JSON string, and the file's and
    // the line's part of the fingerprint.
    snippet_.clear();
    // Only a UTF-8 line past ASCII has columns other than its bytes'.
    line_in_utf16_ = append_json_string(snippet_, held_source_);
  }
  const int32_t file = held_.front().file;
  // The synonym file has no sequence field: its lines go in whole.
  const int32_t length = file == 0 ? 0 : setup_.line_length;
  // The line's part of the fingerprints, and the whole line's, made only for a
  // sequence-field finding.
  auto line_parts = [&](std::string_view uri, uint64_t& line, uint64_t& whole_line) {
    line = line_hash(uri, fingerprint_text(held_source_, length, Check::overflow)).hash;
    whole_line = held_source_.size() > static_cast<size_t>(length) && length > 0 ? 0 : line;
  };
  if (sarif || baseline != nullptr) {
    if (file != counted_file_) {
      occurrences_.reset();
      counted_file_ = file;
    }
    if (sarif) line_parts(setup_.uris[static_cast<size_t>(file)].uri, line_hash_, whole_line_hash_);
    if (baseline != nullptr) {
      line_parts(baseline->uris[static_cast<size_t>(file)], baseline_line_hash_,
                 baseline_whole_line_hash_);
    }
  }
  for (Finding& f : held_) {
    // Occurrences are counted by the finding's hash in the log, or else in the baseline:
    // within one file either counts the same.
    uint64_t hash = 0;
    uint32_t occurrence = 1;
    if (sarif) {
      hash =
          finding_hash(f, line_hash_, whole_line_hash_, setup_.uris[static_cast<size_t>(file)].uri);
      occurrence = occurrences_.next(hash);
    }
    if (baseline != nullptr && f.suppressed == Suppressed::no) {
      const uint64_t baseline_hash = finding_hash(f, baseline_line_hash_, baseline_whole_line_hash_,
                                                  baseline->uris[static_cast<size_t>(file)]);
      if (!sarif) occurrence = occurrences_.next(baseline_hash);
      const uint64_t fingerprint = FingerprintHash::with_occurrence(baseline_hash, occurrence);
      if (baseline->recording) baseline->record(fingerprint, f.check, file);
      if (baseline->matching() && baseline->left_out(fingerprint, f.check)) {
        f.suppressed = Suppressed::by_baseline;
        if (setup_.left_out != nullptr) setup_.left_out->push_back(f);
      }
    } else if (baseline != nullptr && !sarif) {
      // Counted all the same, so that a suppression in the source shifts no occurrence.
      occurrences_.next(finding_hash(f, baseline_line_hash_, baseline_whole_line_hash_,
                                     baseline->uris[static_cast<size_t>(file)]));
    }
    if (setup_.record_only) continue;
    if (f.suppressed == Suppressed::no) ++count_;
    if (sarif) {
      write_sarif(f, FingerprintHash::with_occurrence(hash, occurrence));
    } else if (f.suppressed == Suppressed::no) {
      write_gcc(f);
    }
  }
  held_.clear();
  if (setup_.write_each_line) {
    flush_out();
  } else {
    write_out(false);
  }
}

void ReportWriter::write_gcc(const Finding& f) {
  out_ += setup_.files[static_cast<size_t>(f.file)];
  out_ += ':';
  append_number(out_, f.line);
  out_ += ':';
  append_number(out_, f.column);
  out_ += ": ";
  out_ += severity(f.check);
  out_ += ": ";
  append_finding_message(out_, f, *setup_.synonyms);
  out_ += " [-W";
  out_ += check_info(f.check).name;
  out_ += "]\n";
  if (setup_.show_sources) append_source_and_caret(f);
  // The note's place goes in front of its text, which is only known once written.
  message_.clear();
  NotePlace place;
  if (!append_finding_note(message_, f, *setup_.synonyms, held_source_, place)) return;
  out_ += setup_.files[static_cast<size_t>(place.file)];
  out_ += ':';
  append_number(out_, place.line);
  out_ += ':';
  append_number(out_, place.column);
  out_ += ": note: ";
  out_ += message_;
  out_ += '\n';
}

void ReportWriter::append_source_and_caret(const Finding& f) {
  // The line as it was read; control bytes would upset the terminal, so they show as '?',
  // keeping the caret under its column. Tabs stay, in both lines.
  const std::string_view source = held_source_;
  // Both lines are copied whole and then mended where they differ, as most hold neither.
  out_ += ' ';
  const size_t line_at = out_.size();
  out_ += source;
  for (size_t i = line_at; i < out_.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out_[i]);
    if (byte != '\t' && (byte < 0x20 || byte == 0x7f)) out_[i] = '?';
  }
  out_ += "\n ";
  const size_t caret_at = out_.size();
  const auto before_caret = static_cast<size_t>(std::max<int64_t>(f.column - 1, 0));
  out_.append(before_caret, ' ');
  for (size_t i = source.find('\t'); i < before_caret; i = source.find('\t', i + 1)) {
    out_[caret_at + i] = '\t';
  }
  out_ += "^\n";
}

uint64_t ReportWriter::finding_hash(const Finding& f, uint64_t line, uint64_t& whole_line,
                                    std::string_view uri) const {
  if (f.check == Check::sequence_field) {
    if (whole_line == 0) whole_line = line_hash(uri, held_source_).hash;
    line = whole_line;
  }
  return FingerprintHash{line}.of_finding(check_info(f.check).name, f.column,
                                          target_of(setup_.synonyms, f.entry));
}

void ReportWriter::write_sarif(const Finding& f, uint64_t fingerprint) {
  out_ += first_result_ ? "\n" : ",\n";
  first_result_ = false;
  out_ += result_start_[static_cast<size_t>(f.check)];
  message_.clear();
  append_finding_message(message_, f, *setup_.synonyms);
  append_json_string(out_, message_);
  out_ += file_start_[static_cast<size_t>(f.file)];
  append_number(out_, f.line);
  out_ += ", \"startColumn\": ";
  append_number(out_, line_in_utf16_ ? utf16_column(held_source_, f.column) : f.column);
  // The region: the occurrence of the target a finding stands on, a synonym file's line
  // from the column on, else one character; its text is the snippet, and the whole line
  // goes into the context region.
  const auto size = static_cast<int64_t>(held_source_.size());
  const int64_t begin = std::min(f.column, size + 1);
  int64_t end = begin;
  if (f.file == 0 || f.check == Check::long_line) {
    end = size + 1;
  } else if (f.entry >= 0 && at_occurrence(f.check)) {
    end = begin +
          std::max<int64_t>(static_cast<int64_t>(target_of(setup_.synonyms, f.entry).size()), 1);
  } else if (begin <= size) {
    end = begin +
          std::max<int64_t>(
              static_cast<int64_t>(utf8_length(held_source_, static_cast<size_t>(begin - 1))), 1);
  }
  end = std::min(end, size + 1);
  out_ += ", \"endColumn\": ";
  append_number(out_, line_in_utf16_ ? utf16_column(held_source_, end) : end);
  out_ += ", \"snippet\": {\"text\": ";
  append_json_string(out_,
                     std::string_view(held_source_)
                         .substr(static_cast<size_t>(begin - 1), static_cast<size_t>(end - begin)),
                     line_in_utf16_ ? 1 : 0);
  out_ += "}}, \"contextRegion\": {\"startLine\": ";
  append_number(out_, f.line);
  out_ += ", \"snippet\": {\"text\": ";
  out_ += snippet_;
  out_ += "}}}}]";
  // A second place: where the note points to, else the definition of the entry the finding
  // is about, unless the finding stands on it.
  message_.clear();
  NotePlace place;
  if (!append_finding_note(message_, f, *setup_.synonyms, held_source_, place) || place.file != 0 ||
      (place.file == f.file && place.line == f.line)) {
    message_.clear();
    place = NotePlace{0, entry_line_of(setup_.synonyms, f.entry), 2};
    if (place.line > 0 && !(f.file == 0 && f.line == place.line)) {
      message_ = "the definition of '";
      append_quoted(message_, target_of(setup_.synonyms, f.entry));
      message_ += '\'';
    }
  }
  if (!message_.empty()) {
    out_ += ", \"relatedLocations\": [{\"id\": 1, \"message\": {\"text\": ";
    append_json_string(out_, message_);
    out_ += "}, ";
    out_ += related_start_;
    append_number(out_, place.line);
    out_ += ", \"startColumn\": ";
    append_number(out_, place.column);
    out_ += "}}}]";
  }
  out_ += kFingerprintStart;
  char hex[16];
  for (int k = 0; k < 16; ++k) hex[k] = "0123456789abcdef"[(fingerprint >> (60 - 4 * k)) & 15];
  out_.append(hex, sizeof hex);
  out_ += "\"}";
  if (f.suppressed != Suppressed::no) append_suppression(f);
  out_ += '}';
}

void ReportWriter::append_suppression(const Finding& f) {
  out_ += ", \"suppressions\": [{\"kind\": ";
  if (f.suppressed == Suppressed::by_baseline) {
    out_ += "\"external\", \"justification\": ";
    append_json_string(out_, "recorded in the baseline " + setup_.baseline_name);
    out_ += "}]";
    return;
  }
  out_ += "\"inSource\"";
  const SuppressionList* list =
      f.file == 0 ? setup_.synonym_suppressions : setup_.input_suppressions;
  if (list != nullptr && f.suppression >= 0 &&
      static_cast<size_t>(f.suppression) < list->checks().size()) {
    const SuppressedCheck& entry = list->checks()[static_cast<size_t>(f.suppression)];
    const SuppressionDirective& directive =
        list->directives()[static_cast<size_t>(entry.directive)];
    if (!directive.reason.empty()) {
      out_ += ", \"justification\": ";
      append_json_string(out_, directive.reason);
    }
    // Where the suppression is written.
    out_ += ", \"location\": {\"physicalLocation\": {\"artifactLocation\": {\"uri\": ";
    const ArtifactUri& uri = setup_.uris[static_cast<size_t>(f.file)];
    append_json_string(out_, uri.uri);
    if (uri.relative) out_ += ", \"uriBaseId\": \"%SRCROOT%\"";
    out_ += "}, \"region\": {\"startLine\": ";
    append_number(out_, entry.line);
    out_ += "}}}";
  }
  out_ += "}]";
}

void ReportWriter::write_out(bool all) {
  if (file_ == nullptr || (!all && out_.size() < kBlock)) return;
  if (!failed_ && std::fwrite(out_.data(), 1, out_.size(), file_) != out_.size()) failed_ = true;
  out_.clear();
}

ReportWriter::~ReportWriter() {
  if (finished_) return;
  write_held();
  write_out(true);
}

void ReportWriter::flush_out() {
  write_out(true);
  if (file_ != nullptr && !failed_ && (std::fflush(file_) != 0 || std::ferror(file_))) {
    failed_ = true;
  }
}

void ReportWriter::flush() {
  write_held();
  flush_out();
}

void ReportWriter::finish() {
  finished_ = true;
  write_held();
  if (setup_.format == ReportFormat::sarif) {
    out_ += first_result_ ? "]" : "\n      ]";
    out_ += ",\n      \"invocations\": [{\"executionSuccessful\": ";
    if (failures_.empty()) {
      out_ += "true}]";
    } else {
      out_ += "false, \"toolExecutionNotifications\": [";
      out_ += failures_;
      out_ += "\n      ]}]";
    }
    out_ += "\n    }\n  ]\n}\n";
  }
  flush_out();
}

void ReportWriter::add_failure(int32_t file, std::string_view what) {
  if (setup_.format != ReportFormat::sarif) return;
  failures_ += failures_.empty() ? "\n" : ",\n";
  failures_ += "        {\"level\": \"error\", \"message\": {\"text\": ";
  append_json_string(failures_, what);
  const ArtifactUri& uri = setup_.uris[static_cast<size_t>(file)];
  failures_ += "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": ";
  append_json_string(failures_, uri.uri);
  if (uri.relative) failures_ += ", \"uriBaseId\": \"%SRCROOT%\"";
  failures_ += "}}}]}";
}

namespace {

std::string whole_report(const Report& report, const ReportSetup& setup) {
  ReportWriter writer(nullptr, setup);
  for (const Finding& f : report.findings) {
    writer.add(
        f, std::string_view(report.sources).substr(f.source_begin, f.source_end - f.source_begin));
  }
  writer.finish();
  return writer.text();
}

}  // namespace

std::string gcc_report(const Report& report, const ReportSetup& setup) {
  ReportSetup gcc = setup;
  gcc.format = ReportFormat::gcc;
  return whole_report(report, gcc);
}

std::string sarif_report(const Report& report, const ReportSetup& setup) {
  ReportSetup sarif = setup;
  sarif.format = ReportFormat::sarif;
  return whole_report(report, sarif);
}

}  // namespace kalvo
