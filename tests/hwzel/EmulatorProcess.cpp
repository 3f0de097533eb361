/*
 * Runs the emulator program with pipes on its standard input and output; a reader thread splits
 * its output into lines, kept under FLock, and wakes waiters through FChanged after each read.
 * Control writes one line and waits for its "done" echo, and frames are parsed anew from the
 * "frame" lines on each call, not stored. The constructor takes the first line as the device path
 * when it starts with "/dev/". Destruction closes the input, waits for the child or kills it, then
 * joins the reader before closing the output.
 */
#include "EmulatorProcess.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "TestSupport.h"
#include "platform/ui/Application.h"

TEmulatorProcess::TEmulatorProcess(const std::vector<std::string>& Options)
{
    int ToChild[2], FromChild[2];
    // When either pipe fails, the object keeps FPid, FIn and FOut at -1 with no reader thread, so
    // Device is empty and Signal gives false.
    if (::pipe2(ToChild, O_CLOEXEC) != 0 || ::pipe2(FromChild, O_CLOEXEC) != 0) return;
    const std::string Program = ProgramDir() + "/trough-emulator";
    std::vector<char*> Argv;
    Argv.push_back(const_cast<char*>(Program.c_str()));
    std::vector<std::string> Arguments = Options;
    // The default is added only when the caller's options lack "--speed-up": no options become
    // {"--speed-up", "50"}.
    if (std::find(Arguments.begin(), Arguments.end(), "--speed-up") == Arguments.end())
        Arguments.insert(Arguments.end(), {"--speed-up", SpeedUp});
    for (const std::string& O : Arguments) Argv.push_back(const_cast<char*>(O.c_str()));
    Argv.push_back(nullptr);
    // The child reads one pipe as its input (0) and writes the other as its output (1); the
    // originals carry O_CLOEXEC and vanish at exec.
    posix_spawn_file_actions_t Actions;
    ::posix_spawn_file_actions_init(&Actions);
    ::posix_spawn_file_actions_adddup2(&Actions, ToChild[0], 0);
    ::posix_spawn_file_actions_adddup2(&Actions, FromChild[1], 1);
    ::posix_spawn_file_actions_addclose(&Actions, ToChild[1]);
    ::posix_spawn_file_actions_addclose(&Actions, FromChild[0]);
    pid_t Pid = -1;
    if (::posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), environ) == 0) FPid = Pid;
    ::posix_spawn_file_actions_destroy(&Actions);
    ::close(ToChild[0]);
    ::close(FromChild[1]);
    FIn = ToChild[1];
    FOut = FromChild[0];
    // The thread must run before WaitFor, since only it fills FLines.
    FReader = std::thread([this] { ReadLoop(); });
    // Waits for the first line; a timeout is ignored, leaving FDevice empty.
    WaitFor([](const std::vector<std::string>& L) { return !L.empty(); }, ConditionWaitMs);
    std::lock_guard<std::mutex> Lock(FLock);
    if (!FLines.empty() && FLines[0].rfind("/dev/", 0) == 0) FDevice = FLines[0];
}

TEmulatorProcess::~TEmulatorProcess()
{
    if (FIn >= 0) ::close(FIn);
    if (FPid > 0) {
        int Status = 0;
        // Polls up to 200 times 10 ms, about two seconds, before SIGKILL and a blocking wait.
        for (int i = 0; i < 200 && ::waitpid(FPid, &Status, WNOHANG) == 0; ++i) ::usleep(10000);
        if (::waitpid(FPid, &Status, WNOHANG) == 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, &Status, 0);
        }
    }
    // Joined after the child is gone: its exit closes the pipe's write end, so read returns 0 and
    // the loop ends.
    if (FReader.joinable()) FReader.join();
    if (FOut >= 0) ::close(FOut);
}

bool TEmulatorProcess::Signal(int Number) const { return FPid > 0 && ::kill(FPid, Number) == 0; }

