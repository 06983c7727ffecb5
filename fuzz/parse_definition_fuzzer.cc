// The definition line parser on arbitrary lines: only the codes of its table come back,
// each where the plain model gives it; an accepted line fills the slots with exactly its
// texts and blanks behind them, whatever they held; the line is only read; and nothing
// behind column 255 of a slot is touched.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "io/stop.h"
#include "reference.h"
#include "synonyms/parse_definition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace ref = kalvo::reference;
  // The first byte is what the slots held before; short lines are padded with blanks, or
  // with NULs when the line part is odd-sized.
  if (size < 1) return 0;
  const char old = static_cast<char>(data[0]);
  ++data;
  --size;
  auto line = std::make_unique<kalvo::Line>();
  line->fill(size % 2 == 1 ? '\0' : ' ');
  std::memcpy(line->data(), data, std::min<size_t>(size, line->size()));
  const kalvo::Line before = *line;
  auto target = std::make_unique<kalvo::Line>();
  auto synonym = std::make_unique<kalvo::Line>();
  target->fill(old);
  synonym->fill(old);

  int32_t result = -1;
  try {
    result = kalvo::parse_definition(*line, *target, *synonym);
  } catch (const kalvo::Stop&) {
    kalvo::fuzz::fail(__FILE__, __LINE__, "the parser stopped the run");
  }

  std::string expected_target;
  std::string expected_synonym;
  const std::string columns(before.data(), before.size());
  const int32_t expected = ref::parse_definition(columns, expected_target, expected_synonym);
  FUZZ_CHECK(result == 0 || result == 2 || result == 3 || result == 11 || result == 12 ||
             result == 20);
  FUZZ_CHECK(result == expected);
  FUZZ_CHECK(*line == before);
  if (result == 0) {
    FUZZ_CHECK(std::string(target->data(), target->size()) == expected_target);
    FUZZ_CHECK(std::string(synonym->data(), synonym->size()) == expected_synonym);
    FUZZ_CHECK(kalvo::trimmed_length(*target) > 0 && kalvo::trimmed_length(*synonym) > 0);
  }
  return 0;
}
