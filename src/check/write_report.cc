#include "check/write_report.h"

#include <cstdio>

namespace kalvo {
namespace {

std::string_view severity(Check check) { return check_info(check).is_error ? "error" : "warning"; }

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7f) {
      // Names and messages are ASCII already, but a file name may not be valid UTF-8.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

// A relative reference as a URI takes it: unreserved characters and '/' as they are,
// every other byte percent-encoded.
std::string uri_of(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '/') {
      out += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      out += hex;
    }
  }
  return out;
}

}  // namespace

std::string gcc_report(const Report& report, const std::vector<std::string>& files,
                       const SynonymSource& synonyms, bool show_sources) {
  std::string out;
  for (const Finding& f : report.findings) {
    char place[48];
    const int n = std::snprintf(place, sizeof place, ":%lld:%lld: ", static_cast<long long>(f.line),
                                static_cast<long long>(f.column));
    out += files[static_cast<size_t>(f.file)];
    out.append(place, static_cast<size_t>(n));
    out += severity(f.check);
    out += ": ";
    append_finding_message(out, f, synonyms);
    out += " [-W";
    out += check_info(f.check).name;
    out += "]\n";
    if (!show_sources) continue;
    // The line as it was read; control bytes would upset the terminal, so they show as
    // '?', keeping the caret under its column. Tabs stay, in both lines.
    const std::string_view source(report.sources.data() + f.source_begin,
                                  f.source_end - f.source_begin);
    std::string caret;
    out += ' ';
    for (size_t k = 0; k < source.size(); ++k) {
      const auto byte = static_cast<unsigned char>(source[k]);
      const bool shown = byte >= 0x20 && byte != 0x7f;
      out += source[k] == '\t' || shown ? source[k] : '?';
      if (static_cast<int64_t>(k) + 1 < f.column) caret += source[k] == '\t' ? '\t' : ' ';
    }
    while (static_cast<int64_t>(caret.size()) + 1 < f.column) caret += ' ';
    out += "\n " + caret + "^\n";
  }
  return out;
}

std::string sarif_report(const Report& report, const std::vector<std::string>& files,
                         const SynonymSource& synonyms, std::string_view version) {
  std::string out;
  out += "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n";
  out += "  \"version\": \"2.1.0\",\n  \"runs\": [\n    {\n      \"tool\": {\n";
  out += "        \"driver\": {\n          \"name\": \"kalvo-check\",\n          \"version\": ";
  append_json_string(out, version);
  out += ",\n          \"rules\": [";
  for (size_t k = 0; k < kCheckCount; ++k) {
    const CheckInfo& info = check_info(static_cast<Check>(k));
    out += k == 0 ? "\n" : ",\n";
    out += "            {\"id\": ";
    append_json_string(out, info.name);
    out += ", \"shortDescription\": {\"text\": ";
    append_json_string(out, info.summary);
    out += "}, \"defaultConfiguration\": {\"enabled\": ";
    out += info.on_by_default ? "true" : "false";
    out += ", \"level\": \"";
    out += info.is_error ? "error" : "warning";
    out += "\"}}";
  }
  out += "\n          ]\n        }\n      },\n      \"results\": [";
  bool first = true;
  for (const Finding& f : report.findings) {
    out += first ? "\n" : ",\n";
    first = false;
    out += "        {\"ruleId\": ";
    append_json_string(out, check_info(f.check).name);
    out += ", \"ruleIndex\": " + std::to_string(static_cast<int>(f.check));
    out += ", \"level\": \"";
    out += severity(f.check);
    out += "\", \"message\": {\"text\": ";
    append_json_string(out, finding_message(f, synonyms));
    out += "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": ";
    append_json_string(out, uri_of(files[static_cast<size_t>(f.file)]));
    out += "}, \"region\": {\"startLine\": " + std::to_string(f.line) +
           ", \"startColumn\": " + std::to_string(f.column) + "}}}]}";
  }
  out += first ? "]\n" : "\n      ]\n";
  out += "    }\n  ]\n}\n";
  return out;
}

}  // namespace kalvo
