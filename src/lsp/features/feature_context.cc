/*
 * Turns a request's document and position into what the features work on: records and columns,
 * editor ranges, the synonym state and the facts read from the text. synonyms_of finds the state
 * through the workspace's checks, and kvx_document builds on it, keeping facts per document URI in
 * the workspace so that an unchanged text is not read twice. In the other direction,
 * each_document_using goes from a synonym file to the texts read with it, open documents first and
 * then files of the workspace folder. Results point into workspace state or share its facts, so
 * the session's workspace must outlive them.
 */
#include "lsp/features/feature_context.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "lsp/diagnostics/publish.h"
#include "lsp/rpc/message_reader.h"
#include "lsp/session/protocol.h"
#include "lsp/session/session.h"
#include "lsp/session/synonym_files.h"
#include "lsp/session/uri.h"

namespace kalvo::lsp {

// The cache entry for one document URI: the facts, and beside them the values that kvx_document
// compares to tell whether they still fit.
struct FeatureFacts {
  // The text they were read from: its version, size and hash, and the reading of the
  // synonym file.
  int64_t version = 0;
  // Compared with the generation of the synonym state. A different one means that the facts came
  // from another reading of the synonym file, even if the document has not changed.
  uint64_t generation = 0;
  // Size and hash back up the version: a document closed and opened again between two requests can
  // come back with the same version number and another text.
  size_t size = 0;
  size_t hash = 0;
  DocumentFacts facts;
};

namespace {

namespace fs = std::filesystem;

// Works on the spelling alone and resolves no links: "a/./b/../c.kvx" becomes "a/c.kvx". Links are
// followed by real_path_of where they matter.
std::string normal_path(const fs::path& path) { return path.lexically_normal().generic_string(); }

const Document* open_at(const Session& session, const std::string& path) {
  return session.documents.find_path(path);
}

}  // namespace

TextLines text_of(const Document& document) {
  return TextLines{document.uri, document.text, document.lines};
}

TextLines text_of(const SynonymState& synonyms) {
  return TextLines{synonyms.uri, synonyms.text, synonyms.lines};
}

// The place behind a last LF is handled apart because it lies in no indexed record: in "A\nB\n"
// offset 4 gives record 3, column 1. The test for an index without records must come first, since
// back() needs a text that is not empty; such a text gives record 1, column 1.
RecordPlace record_place(const TextLines& text, Position position, PositionEncoding encoding) {
  const size_t offset = offset_of(text.text, text.lines, position, encoding);
  RecordPlace place;
  if (text.lines.record_starts.empty()) return place;
  if (offset == text.text.size() && text.text.back() == '\n') {
    place.record = static_cast<int64_t>(text.lines.record_starts.size()) + 1;
    return place;
  }
  place.record = record_of_offset(text.lines, offset);
  // Columns are bytes from 1: with a record starting at offset 10, offset 14 is column 5.
  place.column = static_cast<int64_t>(
                     offset - text.lines.record_starts[static_cast<size_t>(place.record - 1)]) +
                 1;
  return place;
}

RecordPlace request_place(const Session& session, const Document& document, const Json& params) {
  const Position at = position_from_json(object_member(params, "position", "position"), "position");
  return record_place(text_of(document), at, session.encoding);
}

// Editor ranges exclude their end, so the end is taken at column last + 1: columns 11 to 14 run
// from the place of column 11 to that of column 15.
TextRange columns_range(const TextLines& text, int64_t record, int64_t first, int64_t last,
                        PositionEncoding encoding) {
  return {
      position_of(text.text, text.lines, offset_of_record(text.lines, record, first), encoding),
      position_of(text.text, text.lines, offset_of_record(text.lines, record, last + 1), encoding)};
}

TextRange record_range(const TextLines& text, int64_t record, PositionEncoding encoding) {
  const size_t begin = offset_of_record(text.lines, record, 1);
  const std::string_view rest = std::string_view(text.text).substr(begin);
  // A last record without a line end makes the search return npos, which min cuts down to the
  // length of the rest.
  const size_t end = begin + std::min(rest.find_first_of("\r\n"), rest.size());
  return {position_of(text.text, text.lines, begin, encoding),
          position_of(text.text, text.lines, end, encoding)};
}

Json location(const TextLines& text, const TextRange& range) {
  return Json{{"uri", text.uri}, {"range", to_json(range)}};
}

std::string shown_name(const Session& session, const SynonymState& synonyms) {
  return synonym_file_name(synonyms.path, session.workspace_folder);
}

// Goes from the document's URI to its check, and from the synonym key held there to the state.
// Null if either step finds nothing. The workspace keeps ownership, so the pointer must not be
// kept beyond the state's entry there.
const SynonymState* synonyms_of(const Session& session, const Document& document) {
  if (!is_checked(session, document)) return nullptr;
  const Workspace& workspace = *session.workspace;
  const auto check = workspace.checks.find(document.uri);
  if (check == workspace.checks.end()) return nullptr;
  const auto state = workspace.synonym_files.find(check->second.synonyms);
  return state == workspace.synonym_files.end() ? nullptr : state->second.get();
}

// Takes the cheapest way to current facts: use the kept ones as they are, splice the last edit
// into them, or read the whole text. The checks below must keep that order, since the last test
// also accepts what a splice has just brought up to date.
std::unique_ptr<KvxDocument> kvx_document(Session& session, const Document& document) {
  const SynonymState* synonyms = synonyms_of(session, document);
  if (synonyms == nullptr) return nullptr;
  auto kvx = std::make_unique<KvxDocument>();
  kvx->text = text_of(document);
  kvx->synonyms = synonyms;

  auto& cache = session.workspace->feature_facts;
  // Documents closed since are forgotten.
  for (auto it = cache.begin(); it != cache.end();) {
    // erase gives the next iterator, so the loop advances in one branch or the other; stepping
    // from an erased iterator would be undefined.
    it = session.documents.find(it->first) == nullptr ? cache.erase(it) : std::next(it);
  }
  const size_t hash = std::hash<std::string_view>{}(document.text);
  // A new URI gets a null entry here, which falls through to the full reading. As a reference,
  // `kept` updates the cache directly.
  std::shared_ptr<FeatureFacts>& kept = cache[document.uri];
  // Of the text before the last didChange, and held nowhere else: the records it replaced
  // read again, the rest moved.
  const auto edits = session.workspace->edits.find(document.uri);
  // Splicing changes the facts in place, so a KvxDocument that still shares them (it raises
  // use_count) rules it out. The versions must also join up: facts of version 4 and an edit
  // recorded from 4 can be brought to 5, while facts of version 3 have missed a change and are
  // read anew.
  if (kept != nullptr && kept.use_count() == 1 && kept->generation == synonyms->generation &&
      edits != session.workspace->edits.end() && !edits->second.whole &&
      kept->version == edits->second.version && kept->version != document.version) {
    if (splice_document_facts(kept->facts, document.text, document.lines, edits->second.windows,
                              synonyms->table)) {
      kept->version = document.version;
      kept->size = document.text.size();
      kept->hash = hash;
    } else {
      // After a failed splice the facts are dropped, and the next test then reads the text whole.
      kept = nullptr;
    }
  }
  if (kept == nullptr || kept->version != document.version ||
      kept->generation != synonyms->generation || kept->size != document.text.size() ||
      kept->hash != hash) {
    auto read = std::make_shared<FeatureFacts>();
    read->version = document.version;
    read->generation = synonyms->generation;
    read->size = document.text.size();
    read->hash = hash;
    // The result is filled before it replaces `kept`, so a failed reading never enters the cache.
    // The erase destroys the entry that `kept` refers to, so the function must return without
    // touching it again.
    if (read_document_facts(document.text, synonyms->table, read->facts) != 0) {
      cache.erase(document.uri);
      return nullptr;
    }
    kept = std::move(read);
  }
  // Shares the kept facts, which a later change of the text replaces but never alters.
  kvx->facts = std::shared_ptr<const DocumentFacts>(kept, &kept->facts);
  return kvx;
}

// Hands over the editor's text along with the path, so the state can reflect changes not yet
// saved. The caller owns the result; it is not entered in the workspace.
std::unique_ptr<SynonymState> synonym_file_in(Session& session, const Document& document) {
  if (is_checked(session, document) || document.path.empty()) return nullptr;
  Workspace& workspace = *session.workspace;
  return read_synonym_state(normal_path(document.path), &document.text, document.uri,
                            workspace.settings, *workspace.scratch);
}

std::vector<TextLines> documents_using(Session& session, const std::string& synonym_path) {
  std::vector<TextLines> found;
  // Entry -1 asks for no particular entry, so no file is skipped for its records and the visitor
  // can ignore them.
  each_document_using(
      session, synonym_path, -1,
      [&](const TextLines& text, const std::vector<int64_t>*) { found.push_back(text); });
  return found;
}

// Visits the open documents, then the folder's files, either through the scanned index or by
// listing and resolving paths. `text` and `records` are valid during the visit alone: the text is
// a temporary and the record list is reused for the next file.
void each_document_using(
    Session& session, const std::string& synonym_path, int32_t entry,
    const std::function<void(const TextLines& text, const std::vector<int64_t>* records)>& visit) {
  Workspace& workspace = *session.workspace;
  for (const auto& [uri, check] : workspace.checks) {
    const Document* document = session.documents.find(uri);
    const auto state = workspace.synonym_files.find(check.synonyms);
    if (document != nullptr && state != workspace.synonym_files.end() &&
        state->second->path == synonym_path) {
      visit(text_of(*document), nullptr);
    }
  }
  // A file of the workspace folder that is a link to an open document that uses the same
  // synonym file counts through that document; to one that does not, with its text.
  const auto open = [&](const std::string& path) {
    // True means that the path needs no visit of its own. For a path that is itself open, the loop
    // above has already decided, whichever synonym file it uses.
    if (open_at(session, path) != nullptr) return true;
    const Document* linked = open_at(session, real_path_of(path));
    return linked != nullptr && synonyms_of(session, *linked) != nullptr &&
           synonyms_of(session, *linked)->path == synonym_path;
  };
  const auto read = [&](const std::string& path, const std::vector<int64_t>* records) {
    TextLines text;
    std::string problem;
    // An open document behind a link supplies its editor text, but the URI stays that of the
    // link's path. A file that cannot be read gets no visit.
    if (const Document* linked = open_at(session, real_path_of(path))) {
      text.text = linked->text;
    } else if (!read_whole_file(path, kMaxMessageBytes, text.text, problem)) {
      return;
    }
    text.uri = uri_of_path(path);
    text.lines = index_lines(text.text);
    visit(text, records);
  };
  // An open document counts as an existing synonym file even if nothing is on disk yet.
  const auto exists = [&](const std::string& path) {
    return open_at(session, normal_path(path)) != nullptr || synonym_file_present(path);
  };
  const auto uses_it = [&](const std::string& path) {
    return synonym_file_for(path, session.workspace_folder, workspace.settings.synonyms, exists) ==
           synonym_path;
  };
  if (workspace.workspace_scanned) {
    // The index that unused-synonym keeps: the files it names, in path order.
    std::vector<int64_t> records;
    for (const auto& [path, file] : workspace.workspace_files) {
      if (open(path)) continue;
      // Without a resolved synonym file in the index, the choice is worked out from the path, and
      // no record list can be given.
      if (!file.resolved) {
        if (uses_it(path)) read(path, nullptr);
        continue;
      }
      const auto state = workspace.synonym_files.find(file.synonyms);
      if (state == workspace.synonym_files.end() || state->second->path != synonym_path) continue;
      // Entry numbers belong to one generation of the table; bits recorded under another could
      // name other entries, so the whole text is visited instead.
      if (file.generation != state->second->generation || entry < 0) {
        read(path, nullptr);
        continue;
      }
      records.clear();
      for (size_t r = 0; r < file.found.size(); ++r) {
        const TableFacts::EntrySet& found = file.found[r];
        // Entries from unsure_from[r] on count as possible finds whatever their bit says. Below
        // that the bit decides: entry 70 is bit 6 of word 1. Index r starts at 0 and records at 1,
        // hence the + 1.
        if (file.unsure_from[r] <= entry ||
            (found[static_cast<size_t>(entry / 64)] >> (entry % 64) & 1) != 0) {
          records.push_back(static_cast<int64_t>(r) + 1);
        }
      }
      if (!records.empty()) read(path, &records);
    }
    return;
  }
  std::vector<std::string> paths = workspace_sources(session.workspace_folder);
  // In a fixed order, whatever the file system's.
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    if (!open(path) && uses_it(path)) read(path, nullptr);
  }
}

}  // namespace kalvo::lsp
