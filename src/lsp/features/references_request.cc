// textDocument/references: from a definition line of the synonym file (or an occurrence
// that it replaces) to every occurrence it replaces in the documents that use the file.
#include <memory>

#include "lsp/features/feature_context.h"
#include "lsp/features/feature_requests.h"
#include "lsp/features/references.h"
#include "lsp/session/protocol.h"
#include "lsp/session/session.h"

namespace kalvo::lsp {

// Finds one entry from the cursor, by its definition line in a synonym file or by the occurrence
// under it in a .kvx document. It then searches the documents that use the file for that entry,
// with the same table.
Json references_request(Session& session, const Json& params) {
  Document& document = open_document(session, params);
  const RecordPlace place = request_place(session, document, params);
  bool declaration = false;
  if (const Json* context = optional_member(params, "context")) {
    // A missing or non-boolean includeDeclaration counts as false.
    if (const Json* include = optional_member(*context, "includeDeclaration")) {
      declaration = include->is_boolean() && include->get<bool>();
    }
  }
  const std::unique_ptr<SynonymState> loaded = synonym_file_in(session, document);
  const std::unique_ptr<KvxDocument> kvx =
      loaded == nullptr ? kvx_document(session, document) : nullptr;
  const SynonymState* synonyms = nullptr;
  int32_t entry = -1;
  if (loaded != nullptr) {
    // Only borrowed: loaded has to live until the last use of synonyms and of the finder built on
    // its table.
    synonyms = loaded.get();
    entry = entry_defined_on(loaded->file, place.record);
  } else if (kvx != nullptr) {
    synonyms = kvx->synonyms;
    // Compared before the cast to int32_t, so a column too large for that type is never narrowed.
    // No occurrence lies past kLineWidth.
    const Substitution* s = place.column > kLineWidth
                                ? nullptr
                                : substitution_at(kvx->facts->substitutions, place.record,
                                                  static_cast<int32_t>(place.column));
    if (s != nullptr) entry = s->entry;
  }
  // Null means that no entry was found or that there is no path to look up users by. An entry that
  // replaces nothing gives an empty array instead.
  if (synonyms == nullptr || entry < 0 || synonyms->path.empty()) return nullptr;

  Json found = Json::array();
  if (declaration) {
    const TextLines file = text_of(*synonyms);
    // The reverse of entry_defined_on: line_of_entry is indexed by entry and holds lines from 1.
    const int64_t line = synonyms->file.source.line_of_entry[static_cast<size_t>(entry)];
    found.push_back(location(file, record_range(file, line, session.encoding)));
  }
  // Indexing the table is done once here, and the finder is reused for each text searched below.
  SubstitutionFinder finder(synonyms->table);
  const auto file = std::make_unique<RecordFile>();
  std::vector<Occurrence> occurrences;
  DocumentSubstitutions substitutions;
  // Record by record, each found as kalvo edits it whatever stands around it.
  const auto find = [&](std::string_view text, int64_t first_record) {
    if (open_memory(*file, text, "") != 0) return;
    // The file is closed before the status is looked at, so a failed read leaves it closed too.
    // Such a text adds no occurrences, and the search goes on.
    const IoStatus status = find_document_substitutions(*file, finder, substitutions);
    (void)close_file(*file);
    if (status != 0) return;
    const size_t from = occurrences.size();
    append_occurrences(substitutions, entry, occurrences);
    // Each call counts its records from 1. For a text that is record 40 alone, record 1 becomes 1
    // + 40 - 1 = 40.
    for (size_t k = from; k < occurrences.size(); ++k) occurrences[k].record += first_record - 1;
  };
  each_document_using(
      session, synonyms->path, entry,
      [&](const TextLines& user, const std::vector<int64_t>* records) {
        occurrences.clear();
        // Without a list of records the whole document is searched, otherwise only the listed
        // ones.
        if (records == nullptr) {
          find(user.text, 1);
        } else {
          const std::vector<size_t>& starts = user.lines.record_starts;
          for (const int64_t record : *records) {
            const auto r = static_cast<size_t>(record - 1);
            if (r >= starts.size()) break;
            // The slice runs to the start of the next record, line end included; the last record
            // runs to the end of the text.
            const size_t end = r + 1 < starts.size() ? starts[r + 1] : user.text.size();
            find(std::string_view(user.text).substr(starts[r], end - starts[r]), record);
          }
        }
        for (const Occurrence& o : occurrences) {
          found.push_back(
              location(user, columns_range(user, o.record, o.first, o.last, session.encoding)));
        }
      });
  return found;
}

}  // namespace kalvo::lsp
