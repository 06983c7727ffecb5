#include "synonyms/synonym_table.h"

namespace kalvo {
namespace {

// Filled once by the loader before the input is opened, read only afterwards.
SynonymTable g_table;

}  // namespace

SynonymTable& synonym_table() { return g_table; }

}  // namespace kalvo
