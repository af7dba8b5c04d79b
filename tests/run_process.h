#pragma once
// Runs a program in a folder and captures its exit status and output.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace foliara::testing_support {

struct ProcessResult {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// A program started in a folder, its output captured; finish() waits for it.
// inChild runs in the new process before the program (to set limits, say).
class StartedProcess {
public:
    StartedProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingDirectory,
                   const std::function<void()>& inChild = {})
        : outPath_(capture_.file("out")), errPath_(capture_.file("err")) {
        pid_ = fork();
        if (pid_ != 0) return;
        if (chdir(workingDirectory.c_str()) != 0) _exit(127);
        int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = open("/dev/null", O_RDONLY);
        dup2(out, 1);
        dup2(err, 2);
        dup2(in, 0);
        if (inChild) inChild();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    pid_t pid() const { return pid_; }
    ProcessResult finish() {
        int wstatus = 0;
        waitpid(pid_, &wstatus, 0);
        ProcessResult result;
        result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
        result.out = readFile(outPath_);
        result.err = readFile(errPath_);
        return result;
    }

private:
    TempDir capture_;
    std::string outPath_, errPath_;
    pid_t pid_ = -1;
};

inline ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                                const std::string& workingDirectory) {
    return StartedProcess(program, args, workingDirectory).finish();
}

#ifdef FOLIARA_CLI
// foliara-cli with args, in dir.
inline ProcessResult cli(const TempDir& dir, const std::vector<std::string>& args) {
    return runProcess(FOLIARA_CLI, args, dir.path().string());
}
#endif

}  // namespace foliara::testing_support
