// startup_time: how long a whole process takes, as a median of many runs,
// next to /bin/true. The two commands take turns, so that a change in the
// machine's load touches both alike. Standard output goes to /dev/null.
//
//   startup_time [RUNS] -- COMMAND [ARGUMENTS...]
//   startup_time 2000 -- build/release/zymapp /?
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

// One run of `argv` in microseconds, or a negative value when it failed.
double RunOnce(char** argv, const posix_spawn_file_actions_t& actions) {
  const auto start = std::chrono::steady_clock::now();
  pid_t child;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

double Median(std::vector<double>& values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int separator = 1;
  while (separator < argc && std::strcmp(argv[separator], "--") != 0) ++separator;
  if (separator + 1 >= argc) {
    std::fprintf(stderr, "usage: startup_time [RUNS] -- COMMAND [ARGUMENTS...]\n");
    return 2;
  }
  const int runs = separator > 1 ? std::atoi(argv[1]) : 2000;
  char** command = argv + separator + 1;
  char truePath[] = "/bin/true";
  char* reference[] = {truePath, nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  std::vector<double> ours, theirs;
  for (int run = 0; run < runs; ++run) {
    const double a = RunOnce(command, actions);
    const double b = RunOnce(reference, actions);
    if (a < 0 || b < 0) {
      std::fprintf(stderr, "startup_time: a run failed\n");
      return 1;
    }
    ours.push_back(a);
    theirs.push_back(b);
  }
  const double mine = Median(ours), base = Median(theirs);
  std::printf("%s: %.0f us, /bin/true: %.0f us (medians of %d runs each): %.2f x\n", command[0],
              mine, base, runs, mine / base);
  return 0;
}
