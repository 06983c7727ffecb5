#include "workload.h"

#include <algorithm>
#include <set>

namespace kalvo::bench {

uint64_t Rng::next() {
  // splitmix64: a full-period sequence of well-mixed 64-bit values.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

namespace {

constexpr int32_t kVocabularySize = 300;
constexpr int32_t kSynonymCount = 100;

const char* const kKeywords[] = {"IF",   "DO",     "CALL", "REAL",  "GOTO",   "THEN",
                                 "ELSE", "WRITE",  "READ", "END",   "FORMAT", "RETURN",
                                 "STOP", "COMMON", "DATA", "ENDIF", "INTEGER"};

std::string make_name(Rng& rng, int32_t min_length, int32_t max_length) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static const char kTail[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name(1, kLetters[rng.below(26)]);
  const int32_t length = rng.between(min_length, max_length);
  while (static_cast<int32_t>(name.size()) < length) name += kTail[rng.below(62)];
  return name;
}

struct Names {
  // Picked with a skew towards the front, as a program uses some names far more than
  // others. Every third name from the second on is a target.
  std::vector<std::string> vocabulary;
  std::vector<std::string> targets;
};

// The k-th target (from 0) of a table whose targets share their first characters: a name
// with a 4-character prefix or a placeholder with a 2-character one, in turn.
std::string prefixed_target(int32_t k) {
  const std::string number = std::to_string(k / 2 + 1);
  if (k % 2 == 0) return "XSTP" + std::string(2 - number.size(), '0') + number;
  return "@T" + number + "@";
}

Names make_names(Rng& rng, bool shared_prefix) {
  Names names;
  std::set<std::string> taken(std::begin(kKeywords), std::end(kKeywords));
  for (const char* loop : {"I", "J", "K", "N"}) taken.insert(loop);
  while (static_cast<int32_t>(names.vocabulary.size()) < kVocabularySize) {
    std::string name = make_name(rng, 3, 6);
    if (taken.insert(name).second) names.vocabulary.push_back(name);
  }
  for (int32_t i = 1; i < kVocabularySize; i += 3) {
    std::string& name = names.vocabulary[static_cast<size_t>(i)];
    // The lines use each prefixed target as often as the name it stands in for.
    if (shared_prefix) name = prefixed_target(static_cast<int32_t>(names.targets.size()));
    names.targets.push_back(name);
  }
  return names;
}

// A synonym of the target: a longer or shorter name, or a constant. Its length lies
// within [target - shrink, target + grow].
std::string make_synonym(Rng& rng, const std::string& target, int32_t shrink, int32_t grow,
                         std::set<std::string>& taken) {
  const int32_t lo = std::max<int32_t>(1, static_cast<int32_t>(target.size()) - shrink);
  const int32_t hi = static_cast<int32_t>(target.size()) + grow;
  for (;;) {
    std::string synonym;
    if (rng.chance(150)) {
      // A constant: digits, possibly with a decimal point.
      const int32_t length = rng.between(lo, hi);
      for (int32_t i = 0; i < length; ++i) synonym += static_cast<char>('0' + rng.below(10));
      if (length >= 3 && rng.chance(500))
        synonym[static_cast<size_t>(rng.below(length - 1) + 1)] = '.';
      if (synonym[0] == '0' && length > 1) synonym[0] = '1';
    } else {
      synonym = make_name(rng, lo, hi);
    }
    if (taken.insert(synonym).second) return synonym;
  }
}

std::string pick_name(Rng& rng, const Names& names) {
  const int32_t a = rng.below(kVocabularySize);
  const int32_t b = rng.below(kVocabularySize);
  return names.vocabulary[static_cast<size_t>(std::min(a, b))];
}

std::string pick_loop_variable(Rng& rng) {
  static const char* const kLoop[] = {"I", "J", "K", "N"};
  return kLoop[rng.below(4)];
}

// Where an assignment stores: a name or an array element.
std::string variable(Rng& rng, const Names& names) {
  if (rng.chance(700)) return pick_name(rng, names);
  return pick_name(rng, names) + "(" + pick_loop_variable(rng) + ")";
}

// One operand: a name, an array element, or a number.
std::string operand(Rng& rng, const Names& names) {
  const int32_t kind = rng.below(10);
  if (kind < 5) return pick_name(rng, names);
  if (kind < 7) return pick_name(rng, names) + "(" + pick_loop_variable(rng) + ")";
  if (kind < 8) {
    return pick_name(rng, names) + "(" + pick_loop_variable(rng) + "," + pick_loop_variable(rng) +
           ")";
  }
  if (kind < 9) return std::to_string(rng.between(1, 999));
  return std::to_string(rng.between(0, 99)) + "." + std::to_string(rng.between(0, 999)) + "D0";
}

// Operands joined by operators until the text reaches `length` columns or would pass
// `limit` with the next operand.
void append_expression(Rng& rng, const Names& names, std::string& text, size_t length,
                       size_t limit) {
  static const char* const kOperators[] = {" + ", " - ", "*", "/", " * ", "**"};
  text += operand(rng, names);
  while (text.size() < length) {
    std::string next = kOperators[rng.below(6)] + operand(rng, names);
    if (text.size() + next.size() > limit) break;
    text += next;
  }
}

std::string statement(Rng& rng, const Names& names, size_t length, size_t limit) {
  std::string text;
  const int32_t kind = rng.below(100);
  if (kind < 52) {
    text = variable(rng, names) + " = ";
    append_expression(rng, names, text, length, limit);
  } else if (kind < 64) {
    text = "CALL " + pick_name(rng, names) + "(";
    text += operand(rng, names);
    while (text.size() + 1 < length) {
      std::string next = ", " + operand(rng, names);
      if (text.size() + next.size() + 1 > limit) break;
      text += next;
    }
    text += ")";
  } else if (kind < 76) {
    static const char* const kRelations[] = {" .GT. ", " .LT. ", " .EQ. ", " .GE. ", " .NE. "};
    text = "IF (" + operand(rng, names) + kRelations[rng.below(5)] + operand(rng, names) + ") " +
           variable(rng, names) + " = ";
    append_expression(rng, names, text, length, limit);
  } else if (kind < 83) {
    text = "DO " + std::to_string(rng.between(1, 99) * 10) + " " + pick_loop_variable(rng) +
           " = 1, " + pick_name(rng, names);
  } else if (kind < 92) {
    text = "WRITE (6, " + std::to_string(rng.between(100, 999)) + ") " + operand(rng, names);
    while (text.size() < length) {
      std::string next = ", " + operand(rng, names);
      if (text.size() + next.size() > limit) break;
      text += next;
    }
  } else {
    text = "FORMAT (1X, '" + pick_name(rng, names) + " =', F10.3";
    while (text.size() + 1 < length) {
      std::string next = rng.chance(500) ? ", I6" : ", 2X, E12.5";
      if (text.size() + next.size() + 1 > limit) break;
      text += next;
    }
    text += ")";
  }
  return text;
}

std::string comment_line(Rng& rng, const Names& names) {
  static const char kMarks[] = {'C', 'C', 'C', '*', 'c'};
  static const char* const kWords[] = {"compute", "the",  "value", "of",   "for", "each",
                                       "element", "loop", "over",  "grid", "and", "store"};
  std::string text(1, kMarks[rng.below(5)]);
  text += "     ";
  const size_t length = static_cast<size_t>(rng.between(20, 120));
  while (text.size() < length) {
    std::string word = rng.chance(250) ? pick_name(rng, names) : kWords[rng.below(12)];
    if (text.size() + word.size() + 1 > 120) break;
    text += word + " ";
  }
  while (text.back() == ' ') text.pop_back();
  return text;
}

// Columns left from `used` to `limit`, none when it is passed already.
size_t room(size_t limit, size_t used) { return limit > used ? limit - used : 0; }

std::string typical_line(Rng& rng, const Names& names) {
  const int32_t kind = rng.below(1000);
  if (kind < 10) return "";
  if (kind < 30) return "*: " + comment_line(rng, names).substr(6);
  if (kind < 150) return comment_line(rng, names);

  std::string text = "      ";
  if (rng.chance(80)) {
    const std::string label = std::to_string(rng.between(1, 999) * 10);
    text = std::string(5 - label.size(), ' ') + label + " ";
  } else if (rng.chance(60)) {
    text = "     &";
  }
  const size_t length = static_cast<size_t>(rng.between(20, 120));
  const size_t limit = 120;
  const int32_t join = rng.below(1000);
  if (join < 100) {
    // Statements joined by ";" (mostly followed by the blank that the split drops).
    const size_t first = text.size() + (length - text.size()) / 2;
    text += statement(rng, names, room(first, text.size()), room(limit, text.size()));
    while (text.size() + 10 < length) {
      text += rng.chance(800) ? "; " : ";";
      text += statement(rng, names, room(length, text.size()), room(limit, text.size()));
    }
  } else if (join < 130) {
    const size_t first = text.size() + (length - text.size()) / 2;
    text += statement(rng, names, room(first, text.size()), room(limit, text.size()));
    text += "%      ";
    text += statement(rng, names, room(length, text.size()), room(limit, text.size()));
  } else {
    text += statement(rng, names, room(length, text.size()), room(limit, text.size()));
  }
  return text.substr(0, limit);
}

// Assignments of targets to targets, as wide as 190 to 210 columns.
std::string worst_line(Rng& rng, const Names& names) {
  static const char* const kOperators[] = {" + ", " - ", "*", "/"};
  auto name = [&] {
    return rng.chance(850) ? names.targets[static_cast<size_t>(rng.below(kSynonymCount))]
                           : pick_name(rng, names);
  };
  const size_t length = static_cast<size_t>(rng.between(190, 210));
  std::string text = "      " + name() + " = " + name();
  while (text.size() < length) {
    std::string next;
    if (rng.chance(80)) {
      next = "; " + name() + " = " + name();
    } else {
      next = kOperators[rng.below(4)] + name();
      if (rng.chance(300)) next += "(" + pick_loop_variable(rng) + ")";
    }
    if (text.size() + next.size() > 210) break;
    text += next;
  }
  return text;
}

// The k-th target (from 0) of the dense workload: ZYA0 to ZYJ9.
std::string dense_target(int32_t k) {
  return std::string("ZY") + static_cast<char>('A' + k / 10) + static_cast<char>('0' + k % 10);
}

// About 35 occurrences of about 30 of the targets, joined by operators, as wide as about
// 200 columns.
std::string dense_line(Rng& rng, const std::vector<std::string>& targets) {
  static const char* const kOperators[] = {"+", "-", "*", "/", ",", " + ", " = "};
  int32_t chosen[30];
  for (int32_t& k : chosen) k = rng.below(kSynonymCount);
  std::string text = "      " + targets[static_cast<size_t>(chosen[rng.below(30)])];
  while (text.size() < 196) {
    text += kOperators[rng.below(7)];
    text += targets[static_cast<size_t>(chosen[rng.below(30)])];
  }
  return text;
}

}  // namespace

const char* shape_name(Shape shape) {
  switch (shape) {
    case Shape::typical:
      return "typical";
    case Shape::worst:
      return "worst";
    case Shape::prefix_typical:
      return "prefix-typical";
    case Shape::prefix_worst:
      return "prefix-worst";
    case Shape::dense:
      return "dense";
  }
  return "";
}

Workload make_workload(Shape shape, int32_t line_count, uint64_t seed) {
  Rng rng(seed);
  if (shape == Shape::dense) {
    Workload workload;
    std::vector<std::string> targets;
    std::set<std::string> taken;
    for (int32_t k = 0; k < kSynonymCount; ++k) taken.insert(targets.emplace_back(dense_target(k)));
    // Synonyms no longer than their targets keep the lines inside 255 columns.
    for (const std::string& target : targets) {
      workload.synonyms.push_back({target, make_synonym(rng, target, 1, 0, taken)});
    }
    workload.lines.reserve(static_cast<size_t>(line_count));
    for (int32_t i = 0; i < line_count; ++i) workload.lines.push_back(dense_line(rng, targets));
    return workload;
  }
  const bool worst = shape == Shape::worst || shape == Shape::prefix_worst;
  const Names names =
      make_names(rng, shape == Shape::prefix_typical || shape == Shape::prefix_worst);
  Workload workload;
  std::set<std::string> taken(names.vocabulary.begin(), names.vocabulary.end());
  for (const std::string& target : names.targets) {
    // Worst-case lines are full of occurrences: synonyms no longer than their targets keep
    // them inside 255 columns.
    const std::string synonym =
        worst ? make_synonym(rng, target, 1, 0, taken) : make_synonym(rng, target, 2, 3, taken);
    workload.synonyms.push_back({target, synonym});
  }
  workload.lines.reserve(static_cast<size_t>(line_count));
  for (int32_t i = 0; i < line_count; ++i) {
    workload.lines.push_back(worst ? worst_line(rng, names) : typical_line(rng, names));
  }
  return workload;
}

std::string synonym_file(const std::vector<Definition>& synonyms, int32_t count) {
  std::string text;
  for (int32_t i = 0; i < count && i < static_cast<int32_t>(synonyms.size()); ++i) {
    text += "/" + synonyms[static_cast<size_t>(i)].target + "/" +
            synonyms[static_cast<size_t>(i)].synonym + "/\n";
  }
  return text;
}

}  // namespace kalvo::bench
