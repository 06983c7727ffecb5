// The whole run, in-process, on an arbitrary kalvo.syn and input: the exit status, the
// console bytes and the output file are those of the plain model (so the status is one of
// the table's and the output a sequence of CR LF records), an existing output file keeps
// its content when no record is written, and the files read are left as they were.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "driver/program_run.h"
#include "fuzz_support.h"
#include "io/command_line.h"
#include "io/console.h"
#include "io/stop.h"
#include "reference.h"

namespace {

int g_console = -1;
std::string g_folder;

// The folder goes when the fuzzing process ends normally (libFuzzer's time limit).
void remove_folder() {
  for (const char* name : {"prog.kvx", "prog.for", "kalvo.syn"}) std::remove(name);
  if (chdir("/") == 0) rmdir(g_folder.c_str());
}

void write_file(const char* name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

bool read_file(const char* name, std::string& bytes) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Each fuzzing process works in a folder of its own, in memory where there is one.
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
  g_folder = std::string(base != nullptr ? base : "/tmp") + "/kalvo-fuzz-XXXXXX";
  if (mkdtemp(g_folder.data()) == nullptr || chdir(g_folder.c_str()) != 0) std::abort();
  std::atexit(remove_folder);
  g_console = kalvo::fuzz::memory_file("console");
  static const char* const argv[] = {"kalvo", "prog"};
  kalvo::set_arguments(2, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool with_synonyms = in.ConsumeBool();
  const bool with_old_output = in.ConsumeBool();
  const std::string synonyms = in.ConsumeRandomLengthString(size);
  const std::string input = in.ConsumeRemainingBytesAsString();

  std::remove("prog.for");
  std::remove("kalvo.syn");
  if (with_synonyms) write_file("kalvo.syn", synonyms);
  write_file("prog.kvx", input);
  const std::string old_output = "old content\r\n";
  if (with_old_output) write_file("prog.for", old_output);

  kalvo::fuzz::clear(g_console);
  kalvo::console_state() = {g_console, false};
  int status = -1;
  try {
    kalvo::run_program();
  } catch (const kalvo::Stop& stop) {
    status = stop.exit_status;
  }
  kalvo::console_state() = {1, false};

  const kalvo::reference::Run expected =
      kalvo::reference::run(with_synonyms ? &synonyms : nullptr, input);
  FUZZ_CHECK(status == expected.status);
  FUZZ_CHECK(kalvo::fuzz::content(g_console) == expected.console);
  std::string output;
  FUZZ_CHECK(read_file("prog.for", output));
  if (with_old_output && expected.output.empty()) {
    FUZZ_CHECK(output == old_output);
  } else {
    FUZZ_CHECK(output == expected.output);
  }
  FUZZ_CHECK(output.empty() || output.ends_with("\r\n"));
  std::string after;
  FUZZ_CHECK(read_file("prog.kvx", after) && after == input);
  if (with_synonyms) FUZZ_CHECK(read_file("kalvo.syn", after) && after == synonyms);
  return 0;
}
