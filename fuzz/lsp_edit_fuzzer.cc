// kalvo-lsp's checks kept through random edit sessions: a synonym file and a document
// opened in the editor, then edits (ranges in UTF-16 or UTF-8, several in one didChange,
// the synonym file edited too). After every change the document's findings and
// substitutions must be kalvo-check's on the whole resulting text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "check/check_input.h"
#include "lsp/diagnostics/document_findings.h"
#include "lsp/diagnostics/publish.h"
#include "lsp/session/session.h"
#include "lsp/session/workspace.h"
#include "lsp/text_sync.h"

namespace {

using kalvo::lsp::Json;
constexpr std::string_view kDocument = "file:///fuzz/prog.kvx";
constexpr std::string_view kSynonyms = "file:///fuzz/kalvo.syn";

// Shared by every whole_text call, each of which opens it on a new text and closes it again, so
// two calls must not overlap.
kalvo::RecordFile g_file;

using Flat = std::vector<std::tuple<int64_t, int64_t, int, int32_t, int64_t>>;

// What kalvo-check finds in the whole text, and the substitutions it makes.
void whole_text(const std::string& text, const kalvo::lsp::SynonymState& synonyms, Flat& found,
                std::array<int64_t, kalvo::kMaxSynonyms>& uses) {
  kalvo::Report report;
  // A new checker for each text, so its counts start afresh. It takes the session's own synonym
  // table and settings, which means a misread synonym file would affect both sides alike and not
  // show here.
  kalvo::InputChecker checker(synonyms.table, synonyms.settings);
  (void)kalvo::open_memory(g_file, text, "prog.kvx");
  (void)checker.check(g_file, 1, &report, nullptr);
  (void)kalvo::close_file(g_file);
  // compare does not sort what the session kept, so those findings must already stand in the order
  // this sort gives.
  report.sort();
  for (const kalvo::Finding& f : report.findings) {
    found.emplace_back(f.line, f.column, static_cast<int>(f.check), f.entry, f.value);
  }
  uses = checker.uses();
}

// Needs kDocument to be open and checked already: a missing document or check aborts just as a
// difference does.
void compare(kalvo::lsp::Session& session) {
  const kalvo::lsp::Document* document = session.documents.find(kDocument);
  kalvo::lsp::Workspace& workspace = *session.workspace;
  const auto check = workspace.checks.find(kDocument);
  if (document == nullptr || check == workspace.checks.end()) std::abort();
  const kalvo::lsp::SynonymState& synonyms = *workspace.synonym_files.at(check->second.synonyms);
  Flat kept;
  for (size_t k = 0; k < check->second.records.size(); ++k) {
    for (const kalvo::Finding& f : check->second.records[k].findings) {
      kept.emplace_back(static_cast<int64_t>(k) + 1, f.column, static_cast<int>(f.check), f.entry,
                        f.value);
    }
  }
  Flat expected;
  std::array<int64_t, kalvo::kMaxSynonyms> uses{};
  whole_text(document->text, synonyms, expected, uses);
  // Both comparisons are exact: order and duplicates of findings count, and so does every slot of
  // the use counters.
  if (kept != expected || check->second.uses != uses) std::abort();
}

std::string piece(FuzzedDataProvider& data) {
  static const char* const kPieces[] = {
      "'",    "\"", ";",       "%",  "\n",     "\r",       "\r\n",
      "1",    " ",  "5H",      "X",  "     1", "C",        "*:",
      "\t",   "!",  "FORMAT(", "AB", "      ", "\xc3\xa9", "\xf0\x9d\x84\x9e",
      "\x1a",
  };
  // Free bytes may be invalid UTF-8. The table adds characters whose width depends on the
  // encoding: its last but one piece is four bytes in UTF-8 but two units in UTF-16.
  if (data.ConsumeBool()) return data.ConsumeRandomLengthString(12);
  return kPieces[data.ConsumeIntegralInRange<size_t>(0, std::size(kPieces) - 1)];
}

// Nothing ties the position to the text, so it may lie behind the end of a line or of the
// document, or inside a character.
Json position(FuzzedDataProvider& data) {
  return Json{{"line", data.ConsumeIntegralInRange<int>(0, 12)},
              {"character", data.ConsumeIntegralInRange<int>(0, 90)}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  kalvo::lsp::Session session([](std::string_view) { return true; }, [](std::string_view) {});
  // No initialize request is sent, so the state and the encoding it would settle are set by hand.
  session.state = kalvo::lsp::Session::State::running;
  session.encoding =
      data.ConsumeBool() ? kalvo::lsp::PositionEncoding::utf8 : kalvo::lsp::PositionEncoding::utf16;
  Json settings = Json::object();
  if (data.ConsumeBool()) settings["checks"] = Json::array({"-Wall"});
  if (data.ConsumeBool()) settings["lineLength"] = data.ConsumeIntegralInRange<int>(1, 80);
  kalvo::lsp::settings_received(session, settings);

  int64_t synonym_version = 1;
  kalvo::lsp::did_open(session, Json{{"textDocument",
                                      {{"uri", kSynonyms},
                                       {"languageId", "kalvo-syn"},
                                       {"version", synonym_version},
                                       {"text", data.ConsumeRandomLengthString(300)}}}});
  int64_t version = 1;
  kalvo::lsp::did_open(session, Json{{"textDocument",
                                      {{"uri", kDocument},
                                       {"languageId", "kvx"},
                                       {"version", version},
                                       {"text", data.ConsumeRandomLengthString(600)}}}});
  compare(session);
  // Each round takes at least one byte while some remain, so the loop ends with the input.
  while (data.remaining_bytes() > 0) {
    const bool on_synonyms = data.ConsumeIntegralInRange<int>(0, 9) == 0;
    Json changes = Json::array();
    const int count = data.ConsumeIntegralInRange<int>(1, 3);
    for (int k = 0; k < count; ++k) {
      // A change without a range replaces the whole text. The changes of one array apply in turn,
      // each to the result of the one before.
      if (data.ConsumeIntegralInRange<int>(0, 19) == 0) {
        changes.push_back({{"text", data.ConsumeRandomLengthString(200)}});
        continue;
      }
      Json start = position(data);
      // Equal ends make a pure insertion; two separate draws may also put the end before the
      // start.
      Json end = data.ConsumeBool() ? start : position(data);
      changes.push_back({{"range", {{"start", start}, {"end", end}}}, {"text", piece(data)}});
    }
    // The conditional raises the version of the edited file alone, so each file's versions rise by
    // one from 1.
    kalvo::lsp::did_change(session,
                           Json{{"textDocument",
                                 {{"uri", on_synonyms ? kSynonyms : kDocument},
                                  {"version", on_synonyms ? ++synonym_version : ++version}}},
                                {"contentChanges", changes}});
    // The document is compared after synonym edits too, since these can change its findings
    // without touching its text.
    compare(session);
  }
  return 0;
}
