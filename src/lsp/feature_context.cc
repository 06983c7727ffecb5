/*
 * Works out which synonym file applies to a document and bundles texts, line indexes and parsed
 * tables for the feature requests. synonym_path_for picks the path, text_of_path fetches the text
 * with the editor's copy taking precedence over the disk, and read_synonyms_in_use parses it.
 * kvx_document chains these for one source, while documents_using runs the same path search the
 * other way round, from a synonym file to its sources. The results hold their own tables and
 * texts, and nothing is cached, so each call sees the session's current documents. The remaining
 * functions convert between byte offsets, records with columns, and editor ranges.
 */
#include "lsp/feature_context.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "lsp/protocol.h"
#include "lsp/session.h"
#include "lsp/text_records.h"
#include "lsp/uri.h"

namespace kalvo::lsp {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSynonymFileName = "kalvo.syn";

bool read_whole_file(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// The text of a file: the editor's when it is open there, else what is on disk.
bool text_of_path(Session& session, const std::string& path, TextLines& out) {
  // The URI is set before anything can fail, so after a false return `out` still names the file.
  out.uri = uri_of_path(path);
  if (const Document* open = session.documents.find(out.uri)) {
    out = text_of(*open);
    return true;
  }
  if (!read_whole_file(path, out.text)) return false;
  out.lines = index_lines(out.text);
  return true;
}

// kalvo.syn in the document's folder, else in the nearest one above inside the workspace
// folder.
std::string synonym_path_for(Session& session, const std::string& document_path) {
  // A document without a path has no folder to search from.
  if (document_path.empty()) return {};
  fs::path root = fs::path(session.workspace_folder).lexically_normal();
  // A trailing slash survives normalization: "/w/" has no filename and becomes "/w" here.
  // Otherwise `folder == root` would not match on the way up and the search would miss its
  // stopping point.
  if (!root.empty() && !root.has_filename()) root = root.parent_path();
  for (fs::path folder = fs::path(document_path).parent_path().lexically_normal();;
       folder = folder.parent_path()) {
    std::error_code error;
    const fs::path candidate = folder / kSynonymFileName;
    // An open synonym file counts even when it has not been saved to disk yet.
    if (session.documents.find(uri_of_path(candidate.string())) != nullptr ||
        fs::is_regular_file(candidate, error)) {
      return candidate.string();
    }
    // With root "/w" and the document "/w/a/x.kvx", "/w/a" and "/w" are tried and then the search
    // ends. Without a workspace folder only the document's own folder is tried; the last test
    // stops at the file system root, whose parent is itself.
    if (root.empty() || folder == root || folder == folder.parent_path()) return {};
    const fs::path relative = folder.lexically_relative(root);
    // A document outside the workspace gets no search of the folders above its own.
    if (relative.empty() || *relative.begin() == "..") return {};
  }
}

std::unique_ptr<SynonymsInUse> read_synonyms_in_use(TextLines file) {
  auto in_use = std::make_unique<SynonymsInUse>();
  in_use->file = std::move(file);
  in_use->synonyms.source.name = fs::path(path_of_uri(in_use->file.uri)).filename().string();
  // An empty URI is the sign for "no synonym file"; the source still has to point at the empty
  // table, since nothing is parsed to fill it in.
  if (in_use->file.uri.empty()) {
    in_use->synonyms.source.table = in_use->table.get();
    return in_use;
  }
  const auto records = std::make_unique<RecordFile>();
  // The findings are dropped with this local report; callers want only the table and the entries.
  Report report;
  if (open_text(*records, in_use->file.text) == 0) {
    (void)check_synonym_file(*records, *in_use->table, in_use->synonyms, CheckSet{}, report);
  }
  (void)close_file(*records);
  return in_use;
}

}  // namespace

RecordPlace record_place(const TextLines& text, Position position, PositionEncoding encoding) {
  // Records and columns count from 1, offsets from 0: an offset equal to the record's start gives
  // column 1.
  const size_t offset = offset_of(text.text, text.lines, position, encoding);
  RecordPlace place;
  if (text.lines.record_starts.empty()) return place;
  place.record = record_of_offset(text.lines, offset);
  // The empty line behind a last LF is no record.
  if (offset == text.text.size() && text.text.back() == '\n') {
    place.record = static_cast<int64_t>(text.lines.record_starts.size()) + 1;
    place.column = 1;
    return place;
  }
  place.column = static_cast<int64_t>(
                     offset - text.lines.record_starts[static_cast<size_t>(place.record - 1)]) +
                 1;
  return place;
}

TextRange columns_range(const TextLines& text, int64_t record, int64_t first, int64_t last,
                        PositionEncoding encoding) {
  // Editor ranges exclude their end, hence `last + 1`: columns 3 to 5 run from the offset of
  // column 3 to that of column 6.
  return {
      position_of(text.text, text.lines, offset_of_record(text.lines, record, first), encoding),
      position_of(text.text, text.lines, offset_of_record(text.lines, record, last + 1), encoding)};
}

TextRange record_range(const TextLines& text, int64_t record, PositionEncoding encoding) {
  const size_t begin = offset_of_record(text.lines, record, 1);
  const std::string_view rest = std::string_view(text.text).substr(begin);
  // A last record without a line end gives npos, which min cuts back to the rest of the text.
  const size_t end = begin + std::min(rest.find_first_of("\r\n"), rest.size());
  return {position_of(text.text, text.lines, begin, encoding),
          position_of(text.text, text.lines, end, encoding)};
}

Json location(const TextLines& text, const TextRange& range) {
  return Json{{"uri", text.uri}, {"range", to_json(range)}};
}

TextLines text_of(const Document& document) {
  return TextLines{document.uri, document.text, document.lines};
}

bool is_synonym_file(Session&, const Document& document) {
  return fs::path(document.path).filename() == kSynonymFileName;
}

std::unique_ptr<SynonymsInUse> synonyms_of(Session& session, const Document& document) {
  TextLines file;
  const std::string path = synonym_path_for(session, document.path);
  // A file that could not be read may have left its URI in `file`; resetting it makes this the
  // same case as having no synonym file.
  if (!path.empty() && !text_of_path(session, path, file)) file = TextLines{};
  return read_synonyms_in_use(std::move(file));
}

std::unique_ptr<SynonymsInUse> synonyms_in(Session&, const Document& document) {
  return read_synonyms_in_use(text_of(document));
}

std::unique_ptr<KvxDocument> kvx_document(Session& session, const Document& document) {
  if (is_synonym_file(session, document)) return nullptr;
  auto kvx = std::make_unique<KvxDocument>();
  kvx->text = text_of(document);
  kvx->synonyms = synonyms_of(session, document);
  // The facts depend on the synonym table, so the synonyms have to be read first.
  if (read_document_facts(document.text, *kvx->synonyms->table, kvx->facts) != 0) return nullptr;
  return kvx;
}

std::vector<TextLines> documents_using(Session& session, std::string_view synonym_uri) {
  std::vector<TextLines> found;
  for (const auto& [uri, document] : session.documents.all()) {
    if (is_synonym_file(session, document)) continue;
    // The search is repeated for each document, so one with a nearer kalvo.syn of its own is left
    // out.
    if (uri_of_path(synonym_path_for(session, document.path)) == synonym_uri) {
      found.push_back(text_of(document));
    }
  }
  if (session.workspace_folder.empty()) return found;
  std::error_code error;
  fs::recursive_directory_iterator it(session.workspace_folder,
                                      fs::directory_options::skip_permission_denied, error);
  std::vector<std::string> paths;
  // An error while walking ends the loop, and the paths gathered up to then are still used.
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->path().extension() != ".kvx" || !it->is_regular_file(error)) continue;
    paths.push_back(it->path().string());
  }
  // In a fixed order, whatever the file system's.
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    // Open documents were handled above from the editor's text; taking the disk copy too would
    // list them twice.
    if (session.documents.find(uri_of_path(path)) != nullptr) continue;
    if (uri_of_path(synonym_path_for(session, path)) != synonym_uri) continue;
    TextLines text;
    if (text_of_path(session, path, text)) found.push_back(std::move(text));
  }
  return found;
}

}  // namespace kalvo::lsp
