// Writes one seeded workload: prog.kvx and kalvo.syn with all 100 definitions (a table of
// k synonyms is its first k lines).
//
//   make_workload typical|worst|prefix-typical|prefix-worst|dense LINES SEED FOLDER
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "workload.h"

namespace {

bool write_file(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes first in the condition so that the file is closed even after a short write. Its
  // result counts as well, because buffered bytes may fail only when they are flushed here.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kalvo::bench;
  const Shape shapes[] = {Shape::typical, Shape::worst, Shape::prefix_typical, Shape::prefix_worst,
                          Shape::dense};
  // Stays null both for a wrong number of arguments and for an unknown shape name, so one check
  // covers the two.
  const Shape* shape = nullptr;
  if (argc == 5) {
    for (const Shape& s : shapes) {
      if (std::strcmp(argv[1], shape_name(s)) == 0) shape = &s;
    }
  }
  if (shape == nullptr) {
    std::fprintf(
        stderr,
        "usage: make_workload typical|worst|prefix-typical|prefix-worst|dense LINES SEED FOLDER\n");
    return 2;
  }
  // Text without a leading number gives 0: LINES of "x" makes an empty prog.kvx.
  const auto lines = static_cast<int32_t>(std::strtol(argv[2], nullptr, 10));
  const auto seed = static_cast<uint64_t>(std::strtoull(argv[3], nullptr, 10));
  const std::string folder = argv[4];

  const Workload workload = make_workload(*shape, lines, seed);
  std::string source;
  for (const std::string& line : workload.lines) {
    source += line;
    source += "\r\n";
  }
  // The folder must exist already. If prog.kvx fails, kalvo.syn isn't tried.
  if (!write_file(folder + "/prog.kvx", source) ||
      !write_file(folder + "/kalvo.syn", synonym_file(workload.synonyms, 100))) {
    std::perror(folder.c_str());
    return 1;
  }
  return 0;
}
