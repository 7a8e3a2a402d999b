#include "testsupport/FfmpegProgram.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fixtures {

namespace {

// DVD-compliant streams take the longest; two minutes leaves room on a loaded machine.
constexpr int kTimeoutMs = 120000;

// Runs program with arguments and answers its exit code (-1: it did not start, did not end in
// time or was killed); *errors gets what it wrote to stderr. A plain fork and exec rather than
// QProcess: Qt starts its children in the parent's memory until they exec, which the thread
// sanitizer cannot follow (it then takes the starting thread's later hand-overs for races), while
// it follows a fork.
int runProgram(const QString &program, const QStringList &arguments, QByteArray *errors)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        *errors = "cannot find " + program.toLocal8Bit();
        return -1;
    }
    // Everything the child needs is made before the fork: after it, only exec-safe calls.
    std::vector<QByteArray> bytes{path.toLocal8Bit()};
    for (const QString &argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        *errors = "cannot make a pipe";
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        *errors = "cannot fork";
        return -1;
    }
    if (pid == 0) {
        const int nothing = ::open("/dev/null", O_RDWR);
        ::dup2(nothing, 0);
        ::dup2(nothing, 1);
        ::dup2(pipeFds[1], 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    QElapsedTimer clock;
    clock.start();
    bool timedOut = false;
    for (;;) {
        const qint64 left = kTimeoutMs - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd readable{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // the child closed its end: it has ended (or is about to)
        errors->append(buffer, qsizetype(got));
    }
    ::close(pipeFds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

bool runFfmpeg(const QStringList &args, const QString &output, QString *error)
{
    QByteArray errors;
    const int code = runProgram(QStringLiteral("ffmpeg"),
                                QStringList{QStringLiteral("-y"),
                                            QStringLiteral("-hide_banner"),
                                            QStringLiteral("-loglevel"),
                                            QStringLiteral("error")}
                                    + args,
                                &errors);
    if (code != 0 || !QFileInfo::exists(output)) {
        if (error)
            *error = QStringLiteral("ffmpeg %1 failed (exit %2): %3")
                         .arg(args.join(QLatin1Char(' ')))
                         .arg(code)
                         .arg(QString::fromLocal8Bit(errors));
        return false;
    }
    return true;
}

} // namespace fixtures
