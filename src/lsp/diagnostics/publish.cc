#include "lsp/diagnostics/publish.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "check/sarif_location.h"
#include "lsp/diagnostics/baseline_filter.h"
#include "lsp/diagnostics/document_findings.h"
#include "lsp/diagnostics/to_json.h"
#include "lsp/rpc/message_reader.h"
#include "lsp/session/protocol.h"
#include "lsp/session/session.h"
#include "lsp/session/synonym_change.h"
#include "lsp/session/synonym_files.h"
#include "lsp/session/uri.h"
#include "lsp/session/workspace.h"

namespace kalvo::lsp {
namespace {

namespace fs = std::filesystem;

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

Workspace& workspace_of(Session& session) { return *session.workspace; }

// The open document of a path, if any.
const Document* open_document_at(Session& session, const std::string& path) {
  return path.empty() ? nullptr : session.documents.find_path(path);
}

// The same, also where a link leads to it: for reading a file, not for each look at
// whether one is there.
const Document* open_document_linked(Session& session, const std::string& path) {
  const Document* named = open_document_at(session, path);
  return named != nullptr || path.empty() ? named : session.documents.find_path(real_path_of(path));
}

bool file_exists(Session& session, const std::string& path) {
  if (open_document_at(session, path) != nullptr) return true;
  return synonym_file_present(path);
}

// The editor's unsaved text of a path open there, else null.
const std::string* unsaved_text(Session& session, const std::string& path) {
  const Document* open = open_document_at(session, path);
  return open != nullptr ? &open->text : nullptr;
}

// What holds for a document: its synonym file, and the settings over its .kalvo-checkrc
// (one that is wrong or cannot be read is not used; its fault is published on it).
struct DocumentConfig {
  std::string key;
  std::string synonyms;
  Settings settings;
  // The baseline's absolute path; empty for none.
  std::string baseline;
};

DocumentConfig config_for(Session& session, const std::string& document_path) {
  Workspace& workspace = workspace_of(session);
  DocumentConfig config;
  config.settings = workspace.settings;
  const RcState* rc = workspace.rc_files.find(
      document_path, [&](const std::string& path) { return unsaved_text(session, path); });
  if (rc != nullptr && !rc->fault && rc->problem.empty()) {
    config.settings = settings_over_rc(workspace.settings, rc->options);
  }
  config.synonyms = workspace.synonym_lookup.find(
      document_path, session.workspace_folder, config.settings.synonyms,
      [&](const std::string& path) { return file_exists(session, path); });
  if (!config.settings.baseline.empty()) {
    // Relative to the workspace folder; the .kalvo-checkrc's names are absolute already.
    const std::string& name = config.settings.baseline;
    const size_t slash = name.rfind('/');
    config.baseline =
        absolute_folder(slash == std::string::npos ? "." : name.substr(0, slash + 1),
                        session.workspace_folder.empty() ? "/" : session.workspace_folder);
    if (config.baseline.empty() || config.baseline.back() != '/') config.baseline += '/';
    config.baseline += name.substr(slash == std::string::npos ? 0 : slash + 1);
  }
  config.key = config.synonyms;
  const CheckSettings& check = config.settings.check;
  if (check.checks.on != workspace.settings.check.checks.on ||
      check.line_length != workspace.settings.check.line_length) {
    config.key += '\n';
    for (const bool on : check.checks.on) config.key += on ? '1' : '0';
    config.key += ':' + std::to_string(check.line_length);
  }
  return config;
}

void show_once(Session& session, const std::string& text, MessageType type = MessageType::warning) {
  Workspace& workspace = workspace_of(session);
  if (!workspace.shown.insert(text).second) return;
  workspace.shown_order.push_back(text);
  if (workspace.shown_order.size() > Workspace::kMaxShown) {
    workspace.shown.erase(workspace.shown_order.front());
    workspace.shown_order.pop_front();
  }
  session.tell(type, text);
}

// The state of a synonym file under `settings`, read now if it is not read yet or has
// changed.
SynonymState& synonyms_at(Session& session, const std::string& key, const std::string& path,
                          const Settings& settings) {
  Workspace& workspace = workspace_of(session);
  std::unique_ptr<SynonymState>& slot = workspace.synonym_files[key];
  if (slot == nullptr || slot->stale) {
    const Document* open = open_document_linked(session, path);
    std::string uri = open != nullptr ? open->uri
                      : path.empty()  ? std::string()
                                      : uri_of_path(path);
    std::unique_ptr<SynonymState> read =
        read_synonym_state(path, open != nullptr ? &open->text : nullptr, std::move(uri), settings,
                           *workspace.scratch, synonym_file_name(path, session.workspace_folder));
    read->key = key;
    // Read to the same effect: the documents keep their checks.
    if (slot != nullptr && slot->text == read->text && slot->uri == read->uri &&
        slot->problem == read->problem) {
      slot->stale = false;
      return *slot;
    }
    if (slot != nullptr) {
      if (const std::optional<TableFacts::EntrySet> changed = changed_synonyms(*slot, *read)) {
        slot->previous.reset();
        read->changed = *changed;
        read->previous = std::move(slot);
      }
    }
    slot = std::move(read);
    slot->generation = workspace.next_generation++;
    if (!slot->problem.empty()) {
      // A kalvo.syn that is there but cannot be read is what kalvo takes for none: a build
      // would go on without its synonyms, unasked.
      if (settings.synonyms.empty() && slot->problem.rfind("cannot open:", 0) == 0) {
        show_once(session, path + ": " + slot->problem + "; kalvo will run with no synonyms",
                  MessageType::error);
      } else {
        show_once(session, path + ": " + slot->problem + "; no synonyms are used");
      }
    }
  }
  return *slot;
}

// A client that declares pull diagnostics pulls them for every document it opened with
// the server, and keeps what it pulls apart from what is pushed to it (VS Code and Neovim
// both do): a push as well would show each finding twice. Such a client is pushed only the
// findings on files it has not opened (a synonym file that is not open), and is asked to
// pull again where findings changed without an edit of its own.
bool client_pulls(const Session& session) {
  const Json* pull = session.client_capability({"textDocument", "diagnostic"});
  return pull != nullptr && pull->is_object();
}

void pull_again_later(Session& session) {
  if (client_pulls(session)) workspace_of(session).pull_again = true;
}

// workspace/diagnostic/refresh, once for everything changed while one message was handled.
void ask_to_pull_again(Session& session) {
  Workspace& workspace = workspace_of(session);
  if (!workspace.pull_again) return;
  workspace.pull_again = false;
  const Json* refresh = session.client_capability({"workspace", "diagnostics", "refreshSupport"});
  if (refresh != nullptr && *refresh == true) {
    session.request("workspace/diagnostic/refresh", nullptr, nullptr);
  }
}

// What the baseline at `path` records, read once.
const std::vector<BaselineEntry>& baseline_at(Session& session, const std::string& path) {
  Workspace& workspace = workspace_of(session);
  const auto found = workspace.baselines.find(path);
  if (found != workspace.baselines.end()) return found->second;
  std::vector<BaselineEntry>& entries = workspace.baselines[path];
  workspace.baseline_real_paths.insert(real_path_of(path));
  std::string text;
  std::string problem;
  if (!read_whole_file(path, kMaxMessageBytes, text, problem)) {
    show_once(session, path + ": " + problem + "; no baseline is used");
    return entries;
  }
  ParsedBaseline parsed = parse_baseline(text);
  if (!parsed.error.empty()) {
    show_once(session, path + ":" + std::to_string(parsed.line) + ": " + parsed.error +
                           "; no baseline is used");
    return entries;
  }
  entries = std::move(parsed.entries);
  return entries;
}

// The findings of a document that its baseline records, which are not shown.
LeftOut left_out_of(Session& session, const Document& document, const DocumentFindings& check) {
  if (check.records_with_findings == 0 || document.path.empty()) return {};
  const DocumentConfig config = config_for(session, document.path);
  if (config.baseline.empty()) return {};
  const std::vector<BaselineEntry>& entries = baseline_at(session, config.baseline);
  if (entries.empty()) return {};
  const size_t slash = config.baseline.rfind('/');
  // The document named as kalvo-check names it in the baseline: relative to its folder.
  const std::string uri =
      artifact_uri_through_links(document.path, "/", config.baseline.substr(0, slash)).uri;
  Workspace& workspace = workspace_of(session);
  return baseline_left_out(document, check, *workspace.synonym_files[check.synonyms], entries, uri,
                           *workspace.scratch);
}

// `edited`: the client changed or opened the document itself, so a client that pulls
// pulls it without being asked.
void publish_document(Session& session, const Document& document, bool edited) {
  Workspace& workspace = workspace_of(session);
  const auto found = workspace.checks.find(document.uri);
  if (found == workspace.checks.end()) return;
  if (client_pulls(session)) {
    if (!edited) workspace.pull_again = true;
    return;
  }
  DocumentFindings& check = found->second;
  std::string diagnostics;
  const LeftOut left_out = left_out_of(session, document, check);
  append_document_diagnostics(diagnostics, document, check,
                              *workspace.synonym_files[check.synonyms], session.encoding,
                              &left_out);
  session.send_body(publish_body(document.uri, document.version, diagnostics));
}

// The text of a file of the workspace folder: the editor's where it is a link to an open
// document, as kalvo run on it would read that file.
bool workspace_text(Session& session, const std::string& path, const WorkspaceFile& file,
                    std::string& text) {
  if (const Document* open = session.documents.find_path(file.real_path)) {
    text = open->text;
    return true;
  }
  std::string problem;
  return read_whole_file(path, kMaxMessageBytes, text, problem);
}

// What a file of the workspace folder that is not open finds, as of the synonym file's
// reading now.
const WorkspaceFile* workspace_file(Session& session, const std::string& path) {
  Workspace& workspace = workspace_of(session);
  WorkspaceFile& file = workspace.workspace_files[path];
  // Which synonym file it uses changes only with the files there are and the settings,
  // which clear what is known.
  if (!file.resolved) {
    file.synonyms = config_for(session, path).key;
    file.real_path = real_path_of(path);
    file.resolved = true;
  }
  const auto state = workspace.synonym_files.find(file.synonyms);
  if (state == workspace.synonym_files.end()) return nullptr;
  SynonymState& now = *state->second;
  if (file.generation == now.generation) return &file;
  if (file.generation != 0 && now.previous != nullptr &&
      file.generation == now.previous->generation) {
    // Only the records where an edited entry finds its target may find others now, and
    // only entries behind the first edited one.
    const auto from = static_cast<uint8_t>(first_entry(now.changed) + 1);
    const TableFacts::EntrySet changed = now.changed;
    for (size_t r = 0; r < file.found.size(); ++r) {
      if (meet(file.found[r], changed) || meet(entries_from(file.unsure_from[r]), changed)) {
        file.unsure_from[r] = std::min(file.unsure_from[r], from);
        file.any_unsure = file.any_unsure || from < kMaxSynonyms;
      }
    }
    file.generation = now.generation;
    return &file;
  }
  file.generation = now.generation;
  file.found.clear();
  if (std::string text; workspace_text(session, path, file, text)) {
    find_entries(text, now, *workspace.scratch, file.found);
  }
  file.found.shrink_to_fit();
  file.unsure_from.assign(file.found.size(), static_cast<uint8_t>(kMaxSynonyms));
  file.any_unsure = false;
  return &file;
}

// Brings the records of `file` where entries may have changed up to date.
void settle(Session& session, const std::string& path, WorkspaceFile& file) {
  if (!file.any_unsure) return;
  Workspace& workspace = workspace_of(session);
  file.any_unsure = false;
  std::string text;
  if (!workspace_text(session, path, file, text)) {
    file.found.clear();
    file.unsure_from.clear();
    return;
  }
  SynonymState& now = *workspace.synonym_files[file.synonyms];
  const LineIndex lines = index_lines(text);
  std::vector<TableFacts::EntrySet> found;
  for (size_t r = 0; r < file.found.size(); ++r) {
    if (file.unsure_from[r] >= kMaxSynonyms) continue;
    file.unsure_from[r] = static_cast<uint8_t>(kMaxSynonyms);
    const size_t begin = r < lines.record_starts.size() ? lines.record_starts[r] : text.size();
    const size_t end =
        r + 1 < lines.record_starts.size() ? lines.record_starts[r + 1] : text.size();
    find_entries(std::string_view(text).substr(begin, end - begin), now, *workspace.scratch, found);
    file.found[r] = found.empty() ? TableFacts::EntrySet{} : found[0];
  }
}

void scan_workspace(Session& session) {
  Workspace& workspace = workspace_of(session);
  if (workspace.workspace_scanned || session.workspace_folder.empty()) return;
  workspace.workspace_scanned = true;
  for (const std::string& path : workspace_sources(session.workspace_folder)) {
    workspace.workspace_files[path];
  }
}

// The findings on a synonym file: its own, and unused-synonym over the open documents and
// the .kvx files of the workspace folder that use it.
void publish_synonyms(Session& session, SynonymState& state) {
  Workspace& workspace = workspace_of(session);
  if (state.path.empty()) return;
  Report report = state.report;
  if (state.settings.checks.has(Check::unused_synonym)) {
    std::array<int64_t, kMaxSynonyms> uses{};
    // The open documents by path, and by the file they are with the synonym file they
    // use: a link to one that uses this one counts through it.
    std::set<std::string> open_paths;
    std::set<std::string> open_files;
    for (const auto& [uri, check] : workspace.checks) {
      const Document* document = session.documents.find(uri);
      if (document != nullptr) {
        open_paths.insert(document->path);
        if (check.synonyms == state.key) open_files.insert(document->real_path);
      }
      if (check.synonyms != state.key) continue;
      for (size_t k = 0; k < uses.size(); ++k) uses[k] += check.uses[k];
    }
    scan_workspace(session);
    // Entries found in a record whose entries are sure, and those that may be found where
    // they are not.
    TableFacts::EntrySet used{};
    TableFacts::EntrySet maybe{};
    for (size_t k = 0; k < uses.size(); ++k) {
      if (uses[k] > 0) used[k / 64] |= uint64_t{1} << (k % 64);
    }
    std::vector<std::pair<const std::string*, WorkspaceFile*>> unsure;
    for (auto& [path, ignored] : workspace.workspace_files) {
      if (open_paths.count(path) != 0) continue;
      const WorkspaceFile* file = workspace_file(session, path);
      if (file != nullptr && open_files.count(file->real_path) != 0) continue;
      if (file == nullptr || file->synonyms != state.key) continue;
      for (size_t r = 0; r < file->found.size(); ++r) {
        const TableFacts::EntrySet& found = file->found[r];
        if (file->unsure_from[r] >= kMaxSynonyms) {
          for (size_t w = 0; w < used.size(); ++w) used[w] |= found[w];
          continue;
        }
        const TableFacts::EntrySet above = entries_from(file->unsure_from[r]);
        for (size_t w = 0; w < used.size(); ++w) {
          used[w] |= found[w] & ~above[w];
          maybe[w] |= above[w];
        }
      }
      if (file->any_unsure) unsure.emplace_back(&path, &workspace.workspace_files[path]);
    }
    // Looked at again only where that decides whether an entry is used.
    TableFacts::EntrySet open_question{};
    const TableFacts::EntrySet beyond = entries_from(state.table.count);
    for (size_t w = 0; w < used.size(); ++w) {
      open_question[w] = maybe[w] & ~used[w] & ~beyond[w];
    }
    if (open_question != TableFacts::EntrySet{}) {
      for (auto& [path, file] : unsure) {
        settle(session, *path, *file);
        for (const TableFacts::EntrySet& found : file->found) {
          for (size_t w = 0; w < used.size(); ++w) used[w] |= found[w];
        }
      }
    }
    for (int32_t k = 0; k < state.table.count; ++k) {
      if (holds(used, k))
        uses[static_cast<size_t>(k)] = std::max<int64_t>(uses[static_cast<size_t>(k)], 1);
    }
    report_unused_synonyms(state.file, uses, state.settings.checks, report);
    report.sort();
  }
  std::string diagnostics;
  append_synonym_diagnostics(diagnostics, state, report.findings, session.encoding);
  const Document* open = open_document_at(session, state.path);
  // Sent again only when it changed, or to go with a new version of the open file; none
  // at all while there never was a finding.
  const std::string body = publish_body(
      state.uri, open != nullptr ? std::optional<int64_t>(open->version) : std::nullopt,
      diagnostics);
  // What a pull of the file answers. Only findings are kept; a new version of the open file
  // alone is no change.
  const auto computed = workspace.synonym_diagnostics.find(state.uri);
  const bool changed = computed == workspace.synonym_diagnostics.end()
                           ? diagnostics != "[]"
                           : computed->second != diagnostics;
  if (diagnostics == "[]") {
    if (computed != workspace.synonym_diagnostics.end()) {
      workspace.synonym_diagnostics.erase(computed);
    }
  } else {
    workspace.synonym_diagnostics[state.uri] = diagnostics;
  }
  // What is pushed: none to a client that pulls the open file itself.
  const bool pulled = open != nullptr && client_pulls(session);
  if (pulled && changed) pull_again_later(session);
  const bool shown = !pulled && diagnostics != "[]";
  const auto last = workspace.pushed_synonym_diagnostics.find(state.uri);
  if (last == workspace.pushed_synonym_diagnostics.end() ? !shown : shown && last->second == body) {
    return;
  }
  // An empty list is sent once and then is nothing to clear.
  if (!shown) {
    workspace.pushed_synonym_diagnostics.erase(last);
    session.send_body(diagnostics == "[]" ? body : publish_body(state.uri, std::nullopt, "[]"));
    return;
  }
  workspace.pushed_synonym_diagnostics[state.uri] = body;
  session.send_body(body);
}

// Whether an edit of the synonyms of `entries` can change the findings of `check`: they
// find their target in it, or a finding is about one of them.
bool touches(const DocumentFindings& check, const TableFacts::EntrySet& entries) {
  for (int32_t k = 0; k < kMaxSynonyms; ++k) {
    if (holds(entries, k) && check.uses[static_cast<size_t>(k)] > 0) return true;
  }
  for (const RecordCheck& record : check.records) {
    for (const Finding& finding : record.findings) {
      if (finding.entry >= 0 && holds(entries, finding.entry)) return true;
    }
  }
  return false;
}

// A synonym file that a document's synonym lookup has read, whatever its name.
bool is_read_as_synonyms(Session& session, const Document& document) {
  if (document.path.empty()) return false;
  for (const auto& [key, state] : workspace_of(session).synonym_files) {
    if (state->path == document.path) return true;
  }
  return false;
}

bool is_synonym_document(Session& session, const Document& document) {
  return is_synonym_by_name(session, document) || is_read_as_synonyms(session, document);
}

bool looks_like_source(const Document& document);

// The fault of each .kalvo-checkrc read, as an error on its line; cleared once it is
// right or no longer read.
void publish_rc_faults(Session& session) {
  Workspace& workspace = workspace_of(session);
  std::map<std::string, std::string> now;
  for (const auto& [path, rc] : workspace.rc_files.read()) {
    if (!rc.problem.empty()) {
      show_once(session, path + ": " + rc.problem + "; it is not used");
      continue;
    }
    if (!rc.fault) continue;
    const Document* open = open_document_at(session, path);
    const LineIndex lines = index_lines(rc.text);
    const size_t begin = offset_of_record(lines, rc.fault->line, 1);
    size_t end = begin;
    while (end < rc.text.size() && rc.text[end] != '\n' && rc.text[end] != '\r') ++end;
    const TextRange range{position_of(rc.text, lines, begin, session.encoding),
                          position_of(rc.text, lines, end, session.encoding)};
    const Json diagnostic{{"range", to_json(range)},
                          {"severity", 1},
                          {"source", "kalvo-check"},
                          {"message", rc.fault->what + "; the file is not used"}};
    now[open != nullptr ? open->uri : uri_of_path(path)] = Json::array({diagnostic}).dump();
  }
  for (const auto& [uri, diagnostics] : now) {
    const Document* open = session.documents.find(uri);
    const auto before = workspace.rc_diagnostics.find(uri);
    const bool changed = before == workspace.rc_diagnostics.end() || before->second != diagnostics;
    // A client that pulls takes an open file's faults itself.
    if (open != nullptr && client_pulls(session)) {
      if (changed) pull_again_later(session);
      continue;
    }
    const std::string body = publish_body(
        uri, open != nullptr ? std::optional<int64_t>(open->version) : std::nullopt, diagnostics);
    std::string& pushed = workspace.pushed_rc_diagnostics[uri];
    if (pushed == body) continue;
    pushed = body;
    session.send_body(body);
  }
  for (auto it = workspace.pushed_rc_diagnostics.begin();
       it != workspace.pushed_rc_diagnostics.end();) {
    if (now.count(it->first) != 0 &&
        !(session.documents.find(it->first) != nullptr && client_pulls(session))) {
      ++it;
      continue;
    }
    session.send_body(publish_body(it->first, std::nullopt, "[]"));
    it = workspace.pushed_rc_diagnostics.erase(it);
  }
  for (const auto& [uri, diagnostics] : workspace.rc_diagnostics) {
    if (now.count(uri) == 0 && session.documents.find(uri) != nullptr) pull_again_later(session);
  }
  workspace.rc_diagnostics = std::move(now);
}

void register_watchers(Session& session);

// Every document checked with the synonym file it uses now; those whose file changed (or
// `all`) checked whole again and published, and every synonym file's findings published.
// `edited`: the document the client has just opened, if any.
void refresh(Session& session, bool all, std::string_view edited = {}) {
  Workspace& workspace = workspace_of(session);
  std::set<std::string> used;
  std::set<std::string> synonym_documents;
  for (const auto& [uri, document] : session.documents.all()) {
    // Asked once a document, not once for each question below: with 1,000 documents open
    // its name and .kalvo-checkrc looked at twice took a third of a close.
    const bool by_name = is_synonym_by_name(session, document);
    if (by_name || is_read_as_synonyms(session, document)) synonym_documents.insert(document.path);
    // As is_checked says.
    if (by_name || !looks_like_source(document)) {
      // Checked no longer (a .kalvo-checkrc names it as the synonym file now): its findings
      // as a source cleared.
      if (workspace.checks.erase(uri) != 0 && !client_pulls(session)) {
        session.send_body(publish_body(uri, document.version, "[]"));
      }
      continue;
    }
    const DocumentConfig config = config_for(session, document.path);
    used.insert(config.key);
    SynonymState& state = synonyms_at(session, config.key, config.synonyms, config.settings);
    DocumentFindings& check = workspace.checks[uri];
    if (!all && check.synonyms == config.key && check.generation == state.generation) continue;
    if (!all && check.synonyms == config.key && state.previous != nullptr &&
        check.generation == state.previous->generation && !touches(check, state.changed)) {
      // Where none of the edited entries finds its target, nothing changed.
      check.generation = state.generation;
      continue;
    }
    check.synonyms = config.key;
    check.generation = state.generation;
    check_document(document, state, *workspace.scratch, check);
    publish_document(session, document, uri == edited);
  }
  // An open synonym file that no document uses shows its own findings, under the settings.
  for (const std::string& path : synonym_documents) {
    bool in_use = false;
    for (const std::string& key : used)
      in_use = in_use || workspace.synonym_files[key]->path == path;
    if (in_use) continue;
    used.insert(path);
    (void)synonyms_at(session, path, path, workspace.settings);
  }
  std::set<std::string> used_uris;
  for (const std::string& key : used) used_uris.insert(workspace.synonym_files[key]->uri);
  for (auto it = workspace.synonym_files.begin(); it != workspace.synonym_files.end();) {
    it = used.count(it->first) != 0 ? std::next(it) : workspace.synonym_files.erase(it);
  }
  // Synonym files no longer used, or under another URI: their findings cleared.
  for (auto it = workspace.synonym_diagnostics.begin();
       it != workspace.synonym_diagnostics.end();) {
    it = used_uris.count(it->first) != 0 ? std::next(it) : workspace.synonym_diagnostics.erase(it);
  }
  for (auto it = workspace.pushed_synonym_diagnostics.begin();
       it != workspace.pushed_synonym_diagnostics.end();) {
    if (used_uris.count(it->first) != 0) {
      ++it;
      continue;
    }
    // A document checked now (one that a .kalvo-checkrc named no longer) has been published
    // above: that list stands.
    if (workspace.checks.count(it->first) == 0) {
      session.send_body(publish_body(it->first, std::nullopt, "[]"));
    }
    it = workspace.pushed_synonym_diagnostics.erase(it);
  }
  // A synonym file used under two settings (documents under different .kalvo-checkrc
  // files) shows the findings of the first.
  std::set<std::string> published;
  for (auto& [key, state] : workspace.synonym_files) {
    if (published.insert(state->uri).second) publish_synonyms(session, *state);
  }
  publish_rc_faults(session);
  register_watchers(session);
  ask_to_pull_again(session);
}

void mark_stale(Session& session, const std::string& path) {
  for (auto& [key, state] : workspace_of(session).synonym_files) {
    if (state->path == path) state->stale = true;
  }
}

bool is_rc_document(const std::string& path) { return file_name(path) == kRcName; }

// A .kalvo-checkrc opened, changed or closed in the editor: read again, and every document
// looked at again.
bool rc_names_baseline(const Workspace& workspace) {
  for (const auto& [path, rc] : workspace.rc_files.read()) {
    if (!rc.options.baseline.empty()) return true;
  }
  return false;
}

void rc_document_changed(Session& session) {
  Workspace& workspace = workspace_of(session);
  const bool baseline_before = rc_names_baseline(workspace);
  workspace.rc_files.clear();
  workspace.workspace_files.clear();
  workspace.workspace_scanned = false;
  refresh(session, false);
  // A baseline named, or no longer: the documents shown again with what it leaves out.
  if (baseline_before || rc_names_baseline(workspace)) {
    for (const auto& [uri, document] : session.documents.all()) {
      if (workspace.checks.count(uri) != 0) publish_document(session, document, false);
    }
    ask_to_pull_again(session);
  }
}

}  // namespace

namespace {

// A .kvx file by its language id or its name.
bool looks_like_source(const Document& document) {
  if (document.language_id == "kvx") return true;
  std::string_view uri = document.uri;
  if (const size_t end = uri.find_first_of("?#"); end != std::string_view::npos) {
    uri = uri.substr(0, end);
  }
  return ends_with(uri, ".kvx");
}

}  // namespace

bool is_synonym_by_name(const Session& session, const Document& document) {
  if (document.path.empty()) return false;
  if (file_name(document.path) == kSynonymFileName) return true;
  Workspace& workspace = *session.workspace;
  std::string_view setting = workspace.settings.synonyms;
  // The settings override the .kalvo-checkrc over the document's folder (found once for a
  // folder). It is looked at only for a document that would be checked otherwise: for any
  // other it changes nothing, and it is not read (nor its fault shown) for such a file.
  if (setting.empty() && looks_like_source(document)) {
    const RcState* rc = workspace.rc_files.find(document.path, [&](const std::string& path) {
      const Document* open = session.documents.find_path(path);
      return open != nullptr ? &open->text : nullptr;
    });
    if (rc != nullptr && !rc->fault && rc->problem.empty()) setting = rc->options.synonyms;
  }
  return !setting.empty() &&
         synonym_file_for(document.path, session.workspace_folder, setting,
                          [](const std::string&) { return false; }) == document.path;
}

bool is_checked(const Session& session, const Document& document) {
  return looks_like_source(document) && !is_synonym_by_name(session, document);
}

namespace {

// The files of the workspace folder that are links to `document` read its text again;
// the keys of the synonym files they use.
std::set<std::string> read_links_again(Session& session, const Document& document) {
  std::set<std::string> linked;
  for (auto& [path, file] : workspace_of(session).workspace_files) {
    if (file.resolved && path != document.path && file.real_path == document.real_path) {
      file.generation = 0;
      linked.insert(file.synonyms);
    }
  }
  return linked;
}

}  // namespace

void document_opened(Session& session, Document& document) {
  Workspace& workspace = workspace_of(session);
  workspace.checks.erase(document.uri);
  workspace.edits.erase(document.uri);
  if (is_rc_document(document.path)) {
    rc_document_changed(session);
    return;
  }
  // A synonym file now read from the editor, which may be one the disk does not have.
  if (is_synonym_document(session, document)) {
    mark_stale(session, document.path);
    workspace.synonym_lookup.clear();
    workspace.workspace_files.clear();
    workspace.workspace_scanned = false;
  }
  (void)read_links_again(session, document);
  refresh(session, false, document.uri);
}

void change_document(Session& session, Document& document, std::span<const Splice> splices) {
  Workspace& workspace = workspace_of(session);
  DocumentEdits& edits = workspace.edits[document.uri];
  // A second pass of the same didChange: its windows are not told.
  const bool again = edits.version == document.version;
  edits.version = document.version;
  edits.whole = true;
  const auto found = workspace.checks.find(document.uri);
  if (found == workspace.checks.end()) {
    document.text = spliced_text(document.text, splices);
    document.lines = index_lines(document.text);
    return;
  }
  DocumentFindings& check = found->second;
  edits.whole = !splice_document(document, check, splices, *workspace.synonym_files[check.synonyms],
                                 *workspace.scratch, &edits.windows) ||
                again;
}

void document_changed(Session& session, Document& document) {
  Workspace& workspace = workspace_of(session);
  if (is_rc_document(document.path)) {
    rc_document_changed(session);
    return;
  }
  if (is_synonym_document(session, document)) {
    mark_stale(session, document.path);
    refresh(session, false);
  }
  if (workspace.checks.count(document.uri) == 0) return;
  publish_document(session, document, true);
  std::set<std::string> linked = read_links_again(session, document);
  const std::string& own = workspace.checks[document.uri].synonyms;
  linked.insert(own);
  for (const std::string& key : linked) {
    const auto state = workspace.synonym_files.find(key);
    if (state != workspace.synonym_files.end() &&
        state->second->settings.checks.has(Check::unused_synonym)) {
      publish_synonyms(session, *state->second);
    }
  }
  ask_to_pull_again(session);
}

void document_closed(Session& session, const std::string& uri, const std::string& path) {
  Workspace& workspace = workspace_of(session);
  workspace.edits.erase(uri);
  if (workspace.checks.erase(uri) != 0) {
    session.send_body(publish_body(uri, std::nullopt, "[]"));
  }
  // A synonym file closed unsaved is read from the disk again (or is gone), and a .kvx
  // file closed counts as the workspace folder's file again.
  mark_stale(session, path);
  if (file_name(path) == kSynonymFileName) workspace.synonym_lookup.clear();
  // A .kalvo-checkrc closed unsaved is read from the disk again; one no document uses any
  // more shows its fault no longer. Only a .kalvo-checkrc's own close looks for them on the
  // disk again (as a kalvo.syn's does for synonym files): one saved from the editor may be
  // new there, and a client that watches no files tells nothing else of it.
  if (is_rc_document(path)) {
    workspace.rc_files.clear();
  } else {
    workspace.rc_files.forget_texts();
  }
  workspace.workspace_files.clear();
  workspace.workspace_scanned = false;
  refresh(session, false);
}

namespace {

// The files the client is asked to watch: every kalvo.syn, .kvx file and .kalvo-checkrc,
// and the synonym files and baselines that the settings and the .kalvo-checkrc files read
// name. Registered again (the old registration taken back first) when they name others,
// so that their changes on disk are told too.
void register_watchers(Session& session) {
  Workspace& workspace = workspace_of(session);
  if (!workspace.watching) return;
  std::vector<std::string> globs{"**/kalvo.syn", "**/*.kvx", "**/" + std::string(kRcName)};
  const auto watch = [&](const std::string& path) {
    if (path.empty()) return;
    std::string glob = "**/" + file_name(path);
    if (std::find(globs.begin(), globs.end(), glob) == globs.end())
      globs.push_back(std::move(glob));
  };
  watch(workspace.settings.synonyms);
  watch(workspace.settings.baseline);
  for (const auto& [path, rc] : workspace.rc_files.read()) {
    watch(rc.options.synonyms);
    watch(rc.options.baseline);
  }
  // A baseline that is a link: the file it leads to, which may have another name.
  for (const std::string& path : workspace.baseline_real_paths) watch(path);
  if (globs == workspace.watched_globs) return;
  constexpr std::string_view kId = "kalvo-watched-files";
  constexpr std::string_view kMethod = "workspace/didChangeWatchedFiles";
  if (!workspace.watched_globs.empty()) {
    // The protocol spells the member so.
    session.request("client/unregisterCapability",
                    Json{{"unregisterations", Json::array({{{"id", kId}, {"method", kMethod}}})}},
                    nullptr);
  }
  Json watchers = Json::array();
  for (const std::string& glob : globs) watchers.push_back({{"globPattern", glob}});
  workspace.watched_globs = std::move(globs);
  session.request("client/registerCapability",
                  Json{{"registrations",
                        Json::array({{{"id", kId},
                                      {"method", kMethod},
                                      {"registerOptions", {{"watchers", std::move(watchers)}}}}})}},
                  nullptr);
}

}  // namespace

void settings_received(Session& session, const Json& settings) {
  if (settings.is_null()) return;
  Workspace& workspace = workspace_of(session);
  ParsedSettings parsed = parse_settings(settings);
  for (const std::string& problem : parsed.problems) show_once(session, problem);
  if (parsed.settings == workspace.settings) return;
  workspace.settings = std::move(parsed.settings);
  workspace.baselines.clear();
  workspace.baseline_real_paths.clear();
  register_watchers(session);
  // Read again with the new checks.
  workspace.synonym_files.clear();
  workspace.synonym_lookup.clear();
  workspace.workspace_files.clear();
  workspace.workspace_scanned = false;
  refresh(session, true);
}

void session_initialized(Session& session) {
  Workspace& workspace = workspace_of(session);
  if (const Json* configuration = session.client_capability({"workspace", "configuration"});
      configuration != nullptr && *configuration == true) {
    workspace.configuration_requests = true;
    session.request("workspace/configuration",
                    Json{{"items", Json::array({{{"section", "kalvo"}}})}},
                    [](Session& answered, const Json& result) {
                      if (result.is_array() && !result.empty()) {
                        settings_received(answered, result.front());
                      }
                    });
  }
  if (const Json* watching =
          session.client_capability({"workspace", "didChangeWatchedFiles", "dynamicRegistration"});
      watching != nullptr && *watching == true) {
    workspace.watching = true;
    register_watchers(session);
  }
}

void configuration_changed(Session& session, const Json& params) {
  const Json* settings = optional_member(params, "settings");
  const Json* kalvo = settings != nullptr ? optional_member(*settings, "kalvo") : nullptr;
  if (kalvo != nullptr) {
    settings_received(session, *kalvo);
    return;
  }
  if (workspace_of(session).configuration_requests) {
    session.request("workspace/configuration",
                    Json{{"items", Json::array({{{"section", "kalvo"}}})}},
                    [](Session& answered, const Json& result) {
                      if (result.is_array() && !result.empty()) {
                        settings_received(answered, result.front());
                      }
                    });
  }
}

void watched_files_changed(Session& session, const Json& params) {
  Workspace& workspace = workspace_of(session);
  const Json* changes = optional_member(object_params(params), "changes");
  if (changes == nullptr || !changes->is_array()) {
    throw RpcError(ErrorCode::invalid_params, "params.changes must be an array");
  }
  bool any = false;
  bool baseline = false;
  for (const Json& change : *changes) {
    const Json* uri = optional_member(change, "uri");
    if (uri == nullptr || !uri->is_string()) continue;
    const std::string path = path_of_uri(uri->get<std::string>());
    if (path.empty()) continue;
    any = true;
    // By the name a link gives it, by the file it leads to, or through a linked folder.
    baseline = baseline || workspace.baselines.count(path) != 0 ||
               workspace.baseline_real_paths.count(path) != 0 ||
               (!workspace.baseline_real_paths.empty() &&
                workspace.baseline_real_paths.count(real_path_of(path)) != 0);
    mark_stale(session, path);
    // A .kvx file changed, made or deleted in the workspace folder: looked at again.
    if (ends_with(path, ".kvx")) {
      workspace.workspace_files.clear();
      workspace.workspace_scanned = false;
    } else {
      // A kalvo.syn or a .kalvo-checkrc, or a folder that held one.
      workspace.synonym_lookup.clear();
      workspace.rc_files.clear();
      workspace.workspace_files.clear();
      workspace.workspace_scanned = false;
    }
  }
  // A kalvo.syn made or deleted may change which file a document uses.
  if (any) refresh(session, false);
  // A baseline changed: what it leaves out is shown again, or no longer.
  if (baseline) {
    workspace.baselines.clear();
    workspace.baseline_real_paths.clear();
    for (const auto& [uri, document] : session.documents.all()) {
      if (workspace.checks.count(uri) != 0) publish_document(session, document, false);
    }
    ask_to_pull_again(session);
  }
}

Json pull_diagnostics(Session& session, const Json& params) {
  Workspace& workspace = workspace_of(session);
  const std::string_view uri = document_uri(params);
  std::string diagnostics = "[]";
  const Document* document = session.documents.find(uri);
  if (const auto found = workspace.checks.find(uri);
      document != nullptr && found != workspace.checks.end()) {
    diagnostics.clear();
    const LeftOut left_out = left_out_of(session, *document, found->second);
    append_document_diagnostics(diagnostics, *document, found->second,
                                *workspace.synonym_files[found->second.synonyms], session.encoding,
                                &left_out);
  } else if (const auto published = workspace.synonym_diagnostics.find(std::string(uri));
             published != workspace.synonym_diagnostics.end()) {
    // The synonym file's findings as last checked.
    return Json{{"kind", "full"}, {"items", Json::parse(published->second)}};
  } else if (const auto fault = workspace.rc_diagnostics.find(std::string(uri));
             fault != workspace.rc_diagnostics.end()) {
    return Json{{"kind", "full"}, {"items", Json::parse(fault->second)}};
  }
  return Json{{"kind", "full"}, {"items", Json::parse(diagnostics)}};
}

}  // namespace kalvo::lsp
