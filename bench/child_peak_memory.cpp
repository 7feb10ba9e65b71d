// child-peak-memory OUT PROGRAM [ARGUMENT...]: runs the program, its standard output going nowhere, and writes its
// peak resident memory in kilobytes into the file OUT, then on a second line the processor seconds it used (user and
// system); exits with 1 when the program could not run or failed.
// A benchmark program that starts a program itself cannot measure it: the peak a process reports survives exec, and
// a child of posix_spawn shares its parent's memory until it execs, so the child would report the benchmark's own
// peak. Started from this small program, the child reports its own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: child-peak-memory OUT PROGRAM [ARGUMENT...]\n");
    return 1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[2], &actions, nullptr, argv + 2, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return 1;
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    return 1;
  }
  const double seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  const bool written = std::fprintf(out, "%ld\n%.6f\n", usage.ru_maxrss, seconds) > 0;
  return std::fclose(out) == 0 && written ? 0 : 1;
}
