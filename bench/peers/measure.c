/* Runs a command and writes what it cost: "WALL_S CPU_S PEAK_BYTES" to FIGURES. A Python parent
 * cannot measure the peak memory itself: a child's peak counts the memory of the process it
 * was forked from, so the command is started from this small one instead.
 *   measure FIGURES STDOUT COMMAND [ARGUMENT...]   (STDOUT "-" is /dev/null) */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: measure FIGURES STDOUT COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const char *out = strcmp(argv[2], "-") == 0 ? "/dev/null" : argv[2];
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) < 0) return 1;
  clock_gettime(CLOCK_MONOTONIC, &end);
  FILE *figures = fopen(argv[1], "w");
  if (!figures) return 1;
  double wall = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  double cpu = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  fprintf(figures, "%.6f %.6f %ld\n", wall, cpu, usage.ru_maxrss * 1024L);
  fclose(figures);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
