// JSON-RPC 2.0 as the protocol uses it: the error codes, the error a handler throws, and
// reading the members of a message's params with an exact message for each fault.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kalvo::lsp {

using Json = nlohmann::json;

enum class ErrorCode : int32_t {
  parse_error = -32700,
  invalid_request = -32600,
  method_not_found = -32601,
  invalid_params = -32602,
  internal_error = -32603,
  server_not_initialized = -32002,
  request_cancelled = -32800,
};

// Thrown by a request handler: answered as the error response of the request.
struct RpcError : std::runtime_error {
  RpcError(ErrorCode error_code, const std::string& message)
      : std::runtime_error(message), code(error_code) {}
  ErrorCode code;
};

// A member of an object that the params must hold; InvalidParams naming `where` (such as
// "textDocument.uri") when it is missing or of another type.
const Json& object_member(const Json& object, std::string_view name, std::string_view where);
std::string_view string_member(const Json& object, std::string_view name, std::string_view where);
int64_t integer_member(const Json& object, std::string_view name, std::string_view where);
// The member when it is there and not null.
const Json* optional_member(const Json& object, std::string_view name);

// `params` itself must be an object.
const Json& object_params(const Json& params);

// The body of a message as the client gets it: compact, invalid UTF-8 replaced.
std::string serialize(const Json& message);

}  // namespace kalvo::lsp
