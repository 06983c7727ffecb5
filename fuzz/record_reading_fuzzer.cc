// Record reading over arbitrary bytes, the reads cut into arbitrary sizes: the records
// must be those of the plain model whatever the block boundaries, and the end of the
// data must stay the end.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "io/record_file.h"
#include "reference.h"

namespace {

int g_bytes = -1;
std::string g_name;
kalvo::RecordFile g_file;  // static: its block buffer is large

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kalvo::fuzz::set_content;
  if (g_bytes < 0) {
    g_bytes = kalvo::fuzz::memory_file("records");
    g_name = kalvo::fuzz::proc_name(g_bytes);
  }
  // The first bytes give the read sizes, taken in turn record by record: 1 to 254 bytes,
  // or a whole block for 0 and 255.
  const size_t schedule_length = size > 0 ? 1 + data[0] % 8 : 0;
  if (size < 1 + schedule_length) return 0;
  std::vector<size_t> schedule;
  for (size_t i = 1; i <= schedule_length; ++i) {
    schedule.push_back(data[i] == 0 || data[i] == 255 ? kalvo::kRecordBlockSize : data[i]);
  }
  const std::string stream(reinterpret_cast<const char*>(data) + 1 + schedule_length,
                           size - 1 - schedule_length);
  set_content(g_bytes, stream);
  const std::vector<std::string> expected = kalvo::reference::record_data(stream);

  FUZZ_CHECK(kalvo::open_existing(g_file, g_name) == 0);
  kalvo::Line line;
  size_t turn = 0;
  // Both forms of the read, chosen by the high bits of the first byte in turn; the second
  // also tells how many columns the data filled.
  const unsigned forms = data[0] >> 3;
  for (const std::string& data : expected) {
    g_file.read_size = schedule[turn % schedule.size()];
    line.fill('\xa5');  // columns the read leaves unset show up
    if (((forms >> (turn++ % 5)) & 1) == 0) {
      FUZZ_CHECK(kalvo::read_record(g_file, line) == 0);
    } else {
      int32_t columns = -1;
      FUZZ_CHECK(kalvo::read_record(g_file, line, columns) == 0);
      FUZZ_CHECK(columns == static_cast<int32_t>(std::min<size_t>(data.size(), line.size())));
    }
    FUZZ_CHECK(std::string(line.data(), line.size()) == kalvo::reference::padded(data));
  }
  for (int again = 0; again < 2; ++again) {
    g_file.read_size = schedule[turn++ % schedule.size()];
    line.fill('\xa5');
    int32_t columns = -1;
    FUZZ_CHECK((again == 0 ? kalvo::read_record(g_file, line)
                           : kalvo::read_record(g_file, line, columns)) == -1);
    FUZZ_CHECK(line[0] == '\xa5' && line[254] == '\xa5');  // left unchanged at the end
  }
  FUZZ_CHECK(kalvo::close_file(g_file) == 0);
  return 0;
}
