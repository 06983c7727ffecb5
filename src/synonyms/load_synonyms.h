#pragma once

#include "synonyms/synonym_table.h"

namespace kalvo {

// Reads kalvo.syn from the current directory into `table`, reporting each rejected
// definition line and a summary on the console. A missing file leaves the table empty;
// a read failure stops the run with code 1000.
void load_synonyms(SynonymTable& table);

}  // namespace kalvo
