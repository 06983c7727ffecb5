// The bounds of what a message body may hold, checked before it is parsed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalvo::lsp {

// What a message may hold, at most: arrays and objects inside one another, and values
// (counted as the arrays, objects and commas). No message of the protocol comes near
// either, and the tree of a body of many small values takes some 30 times its size.
inline constexpr int kMaxDepth = 64;
inline constexpr size_t kMaxValues = size_t{1} << 20;

// What is wrong with the shape of `body`, counted over the bytes outside strings (what is
// no JSON the parser then reports); empty when nothing is.
std::string beyond_bounds(std::string_view body);

}  // namespace kalvo::lsp
