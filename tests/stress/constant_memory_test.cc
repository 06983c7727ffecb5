// Constant memory: a run over more than 1 GiB of generated input keeps its peak resident
// memory under a fixed bound, no higher than a run over a few lines, and still writes
// every record. KALVO_MEMORY_TEST_BYTES sets another input size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "child_run.h"
#include "reference.h"

namespace kalvo::stress {
namespace {

namespace fs = std::filesystem;

// Peak resident memory allowed to the run, whatever the input: the binary, the C and C++
// runtime, and the program's static areas.
constexpr int64_t kBoundKiB = 6 * 1024;
// The most a long run may exceed a short one by: page-cache noise, nothing per line.
constexpr int64_t kGrowthKiB = 256;

const std::string kSynonyms = "/ALPHA/GAMMA(1)/\n/BETA/B/\n/GAMMA/G/\n";

// One round of lines that passes through every branch of the pipeline.
std::string round_of_lines() {
  std::string round;
  round += "*: a line for the preprocessor alone\r\n";
  round += "C     a comment with ALPHA; left alone " + std::string(150, 'c') + "\r\n";
  round += "      X = ALPHA + BETA; Y = ALPHA%      CALL F(X, Y)\r\n";
  round += "      " + std::string(200, 'B') + "\r\n";
  round += "      CALL LONG(" + std::string(300, 'L') + ")\n";
  round += "\r\n";
  return round;
}

size_t lines_in(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n' ? 1 : 0;
  return n;
}

ChildResult run_rounds(const fs::path& folder, const std::string& round, uint64_t rounds) {
  {
    std::ofstream input(folder / "prog.kvx", std::ios::binary | std::ios::trunc);
    std::string chunk;
    while (chunk.size() < (1u << 20)) chunk += round;
    const uint64_t per_chunk = chunk.size() / round.size();
    uint64_t left = rounds;
    for (; left >= per_chunk; left -= per_chunk) {
      input.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    for (; left > 0; --left) input.write(round.data(), static_cast<std::streamsize>(round.size()));
    if (!input) ADD_FAILURE() << "cannot write the input";
  }
  write_file(folder / "kalvo.syn", kSynonyms);
  return run_child(setup_in(folder, [&](ChildSetup& s) { s.console_tail = 4096; }));
}

// The output must be the output of one round, `rounds` times over.
void expect_rounds(const fs::path& output, const std::string& round_output, uint64_t rounds) {
  EXPECT_EQ(fs::file_size(output), round_output.size() * rounds);
  std::ifstream in(output, std::ios::binary);
  std::string block(round_output.size(), '\0');
  for (uint64_t r = 0; r < rounds; ++r) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    if (block != round_output) {
      ADD_FAILURE() << "round " << r << " of the output differs";
      return;
    }
  }
}

TEST(ConstantMemory, OverMoreThanOneGiBOfInput) {
  uint64_t bytes = uint64_t{1} << 30;
  if (const char* wanted = std::getenv("KALVO_MEMORY_TEST_BYTES")) bytes = std::stoull(wanted);
  const std::string round = round_of_lines();
  const uint64_t rounds = bytes / round.size() + 1;
  const std::string round_output = reference::run(&kSynonyms, round).output;

  Scratch small("memory-small");
  const ChildResult few = run_rounds(small.path(), round, 1);
  ASSERT_EQ(few.status, 0);

  Scratch big("memory-big");
  const ChildResult many = run_rounds(big.path(), round, rounds);
  ASSERT_EQ(many.status, 0) << many.error;
  const uint64_t lines = lines_in(round) * rounds;
  EXPECT_TRUE(many.console.ends_with(
      "\rReading line " + reference::iw(static_cast<int64_t>(lines + 1), 10) + "...\r" +
      std::string(26, ' ') + "\r\nStop - Program terminated.\r\n\r\n"));
  expect_rounds(big.path() / "prog.for", round_output, rounds);

  std::printf(
      "input %llu bytes in %llu lines; peak resident memory %lld KiB (%lld KiB for %zu lines)\n",
      static_cast<unsigned long long>(round.size() * rounds),
      static_cast<unsigned long long>(lines), static_cast<long long>(many.peak_rss_kib),
      static_cast<long long>(few.peak_rss_kib), lines_in(round));
  EXPECT_LE(many.peak_rss_kib, kBoundKiB);
  EXPECT_LE(many.peak_rss_kib, few.peak_rss_kib + kGrowthKiB);
}

}  // namespace
}  // namespace kalvo::stress
