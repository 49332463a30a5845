/* Runs a command and writes what it cost: "WALL_S CPU_S PEAK_BYTES" to FIGURES. A Python parent
 * cannot measure the peak memory itself: a child's peak counts the memory of the process it
 * was forked from, so the command is started from this small one instead.
 *
 * A program may work in processes it forks and never waits for (the preview parses in one that
 * ends with the window's). This process adopts them as they are orphaned and waits for them
 * too: the CPU time is that of every process, the peak the sum of their peaks, as if each was
 * reached at the same moment. Those still running a while after the command ended are killed.
 * The wall time ends with the command.
 *   measure FIGURES STDOUT COMMAND [ARGUMENT...]   (STDOUT "-" is /dev/null) */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* How long the processes a command left behind have to end on their own after it. */
#define STRAGGLER_SECONDS 5

static double seconds(struct timeval t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; }

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: measure FIGURES STDOUT COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const char *out = strcmp(argv[2], "-") == 0 ? "/dev/null" : argv[2];
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 1;
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    /* A group of its own, so that what it leaves running can be ended as one. */
    setpgid(0, 0);
    int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  setpgid(child, child);

  int status = 0;
  int commandEnded = 0;
  double cpu = 0;
  long peak = 0;
  struct timespec deadline = {0, 0};
  for (;;) {
    int reaped_status = 0;
    struct rusage usage;
    pid_t reaped = wait4(-1, &reaped_status, commandEnded ? WNOHANG : 0, &usage);
    if (reaped < 0 && errno == EINTR) continue;
    if (reaped < 0) break; /* no process left */
    if (reaped == 0) {
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      if (now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec)) {
        kill(-child, SIGKILL);
        deadline.tv_sec += 3600;
      }
      usleep(10000);
      continue;
    }
    cpu += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    peak += usage.ru_maxrss * 1024L;
    if (reaped == child) {
      status = reaped_status;
      commandEnded = 1;
      clock_gettime(CLOCK_MONOTONIC, &end);
      deadline = end;
      deadline.tv_sec += STRAGGLER_SECONDS;
    }
  }
  if (!commandEnded) return 1;
  FILE *figures = fopen(argv[1], "w");
  if (!figures) return 1;
  double wall = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  fprintf(figures, "%.6f %.6f %ld\n", wall, cpu, peak);
  fclose(figures);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
