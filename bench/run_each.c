/* Runs a program once for each name, one run after the other, as make or Ninja run a
 * preprocessor once for each source of a code base: for bench/compare's code-base workload.
 *
 *   run_each NAMES PROGRAM [ARG...]
 *
 * NAMES is a file of names, one a line; in each ARG every "{}" stands for the name. The
 * runs inherit the working folder, standard input and output. The exit status is 0 when
 * every run exited with 0; else the first failing run is named on standard error and its
 * status returned. Each run costs the same fork and exec for every program measured, so the
 * runner adds the same to each side of a comparison.
 */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

enum { kMaxArgs = 64, kMaxArg = 4096 };

/* `pattern` with every "{}" replaced by `name`, into `out`; 0 when it does not fit. */
static int expand(const char* pattern, const char* name, char* out) {
  size_t used = 0;
  const size_t name_length = strlen(name);
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (p[0] == '{' && p[1] == '}') {
      if (used + name_length >= kMaxArg) return 0;
      memcpy(out + used, name, name_length);
      used += name_length;
      ++p;
    } else {
      if (used + 1 >= kMaxArg) return 0;
      out[used++] = *p;
    }
  }
  out[used] = '\0';
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 3 || argc - 2 >= kMaxArgs) {
    fprintf(stderr, "usage: run_each NAMES PROGRAM [ARG...]\n");
    return 2;
  }
  FILE* names = fopen(argv[1], "r");
  if (names == NULL) {
    perror(argv[1]);
    return 2;
  }
  static char storage[kMaxArgs][kMaxArg];
  char* args[kMaxArgs + 1];
  char name[kMaxArg];
  while (fgets(name, sizeof name, names) != NULL) {
    name[strcspn(name, "\r\n")] = '\0';
    if (name[0] == '\0') continue;
    int count = 0;
    for (int i = 2; i < argc; ++i, ++count) {
      if (!expand(argv[i], name, storage[count])) {
        fprintf(stderr, "run_each: an argument for %s is too long\n", name);
        return 2;
      }
      args[count] = storage[count];
    }
    args[count] = NULL;
    const pid_t child = fork();
    if (child < 0) {
      perror("fork");
      return 2;
    }
    if (child == 0) {
      execv(args[0], args);
      perror(args[0]);
      _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
      perror("waitpid");
      return 2;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fprintf(stderr, "run_each: %s %s failed (status %d)\n", args[0], name, status);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
    }
  }
  fclose(names);
  return 0;
}
