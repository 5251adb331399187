// The mail agent run with posix_spawn: its arguments fixed, its standard
// input a pipe, SIGPIPE back at its default for it.
#include "spoolctl/mail_agent.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "spool/spool.h"

extern char** environ;

bool HandToMailAgent(const std::string& sendmail, std::string_view message, std::string& error) {
  int input[2];
  if (pipe2(input, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::string program = sendmail;
  std::string ignoreDots = "-oi", recipientsFromHeaders = "-t";
  char* arguments[] = {program.data(), ignoreDots.data(), recipientsFromHeaders.data(), nullptr};
  pid_t agent = 0;
  const int spawned =
      posix_spawn(&agent, sendmail.c_str(), &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(input[0]);
  if (spawned != 0) {
    close(input[1]);
    error = "cannot run the mail agent " + sendmail + ": " + std::strerror(spawned);
    return false;
  }
  const bool written = WriteAll(input[1], message);
  close(input[1]);
  int status = 0;
  pid_t waited = 0;
  while ((waited = waitpid(agent, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited != agent) {
    error = "cannot wait for the mail agent " + sendmail + ": " + std::strerror(errno);
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && written) return true;
  if (WIFEXITED(status))
    error =
        "the mail agent " + sendmail + " exited with status " + std::to_string(WEXITSTATUS(status));
  else
    error =
        "the mail agent " + sendmail + " was ended by signal " + std::to_string(WTERMSIG(status));
  if (!written) error += " before it took the whole message";
  return false;
}
