// What the server knows beyond the open documents' text: the settings, the synonym files
// in use, and the findings of each document, record by record.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "check/baseline.h"
#include "check/check_input.h"
#include "check/check_synonym_file.h"
#include "check/report.h"
#include "io/record_file.h"
#include "lsp/session/positions.h"
#include "lsp/session/rc_files.h"
#include "lsp/session/settings.h"
#include "lsp/session/synonym_lookup.h"
#include "pipeline/apply_synonyms.h"
#include "synonyms/synonym_table.h"

namespace kalvo::lsp {

// One synonym file as kalvo reads it, from the editor's unsaved text when it is open there.
struct SynonymState {
  // Empty for no synonym file: the empty table, as kalvo has it when kalvo.syn is missing.
  std::string path;
  // Its key in Workspace::synonym_files: the path, with the check settings behind it
  // where a .kalvo-checkrc makes them other than the server's settings.
  std::string key;
  // Where its own findings are published: the open document's URI, else the path's.
  std::string uri;
  // The text read, for the positions of its lines.
  std::string text;
  LineIndex lines;
  // Why the file could not be read (then the table is what was read before).
  std::string problem;
  SynonymTable table;
  SynonymFile file;
  // Its own findings: rejected-definition, duplicate-target, ignored-definition,
  // chained-synonym.
  Report report;
  SynonymIndex index;
  std::unique_ptr<InputChecker> checker;
  // What the checker was made with.
  CheckSettings settings;
  // Counts up with every reading, so that a check can tell whether it is of this one.
  uint64_t generation = 0;
  // Set when the file may have changed: it is read again at the next refresh.
  bool stale = false;
  // kalvo-check's message of each (check, entry, value) met so far: a document can hold
  // thousands of findings with few different messages.
  std::map<std::tuple<int, int32_t, int64_t>, std::string> messages;
  // The reading before this one, where the two differ only in the synonyms of `changed`
  // (see session/synonym_change.h): what was checked with it is looked at again only
  // where those entries found their target. Null otherwise, and in the reading kept here.
  std::unique_ptr<SynonymState> previous;
  TableFacts::EntrySet changed{};
};

// The check of one record of a document.
struct RecordCheck {
  // Whether the record begins a statement whatever stands before it, so that a check can
  // begin here (see diagnostics/document_findings.h).
  bool starts_statement = false;
  // kalvo-check's findings on it in its order; `line` is left as the check counted it.
  std::vector<Finding> findings;
  // Their diagnostics as JSON text, made when first published, with each editor line
  // written relative to the record's first line (see diagnostics/to_json.cc), so that lines put in
  // or taken out above cost nothing. Null before: most records are never published (those
  // without findings, and those past the publish bound), and a line's state stays small.
  std::unique_ptr<std::string> diagnostics;
};

// An open .kvx document as last checked.
struct DocumentFindings {
  // The synonym file it was checked with, and the settings (a key of
  // Workspace::synonym_files).
  std::string synonyms;
  uint64_t generation = 0;
  std::vector<RecordCheck> records;
  // The substitutions each entry made in it.
  std::array<int64_t, kMaxSynonyms> uses{};
  // How many records have findings, for publishing without looking at the others.
  int64_t records_with_findings = 0;
};

// A .kvx file of the workspace folder that is not open, for unused-synonym and references:
// where each entry finds its target in it, without its text.
struct WorkspaceFile {
  // The synonym file it uses, once `resolved`.
  std::string synonyms;
  // Its path with every link resolved, once `resolved`.
  std::string real_path;
  bool resolved = false;
  // The reading of the synonym file it was checked with; 0 for none.
  uint64_t generation = 0;
  // Of each record (record r at r - 1): the entries that find their target in it. Those
  // from unsure_from[r - 1] on may have changed since (kMaxSynonyms: none), by an edit of
  // a synonym in front of them that finds its target there.
  std::vector<TableFacts::EntrySet> found;
  std::vector<uint8_t> unsure_from;
  bool any_unsure = false;
};

// Records [old_first, old_end) of a text replaced by records [new_first, new_end) of the
// text after an edit.
struct RecordWindow {
  int64_t old_first = 0;
  int64_t old_end = 0;
  int64_t new_first = 0;
  int64_t new_end = 0;
};

// The records that the last didChange of a document replaced, for what is kept of it
// record by record beside its findings (the language features' facts).
struct DocumentEdits {
  // The version it changed.
  int64_t version = 0;
  // Set where no windows tell it: the text was checked whole, or changed in more than one
  // pass.
  bool whole = true;
  // In the order of the text.
  std::vector<RecordWindow> windows;
};

// What the language features last read of a document (feature_context.cc).
struct FeatureFacts;

struct Workspace {
  Settings settings;
  // Problems already shown, so that each is shown once: the last kMaxShown of them, oldest
  // first in `shown_order`, so that a client sending ever new bad settings costs no more.
  static constexpr size_t kMaxShown = 256;
  std::set<std::string> shown;
  std::deque<std::string> shown_order;
  std::map<std::string, std::unique_ptr<SynonymState>> synonym_files;
  // Which synonym file the documents of each folder use.
  SynonymFileLookup synonym_lookup;
  // The .kalvo-checkrc of each folder's documents.
  RcFiles rc_files;
  // The faults last found on each .kalvo-checkrc in use (a JSON array), by URI, for a
  // pull; and what the client was last pushed on each.
  std::map<std::string, std::string> rc_diagnostics;
  std::map<std::string, std::string> pushed_rc_diagnostics;
  // The baselines read, by absolute path: what each records (none where it could not be
  // read or is wrong). Read again after any watched-file event or new settings.
  std::map<std::string, std::vector<BaselineEntry>> baselines;
  // The same with every link resolved (as they were when read), for the watcher's events,
  // which may name a baseline by the file a link leads to; cleared with them.
  std::set<std::string> baseline_real_paths;
  // By document URI.
  std::map<std::string, DocumentFindings, std::less<>> checks;
  // By path; filled only while unused-synonym is on.
  std::map<std::string, WorkspaceFile> workspace_files;
  bool workspace_scanned = false;
  // The diagnostics (a JSON array) last found on each synonym file, for a pull, to tell
  // what changed and to clear them once the file is no longer used.
  std::map<std::string, std::string> synonym_diagnostics;
  // What the client was last pushed on each synonym file (findings only): for a client that
  // pulls an open file, nothing.
  std::map<std::string, std::string> pushed_synonym_diagnostics;
  // Set where a client that pulls should pull again (findings changed by another file).
  bool pull_again = false;
  uint64_t next_generation = 1;
  // Whether the client takes workspace/configuration and dynamic file watching.
  bool configuration_requests = false;
  bool watching = false;
  // The globs last registered for watching, empty before the first registration.
  std::vector<std::string> watched_globs;
  // One block buffer for every check.
  std::unique_ptr<RecordFile> scratch = std::make_unique<RecordFile>();
  // By document URI, for the language features: kept while the text and its synonym file
  // stay as they were.
  std::map<std::string, std::shared_ptr<FeatureFacts>, std::less<>> feature_facts;
  // By document URI.
  std::map<std::string, DocumentEdits, std::less<>> edits;
};

}  // namespace kalvo::lsp