void TEmulatorProcess::ReadLoop()
{
    // Holds a partial line across reads; a last line without a newline is never stored.
    std::string Pending;
    char Buffer[4096];
    for (;;) {
        const ssize_t N = ::read(FOut, Buffer, sizeof Buffer);
        if (N <= 0) break;
        Pending.append(Buffer, static_cast<std::size_t>(N));
        std::size_t End;
        std::lock_guard<std::mutex> Lock(FLock);
        while ((End = Pending.find('\n')) != std::string::npos) {
            FLines.push_back(Pending.substr(0, End));
            Pending.erase(0, End + 1);
        }
        FChanged.notify_all();
    }
}

bool TEmulatorProcess::WaitFor(const std::function<bool(const std::vector<std::string>&)>& Done, unsigned TimeoutMs)
{
    std::unique_lock<std::mutex> Lock(FLock);
    // Done is checked under the lock before waiting and at each wakeup; false when the time runs
    // out with Done still false.
    return FChanged.wait_for(Lock, std::chrono::milliseconds(TimeoutMs), [&] { return Done(FLines); });
}

bool TEmulatorProcess::WaitHeld(std::size_t Count, unsigned TimeoutMs)
{
    return WaitFor(
        [Count](const std::vector<std::string>& Lines) {
            return static_cast<std::size_t>(std::count(Lines.begin(), Lines.end(), "held")) >= Count;
        },
        TimeoutMs);
}

bool TEmulatorProcess::Control(const std::string& Line, unsigned TimeoutMs)
{
    const std::string Text = Line + "\n";
    if (::write(FIn, Text.data(), Text.size()) != static_cast<ssize_t>(Text.size())) return false;
    // Any earlier line counts, so repeating a control line may return at once on the first echo.
    const std::string Done = "done " + Line;
    return WaitFor(
        [&](const std::vector<std::string>& L) {
            for (const std::string& S : L)
                if (S == Done) return true;
            return false;
        },
        TimeoutMs);
}

std::vector<std::string> TEmulatorProcess::Lines() const
{
    std::lock_guard<std::mutex> Lock(FLock);
    return FLines;
}

std::size_t TEmulatorProcess::CountLines(const std::string& Prefix) const
{
    std::lock_guard<std::mutex> Lock(FLock);
    std::size_t Count = 0;
    for (const std::string& S : FLines) Count += S.rfind(Prefix, 0) == 0;
    return Count;
}

std::vector<std::string> TEmulatorProcess::FrameTexts() const
{
    std::vector<std::string> Result;
    for (const TFrame& F : Frames()) Result.push_back(F.Bytes);
    return Result;
}

std::vector<std::string> TEmulatorProcess::Payloads(std::size_t From) const
{
    std::vector<std::string> Result;
    const std::vector<TFrame> All = Frames();
    for (std::size_t i = From; i < All.size(); ++i) {
        const std::string& Bytes = All[i].Bytes;
        const std::size_t End = Bytes.find('$');
        // The payload runs from offset 4 to the first '$': "abcd06 01$x" gives "06 01".
        if (Bytes.size() <= 4 || End == std::string::npos) continue;
        Result.push_back(Bytes.substr(4, End - 4));
    }
    return Result;
}

std::vector<std::string> TEmulatorProcess::FrameTexts(std::size_t Count) const
{
    // Pumps the program's messages instead of blocking; gives whatever is logged when the wait
    // runs out.
    Application->ProcessMessagesUntil([&] { return Frames().size() >= Count; }, ConditionWaitMs);
    return FrameTexts();
}

std::vector<TEmulatorProcess::TFrame> TEmulatorProcess::Frames() const
{
    std::vector<TFrame> Result;
    for (const std::string& S : Lines()) {
        if (S.rfind("frame ", 0) != 0) continue;
        // The time is the text between "frame " and the next blank; stoll throws if it is not a
        // number.
        const std::size_t Blank = S.find(' ', 6);
        Result.push_back(TFrame{std::stoll(S.substr(6, Blank - 6)), S.substr(Blank + 1)});
    }
    return Result;
}

bool TEmulatorProcess::WaitForFrames(std::size_t Count, unsigned TimeoutMs)
{
    return WaitFor(
        [&](const std::vector<std::string>& L) {
            std::size_t N = 0;
            for (const std::string& S : L) N += S.rfind("frame ", 0) == 0;
            return N >= Count;
        },
        TimeoutMs);
}
