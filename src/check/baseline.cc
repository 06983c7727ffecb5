/*
 * Writes findings as baseline text, reads such text back, and matches a run's findings against the
 * recorded ones. baseline_text and parse_baseline share one line form, so a change to one needs
 * the same change in the other. In a BaselineRun, set_recorded comes first; left_out then uses up
 * one recorded entry for each finding it accepts, and gone counts entries still unused, so it
 * belongs after the last left_out. record gathers entries separately and has no part in the
 * matching.
 */
#include "check/baseline.h"

#include <algorithm>
#include <tuple>

namespace kalvo {
namespace {

constexpr std::string_view kHeading =
    "# kalvo-check baseline: findings that kalvo-check --baseline leaves out of its reports.\n"
    "# Written by kalvo-check --write-baseline; a line a finding: fingerprint, check, file.\n";

void append_hex(std::string& out, uint64_t value) {
  // Highest digit first, with shifts from 60 down to 0. Leading zeros stay, because parse_hex
  // demands 16 digits: 255 becomes fourteen zeros and "ff".
  for (int k = 0; k < 16; ++k) out += "0123456789abcdef"[(value >> (60 - 4 * k)) & 15];
}

bool parse_hex(std::string_view text, uint64_t& value) {
  // Sixteen digits fill the 64 bits exactly, so the shifts below lose nothing. Capital letters are
  // refused.
  if (text.size() != 16) return false;
  value = 0;
  for (const char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  return true;
}

}  // namespace

std::string baseline_text(std::vector<BaselineEntry> entries) {
  // The sort makes the text independent of the order of the findings. Equal entries each keep
  // their line, as each covers one finding.
  std::sort(entries.begin(), entries.end(), [](const BaselineEntry& a, const BaselineEntry& b) {
    return std::tie(a.file, a.check, a.fingerprint) < std::tie(b.file, b.check, b.fingerprint);
  });
  std::string out(kHeading);
  for (const BaselineEntry& entry : entries) {
    append_hex(out, entry.fingerprint);
    out += ' ';
    out += entry.check;
    out += ' ';
    out += entry.file;
    out += '\n';
  }
  return out;
}

ParsedBaseline parse_baseline(std::string_view text) {
  ParsedBaseline parsed;
  int64_t number = 0;
  for (size_t begin = 0; begin < text.size();) {
    // A last line without LF ends at the text's size; begin then passes the size and the loop
    // stops.
    const size_t end = std::min(text.find('\n', begin), text.size());
    std::string_view line = text.substr(begin, end - begin);
    begin = end + 1;
    // Counted before comments and empty lines are skipped, so an error gives the line's true
    // place, from 1.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    // Fingerprint, check and file, one blank between them; the file's URI holds none.
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    BaselineEntry entry;
    // The test for npos must come first, as the later ones compute with both positions. They
    // refuse an empty check, an empty file and a third blank.
    if (second == std::string_view::npos || !parse_hex(line.substr(0, first), entry.fingerprint) ||
        second == first + 1 || second + 1 >= line.size() ||
        line.find(' ', second + 1) != std::string_view::npos) {
      parsed.line = number;
      parsed.error =
          "not a baseline line: give a fingerprint of 16 hexadecimal digits, a check "
          "and a file";
      return parsed;
    }
    entry.check = line.substr(first + 1, second - first - 1);
    entry.file = line.substr(second + 1);
    parsed.entries.push_back(std::move(entry));
  }
  return parsed;
}

void BaselineRun::set_recorded(std::vector<BaselineEntry> entries) {
  matching_ = true;
  entries_ = std::move(entries);
  std::sort(entries_.begin(), entries_.end(), [](const BaselineEntry& a, const BaselineEntry& b) {
    return a.fingerprint < b.fingerprint;
  });
  matched_.assign(entries_.size(), false);
}

bool BaselineRun::left_out(uint64_t fingerprint, Check check) {
  // Finds the first entry with this fingerprint, which relies on the order set_recorded made. The
  // loop goes on through its equals, since one may be used up or belong to another check: with two
  // equal entries recorded, a third such finding is not left out.
  auto at = std::lower_bound(
      entries_.begin(), entries_.end(), fingerprint,
      [](const BaselineEntry& entry, uint64_t value) { return entry.fingerprint < value; });
  for (; at != entries_.end() && at->fingerprint == fingerprint; ++at) {
    const auto k = static_cast<size_t>(at - entries_.begin());
    if (matched_[k] || at->check != check_info(check).name) continue;
    matched_[k] = true;
    ++left_out_;
    return true;
  }
  return false;
}

void BaselineRun::record(uint64_t fingerprint, Check check, int32_t file) {
  // The file number indexes uris unchecked, so its URI must be there before the call.
  recorded_now_.push_back(
      {fingerprint, std::string(check_info(check).name), uris[static_cast<size_t>(file)]});
}

int64_t BaselineRun::gone(const std::vector<std::string>& checked) const {
  int64_t count = 0;
  for (size_t k = 0; k < entries_.size(); ++k) {
    // Unused entries of files not in checked do not count, so a run over some of the files does
    // not report the others' entries as gone.
    if (!matched_[k] &&
        std::find(checked.begin(), checked.end(), entries_[k].file) != checked.end()) {
      ++count;
    }
  }
  return count;
}

}  // namespace kalvo
