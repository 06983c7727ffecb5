/*
 * Reads members of params and turns a mismatch into an RpcError that names the place, such as
 * "params.position must be an object". The required readers share member(), which takes null as
 * missing, while optional_member() gives nullptr instead of throwing. References, views and
 * pointers returned here point into the Json passed in, which must outlive them.
 */
#include "lsp/rpc/json_rpc.h"

namespace kalvo::lsp {
namespace {

[[noreturn]] void bad_member(std::string_view where, std::string_view what) {
  std::string message = "params.";
  message += where;
  message += what;
  throw RpcError(ErrorCode::invalid_params, message);
}

const Json& member(const Json& object, std::string_view name, std::string_view where) {
  if (!object.is_object()) bad_member(where, ": its object is not an object");
  const auto found = object.find(name);
  if (found == object.end() || found->is_null()) bad_member(where, " is missing");
  return *found;
}

}  // namespace

const Json& object_member(const Json& object, std::string_view name, std::string_view where) {
  const Json& value = member(object, name, where);
  if (!value.is_object()) bad_member(where, " must be an object");
  return value;
}

std::string_view string_member(const Json& object, std::string_view name, std::string_view where) {
  const Json& value = member(object, name, where);
  if (!value.is_string()) bad_member(where, " must be a string");
  // get_ref gives the string inside the object; a view of a copy would dangle on return.
  return value.get_ref<const std::string&>();
}

int64_t integer_member(const Json& object, std::string_view name, std::string_view where) {
  const Json& value = member(object, name, where);
  if (!value.is_number_integer()) bad_member(where, " must be an integer");
  // Without this check 9223372036854775808, held as unsigned, would come out negative.
  if (value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX) {
    bad_member(where, " is out of range");
  }
  return value.get<int64_t>();
}

const Json* optional_member(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(name);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

const Json& object_params(const Json& params) {
  if (!params.is_object()) throw RpcError(ErrorCode::invalid_params, "params must be an object");
  return params;
}

std::string serialize(const Json& message) {
  // By default dump() throws on invalid UTF-8; replacing it lets the message still be written.
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kalvo::lsp
