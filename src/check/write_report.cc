#include "check/write_report.h"

#include <cstdio>

#include "check/check_help.h"

namespace kalvo {
namespace {

// Blocks of about this size go to the output; the text never holds much more.
constexpr size_t kBlock = size_t{1} << 16;
// Findings of one line held before they go out, room made once.
constexpr size_t kHeldFindings = 256;

// The name of the key: SARIF's partialFingerprints are named "what/version".
constexpr std::string_view kFingerprintName = "kalvoFindingHash/v1";

std::string_view severity(Check check) { return check_info(check).is_error ? "error" : "warning"; }

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7f) {
      // Names and messages are ASCII already, but a file name or a line may not be valid
      // UTF-8.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

void append_number(std::string& out, int64_t value) {
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  out.append(digits, static_cast<size_t>(n));
}

std::string_view target_of(const SynonymSource* synonyms, int32_t entry) {
  if (synonyms == nullptr || synonyms->table == nullptr || entry < 0 ||
      entry >= synonyms->table->count) {
    return {};
  }
  return line_text(synonyms->table->entries[static_cast<size_t>(entry)].target);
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
  out += "}},\n      \"results\": [";
}

}  // namespace

uint64_t finding_fingerprint(std::string_view check, std::string_view uri,
                             std::string_view line_text, int64_t column, std::string_view target) {
  // 64-bit FNV-1a, each part ended by a NUL so that no two lists of parts run together.
  uint64_t hash = 0xcbf29ce484222325u;
  auto mix = [&](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3u;
  };
  auto take = [&](std::string_view part) {
    for (const char c : part) mix(static_cast<unsigned char>(c));
    mix(0);
  };
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(column));
  take(check);
  take(uri);
  take(line_text);
  take(std::string_view(digits, static_cast<size_t>(n)));
  take(target);
  return hash;
}

ReportWriter::ReportWriter(std::FILE* out, const ReportSetup& setup) : file_(out), setup_(setup) {
  out_.reserve(kBlock * 2);
  message_.reserve(1024);
  held_.reserve(kHeldFindings);
  held_source_.reserve(1024);
  if (setup_.format == ReportFormat::sarif) append_sarif_start(out_, setup_);
}

void ReportWriter::add(Finding finding, std::string_view source_line) {
  ++count_;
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
  for (const Finding& f : held_) {
    if (setup_.format == ReportFormat::sarif) {
      write_sarif(f);
    } else {
      write_gcc(f);
    }
  }
  held_.clear();
  write_out(false);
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
  if (!setup_.show_sources) return;
  // The line as it was read; control bytes would upset the terminal, so they show as '?',
  // keeping the caret under its column. Tabs stay, in both lines.
  const std::string_view source = held_source_;
  out_ += ' ';
  for (const char c : source) {
    const auto byte = static_cast<unsigned char>(c);
    out_ += c == '\t' || (byte >= 0x20 && byte != 0x7f) ? c : '?';
  }
  out_ += "\n ";
  for (int64_t k = 1; k < f.column; ++k) {
    const auto i = static_cast<size_t>(k - 1);
    out_ += i < source.size() && source[i] == '\t' ? '\t' : ' ';
  }
  out_ += "^\n";
}

void ReportWriter::write_sarif(const Finding& f) {
  const CheckInfo& info = check_info(f.check);
  const ArtifactUri& uri = setup_.uris[static_cast<size_t>(f.file)];
  out_ += first_result_ ? "\n" : ",\n";
  first_result_ = false;
  out_ += "        {\"ruleId\": ";
  append_json_string(out_, info.name);
  out_ += ", \"ruleIndex\": ";
  append_number(out_, static_cast<int64_t>(f.check));
  out_ += ", \"level\": \"";
  out_ += severity(f.check);
  out_ += "\", \"message\": {\"text\": ";
  message_.clear();
  append_finding_message(message_, f, *setup_.synonyms);
  append_json_string(out_, message_);
  out_ += "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": ";
  append_json_string(out_, uri.uri);
  if (uri.relative) out_ += ", \"uriBaseId\": \"%SRCROOT%\"";
  out_ += "}, \"region\": {\"startLine\": ";
  append_number(out_, f.line);
  out_ += ", \"startColumn\": ";
  append_number(out_, f.column);
  out_ += ", \"snippet\": {\"text\": ";
  append_json_string(out_, held_source_);
  out_ += "}}}}], \"partialFingerprints\": {\"";
  out_ += kFingerprintName;
  out_ += "\": \"";
  char hex[20];
  const int n = std::snprintf(
      hex, sizeof hex, "%016llx",
      static_cast<unsigned long long>(finding_fingerprint(
          info.name, uri.uri, held_source_, f.column, target_of(setup_.synonyms, f.entry))));
  out_.append(hex, static_cast<size_t>(n));
  out_ += "\"}}";
}

void ReportWriter::write_out(bool all) {
  if (file_ == nullptr || (!all && out_.size() < kBlock)) return;
  if (!failed_ && std::fwrite(out_.data(), 1, out_.size(), file_) != out_.size()) failed_ = true;
  out_.clear();
}

void ReportWriter::finish() {
  write_held();
  if (setup_.format == ReportFormat::sarif) {
    out_ += first_result_ ? "]\n" : "\n      ]\n";
    out_ += "    }\n  ]\n}\n";
  }
  write_out(true);
  if (file_ != nullptr && !failed_ && (std::fflush(file_) != 0 || std::ferror(file_))) {
    failed_ = true;
  }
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
