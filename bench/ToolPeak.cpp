// An authoring tool started by a production bench's run through a link named after the tool:
// runs the real tool of that name with the same arguments and notes its peak memory in
// "peaks.log" beside the link. Measured in the tool's own parent, the figure is the tool's: the
// getrusage figure of a child of the run would count the run it was spawned from.
//
// A program of its own, with no library beyond the C one: the link once led to the bench itself,
// whose start (Qt, FFmpeg and the application's libraries) put about 0.09 s before every tool of
// ours that the reference, which runs its tools directly, does not pay.
//
// One thread; exits with the tool's status (127 when it cannot be started).

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

int main(int, char **argv)
{
    const std::string called = argv[0];
    const size_t slash = called.rfind('/');
    const std::string name = slash == std::string::npos ? called : called.substr(slash + 1);
    const std::string folder
        = slash == std::string::npos ? std::string(".") : called.substr(0, slash);
    std::string real;
    for (const char *dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
        const std::string candidate = std::string(dir) + '/' + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            real = candidate;
            break;
        }
    }
    if (real.empty())
        return 127;
    argv[0] = real.data();
    pid_t pid = -1;
    if (posix_spawn(&pid, real.c_str(), nullptr, nullptr, argv, environ) != 0)
        return 127;
    int status = 0;
    rusage usage{};
    pid_t waited = -1;
    do
        waited = wait4(pid, &status, 0, &usage);
    while (waited < 0 && errno == EINTR);
    if (waited != pid)
        return 127;
    if (FILE *log = std::fopen((folder + "/peaks.log").c_str(), "a")) {
        std::fprintf(log, "%s %ld\n", name.c_str(), usage.ru_maxrss);
        std::fclose(log);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
