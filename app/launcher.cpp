// The launcher `vellumo`: what users, the desktop and the file associations
// start. When an instance of the program runs, it hands the command line over
// to it and ends, having loaded nothing but the C and C++ libraries, so that
// a second start takes a few milliseconds. Otherwise it replaces itself with
// the program, `vellumo-main` beside it (same process, same arguments and
// environment), which then starts as the instance. When an instance runs but
// does not take the files, the program is started with this decision, so it
// does not wait for that instance a second time.
#include "handoverwire.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The program beside this launcher.
std::string ProgramPath()
{
    std::vector<char> buf(PATH_MAX + 1);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    std::string self = n > 0 ? std::string(buf.data(), std::size_t(n)) : std::string();
    const std::size_t slash = self.find_last_of('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/vellumo-main";
}

// Replaces this process with the program; Decision (may be null) is left in
// the environment for it. Returns only when that fails.
int StartProgram(char **Argv, const char *Decision)
{
    const std::string program = ProgramPath();
    if (Decision)
        ::setenv(wire::DecisionVariable, Decision, 1);
    ::execv(program.c_str(), Argv);
    std::fprintf(stderr, "vellumo: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 127;
}

std::u16string CurrentFolder()
{
    std::vector<char> buf(PATH_MAX + 1);
    if (::getcwd(buf.data(), buf.size()))
        return wire::FileNameFromBytes(buf.data());
    const char *pwd = std::getenv("PWD");
    return wire::FileNameFromBytes(pwd ? pwd : "/");
}

} // namespace

int main(int argc, char **argv)
{
    // Help requests and the census are the program's own business.
    if (argc > 1 && (std::strcmp(argv[1], "-cmd") == 0 || std::strcmp(argv[1], "--census") == 0))
        return StartProgram(argv, nullptr);
    const std::string folder = wire::PrivateTempFolderPath();
    if (!wire::EnsurePrivateFolder(folder) || !wire::IsLockHeldByAnyone(folder, wire::InstanceLockName))
        return StartProgram(argv, nullptr);

    // An instance runs. Names travel as the file system's bytes.
    const std::u16string cwd = CurrentFolder();
    std::vector<std::u16string> params;
    for (int i = 1; i < argc; ++i)
        params.push_back(wire::AbsoluteFileParam(wire::FileNameFromBytes(argv[i]), cwd));
    const std::string frame =
        wire::EncodeFrame(wire::HandOverNumber(), params, wire::FromUtf8(wire::ActivationToken()));
    std::string error;
    switch (wire::HandOverTo(folder, frame, wire::ReadyTries, wire::ReadyIntervalMs, wire::AnswerTimeoutMs, &error)) {
    case wire::SendResult::Accepted:
        return 0;
    case wire::SendResult::NoInstance:
    case wire::SendResult::TimedOut:
        return StartProgram(argv, "further");
    case wire::SendResult::Failed:
        break;
    }
    // Never silent: with the instance gone meanwhile the program starts as the
    // instance and opens the files; else it reports the failure.
    if (!wire::IsLockHeldByAnyone(folder, wire::InstanceLockName))
        return StartProgram(argv, nullptr);
    return StartProgram(argv, ("failed:" + error).c_str());
}
