/* The floor of the console contract: the least that any program must spend which shows
 * a progress record before every read of a line, handed to the operating system before
 * the read, and copies the lines to a file with CR LF line ends. It reads and writes in
 * blocks of 64 KiB, as kalvo does, and does nothing else: no synonyms, no splitting, no
 * trailing blanks removed, no banner.
 *
 *   floor INPUT OUTPUT
 *
 * The progress record is CR and the 26 characters "Reading line " NNNNNNNNNN "..."; the
 * number counts the reads, the one that meets the end of the input included. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 64 * 1024 };

static char in_block[kBlock];
static char out_block[kBlock + 512];
static size_t out_used;
static int out_fd;

static void write_all(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    const ssize_t written = write(fd, bytes, n);
    if (written <= 0) {
      perror("floor: write");
      _exit(1);
    }
    bytes += written;
    n -= (size_t)written;
  }
}

static void put(const char* bytes, size_t n) {
  if (out_used + n > kBlock) {
    write_all(out_fd, out_block, out_used);
    out_used = 0;
  }
  if (n > kBlock) {
    write_all(out_fd, bytes, n);
    return;
  }
  memcpy(out_block + out_used, bytes, n);
  out_used += n;
}

/* "\rReading line " is 14 bytes; the number takes bytes 14 to 23. */
static char progress[27] = "\rReading line           ...";

static void show_progress(void) {
  int i = 23;
  while (i >= 14 && progress[i] == '9') progress[i--] = '0';
  if (i >= 14) progress[i] = progress[i] == ' ' ? '1' : (char)(progress[i] + 1);
  write_all(1, progress, sizeof progress);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: floor INPUT OUTPUT\n");
    return 2;
  }
  const int in_fd = open(argv[1], O_RDONLY);
  out_fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in_fd < 0 || out_fd < 0) {
    perror("floor: open");
    return 1;
  }
  size_t pos = 0;
  size_t end = 0;
  int at_end = 0;
  for (;;) {
    show_progress();
    /* One line: the bytes up to the next LF, less a CR in front of it. */
    int got_any = 0;
    int held_cr = 0; /* a CR at the end of a block, put only if no LF follows it */
    for (;;) {
      if (pos == end) {
        if (at_end) break;
        const ssize_t got = read(in_fd, in_block, kBlock);
        if (got < 0) {
          perror("floor: read");
          return 1;
        }
        pos = 0;
        end = (size_t)got;
        if (got == 0) {
          at_end = 1;
          break;
        }
      }
      got_any = 1;
      const char* start = in_block + pos;
      const char* lf = memchr(start, '\n', end - pos);
      if (held_cr && *start != '\n') put("\r", 1);
      held_cr = 0;
      if (lf == NULL) {
        size_t n = end - pos;
        if (start[n - 1] == '\r') {
          held_cr = 1;
          --n;
        }
        put(start, n);
        pos = end;
        continue;
      }
      size_t n = (size_t)(lf - start);
      pos += n + 1;
      if (n > 0 && start[n - 1] == '\r') --n;
      put(start, n);
      break;
    }
    if (held_cr) put("\r", 1);
    if (!got_any) break;
    put("\r\n", 2);
  }
  write_all(out_fd, out_block, out_used);
  close(out_fd);
  return 0;
}
