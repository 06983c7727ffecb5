#include "lsp/text_sync.h"

#include <optional>
#include <string>
// <string> has told which C library this is.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "lsp/diagnostics/publish.h"
#include "lsp/session/protocol.h"
#include "lsp/session/session.h"

namespace kalvo::lsp {
namespace {

// glibc keeps the memory a large document freed for the process's later use, which an
// editor's server may never have; it is handed back to the system. Not for a small one,
// where walking the heap would cost more than it gives back.
void give_back_memory(size_t text_size) {
#if defined(__GLIBC__)
  constexpr size_t kLarge = size_t{1} << 20;
  if (text_size >= kLarge) malloc_trim(0);
#else
  (void)text_size;
#endif
}

}  // namespace

void did_open(Session& session, const Json& params) {
  const Json& item = object_member(object_params(params), "textDocument", "textDocument");
  std::string uri(string_member(item, "uri", "textDocument.uri"));
  const Json* language = optional_member(item, "languageId");
  const int64_t version = integer_member(item, "version", "textDocument.version");
  std::string text(string_member(item, "text", "textDocument.text"));
  Document& document = session.documents.open(
      std::move(uri),
      language != nullptr && language->is_string() ? language->get<std::string>() : std::string(),
      version, std::move(text));
  document_opened(session, document);
}

void did_change(Session& session, const Json& params) {
  Document& document = open_document(session, params);
  const Json& item = object_member(params, "textDocument", "textDocument");
  const int64_t version = integer_member(item, "version", "textDocument.version");
  const Json& changes = params.contains("contentChanges") ? params["contentChanges"] : Json();
  if (!changes.is_array()) {
    throw RpcError(ErrorCode::invalid_params, "params.contentChanges must be an array");
  }
  // Checked whole first, so that a bad change leaves the document as it was.
  std::vector<ContentChange> list;
  list.reserve(changes.size());
  for (size_t k = 0; k < changes.size(); ++k) {
    const std::string where = "contentChanges[" + std::to_string(k) + "]";
    const std::string_view text = string_member(changes[k], "text", where + ".text");
    const Json* range = optional_member(changes[k], "range");
    list.push_back(
        {range != nullptr ? std::optional(range_from_json(*range, where + ".range")) : std::nullopt,
         text});
  }
  // As many changes at a time as one pass over the text can make.
  std::vector<Splice> splices;
  for (std::span<const ContentChange> rest(list); !rest.empty();) {
    const size_t taken = plan_splices(document, rest, session.encoding, splices);
    change_document(session, document, splices);
    rest = rest.subspan(taken);
  }
  document.version = version;
  document_changed(session, document);
}

void did_save(Session& session, const Json& params) { open_document(session, params); }

void did_close(Session& session, const Json& params) {
  const std::string uri(document_uri(params));
  const Document* document = session.documents.find(uri);
  if (document == nullptr) return;
  const std::string path = document->path;
  const size_t size = document->text.size();
  session.documents.close(uri);
  document_closed(session, uri, path);
  give_back_memory(size);
}

}  // namespace kalvo::lsp
