// Search and substitution through apply_synonyms (both forms, the pipeline's with the
// index of the table) on an arbitrary line and table: the loop ends (libFuzzer's timeout
// catches one that does not), the line comes out as the plain model edits it, a line that
// would pass column 255 stops the run with code 2000 and holds what it held before that
// substitution, and nothing is written behind column 255.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/apply_synonyms_or_stop.h"
#include "fuzz_support.h"
#include "io/console.h"
#include "io/stop.h"
#include "reference.h"
#include "synonyms/synonym_table.h"

namespace {

int g_console = -1;
kalvo::SynonymTable g_table;  // static: 100 entries of two lines each
// A copy of the index that the form without one made, so that each input is indexed once;
// that index is reused from one input to the next, as indexing another table must clear
// what the last one left.
kalvo::SynonymIndex g_index;

// `text` in a slot of 255 columns, padded with blanks or NULs.
void fill_slot(kalvo::Line& slot, const std::string& text, char pad) {
  slot.fill(pad);
  std::memcpy(slot.data(), text.data(), std::min(text.size(), slot.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace ref = kalvo::reference;
  if (g_console < 0) g_console = kalvo::fuzz::memory_file("console");
  FuzzedDataProvider in(data, size);

  // Most tables are short, so most inputs spend their bytes on texts that can match.
  const int32_t wanted = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(0, 100)
                                          : in.ConsumeIntegralInRange<int32_t>(0, 4);
  const int64_t line_number = in.ConsumeIntegralInRange<int64_t>(1, 20000000);
  const char pad = in.ConsumeBool() ? '\0' : ' ';
  std::vector<ref::Entry> model;
  g_table.count = 0;
  for (int32_t j = 0; j < wanted; ++j) {
    const std::string target = in.ConsumeRandomLengthString(kalvo::kLineWidth);
    const std::string synonym = in.ConsumeRandomLengthString(kalvo::kLineWidth);
    // The table holds no entry with a blank text; the loader sees to that.
    if (ref::text_of(target).empty() || ref::text_of(synonym).empty()) continue;
    kalvo::Synonym& entry = g_table.entries[static_cast<size_t>(g_table.count++)];
    fill_slot(entry.target, target, pad);
    fill_slot(entry.synonym, synonym, pad);
    model.push_back({ref::text_of(target), ref::text_of(synonym)});
  }
  // Entries behind the count are not part of the table, whatever they hold.
  for (size_t j = static_cast<size_t>(g_table.count); j < 3 && j < g_table.entries.size(); ++j) {
    fill_slot(g_table.entries[j].target, "A", ' ');
    fill_slot(g_table.entries[j].synonym, std::string(255, 'B'), ' ');
  }

  const std::string line_bytes = in.ConsumeRemainingBytesAsString();
  auto line = std::make_unique<kalvo::Line>();  // exactly 255 bytes on the heap
  fill_slot(*line, line_bytes, pad);

  std::string expected = ref::text_of({line->data(), line->size()});
  const bool fits = ref::apply_table(expected, model);

  // Both forms: the one that takes the table alone, and the pipeline's, with the length
  // carried in and out and the index of the table; the pipeline's with each first pass
  // that the processor allows: the bucket filter as chosen, the look-ups of every column's
  // keys, the bucket filter with SSSE3.
  g_index = kalvo::index_of_table(g_table);
  const kalvo::SynonymIndex::Filter chosen = g_index.bucket_filter;
  const kalvo::Line original = *line;
  for (int form = 0; form < 4; ++form) {
#if defined(__x86_64__) || defined(__i386__)
    if (form == 3 && !__builtin_cpu_supports("ssse3")) continue;
#else
    if (form == 3) continue;
#endif
    if (form > 0) {
      kalvo::use_filter(g_table, g_index,
                        form == 2   ? kalvo::SynonymIndex::Filter::keys
                        : form == 3 ? kalvo::SynonymIndex::Filter::ssse3
                                    : chosen);
    }
    *line = original;
    kalvo::fuzz::clear(g_console);
    kalvo::console_state() = {g_console, true};  // behind a progress line
    int status = -1;
    int32_t length = -1;
    try {
      if (form == 0) {
        kalvo::apply_synonyms_or_stop(*line, g_table, line_number);
      } else {
        length = kalvo::apply_synonyms_or_stop(*line, kalvo::trimmed_length(*line), g_table,
                                               g_index, line_number);
      }
    } catch (const kalvo::Stop& stop) {
      status = stop.exit_status;
    }
    kalvo::console_state() = {1, false};

    FUZZ_CHECK(ref::text_of({line->data(), line->size()}) == expected);
    for (size_t i = expected.size(); i < line->size(); ++i) {
      FUZZ_CHECK((*line)[i] == ' ' || (*line)[i] == '\0');
    }
    if (fits) {
      FUZZ_CHECK(status == -1);
      FUZZ_CHECK(form == 0 || length == static_cast<int32_t>(expected.size()));
      FUZZ_CHECK(kalvo::fuzz::content(g_console).empty());
    } else {
      FUZZ_CHECK(status == 208);
      FUZZ_CHECK(kalvo::fuzz::content(g_console) ==
                 "\r\n\r\nLine" + ref::iw(line_number, 6) +
                     " truncated when synonyms are being applied.\r\nReturn code 2000\r\n\r\n");
    }
  }
  return 0;
}
