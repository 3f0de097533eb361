// Another program on the same folder: this test program run again as a process of its
// own, running one test of it that takes commands. The parent sends a command line and
// waits for its answer; the child reads commands with NextCommand and answers each with
// AnswerCommand. Closing its input ends the child as the program ends: its test returns
// and the program goes through its normal end (the application object, then the statics).
#pragma once
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class TSecondProgram {
public:
    // Starts the test named Test ("Suite.DISABLED_Name") with the extra environment.
    TSecondProgram(const std::string& Test, const std::vector<std::pair<std::string, std::string>>& Environment)
    {
        int ToChild[2], FromChild[2];
        if (::pipe2(ToChild, O_CLOEXEC) != 0) return;
        if (::pipe2(FromChild, O_CLOEXEC) != 0) {
            ::close(ToChild[0]);
            ::close(ToChild[1]);
            return;
        }
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_adddup2(&Actions, ToChild[0], 0);
        posix_spawn_file_actions_adddup2(&Actions, FromChild[1], 1);
        std::vector<std::string> Arguments = {"/proc/self/exe", "--gtest_filter=" + Test,
                                              "--gtest_also_run_disabled_tests"};
        std::vector<std::string> Variables;
        for (char** Entry = environ; *Entry; ++Entry) Variables.emplace_back(*Entry);
        for (const auto& [Name, Value] : Environment) Variables.push_back(Name + "=" + Value);
        std::vector<char*> Argv, Envp;
        for (std::string& A : Arguments) Argv.push_back(A.data());
        Argv.push_back(nullptr);
        for (std::string& V : Variables) Envp.push_back(V.data());
        Envp.push_back(nullptr);
        pid_t Pid = -1;
        if (posix_spawn(&Pid, "/proc/self/exe", &Actions, nullptr, Argv.data(), Envp.data()) == 0) FPid = Pid;
        posix_spawn_file_actions_destroy(&Actions);
        ::close(ToChild[0]);
        ::close(FromChild[1]);
        FIn = ToChild[1];
        FOut = FromChild[0];
    }

    ~TSecondProgram()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            End();
        }
        if (FOut >= 0) ::close(FOut);
    }

    TSecondProgram(const TSecondProgram&) = delete;
    TSecondProgram& operator=(const TSecondProgram&) = delete;

    bool Started() const { return FPid > 0; }
    // The running program's process id (to stop and continue it), -1 once it ended.
    pid_t Pid() const { return FPid; }

    // Sends one command and waits for its answer (false when the program ended instead).
    bool Run(const std::string& Command, std::string* Answer = nullptr) { return Send(Command) && Answered(Answer); }
    // The halves of Run, so that two programs get a command at the same moment.
    bool Send(const std::string& Command)
    {
        const std::string Line = Command + "\n";
        return FIn >= 0 && ::write(FIn, Line.data(), Line.size()) == static_cast<ssize_t>(Line.size());
    }
    bool Answered(std::string* Answer = nullptr)
    {
        for (;;) {
            const std::size_t Newline = FBuffer.find('\n');
            if (Newline != std::string::npos) {
                const std::string Got = FBuffer.substr(0, Newline);
                FBuffer.erase(0, Newline + 1);
                if (Got.rfind(AnswerMark, 0) != 0) continue;  // the test framework's own lines
                if (Answer) *Answer = Got.substr(std::string(AnswerMark).size());
                return true;
            }
            char Bytes[4096];
            const ssize_t N = ::read(FOut, Bytes, sizeof Bytes);
            if (N < 0 && errno == EINTR) continue;
            if (N <= 0) return false;
            FBuffer.append(Bytes, static_cast<std::size_t>(N));
        }
    }

    // Closes the program's input, which ends it as the program ends, without waiting.
    void CloseInput()
    {
        if (FIn >= 0) ::close(FIn);
        FIn = -1;
    }

    // Closes the program's input, which ends it as the program ends, and waits for it;
    // the exit status (-1 when it did not end by itself).
    int End()
    {
        CloseInput();
        if (FPid <= 0) return -1;
        int Status = 0;
        while (::waitpid(FPid, &Status, 0) < 0 && errno == EINTR) {}
        FPid = -1;
        return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    }

    static constexpr const char* AnswerMark = "@answer ";

private:
    pid_t FPid = -1;
    int FIn = -1;
    int FOut = -1;
    std::string FBuffer;
};

// In the second program: the next command, false when the parent closed the input.
inline bool NextCommand(std::string& Line) { return static_cast<bool>(std::getline(std::cin, Line)); }

inline void AnswerCommand(const std::string& Text)
{
    std::cout << std::flush;
    std::printf("\n%s%s\n", TSecondProgram::AnswerMark, Text.c_str());
    std::fflush(stdout);
}
