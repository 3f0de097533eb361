/*
 * Tests that WriteFileAtomically either replaces a file whole or leaves the previous contents and
 * reports why, including under a small file-size limit. They also cover an ini file whose writes
 * fail being reported in a single error box, and RemoveStaleTemporaryFiles deleting only temporary
 * files whose writer is gone. Forked children isolate per-process limits and let one writer be
 * killed mid-write while another runs. FilesIn is the shared check that no temporary file is left
 * behind.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/base/IniFiles.h"
#include "platform/base/Strings.h"

namespace {

// Counts every entry whose name does not start with a dot, which skips "." and "..". Subfolders
// count too, so a folder left in place shows up in the total.
int FilesIn(const std::string& Folder)
{
    int count = 0;
    DIR* dir = opendir(Folder.c_str());
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    closedir(dir);
    return count;
}

}  // namespace

TEST(WriteFileAtomically, ReplacesTheFileWhole)
{
    TTempDir dir;
    WriteFileText(dir.File("zel.ini"), "old");
    std::string error;
    EXPECT_TRUE(WriteFileAtomically(dir.File("zel.ini"), "new contents", &error)) << error;
    EXPECT_EQ(ReadFileText(dir.File("zel.ini")), "new contents");
    EXPECT_EQ(FilesIn(dir.Path()), 1);
}

TEST(WriteFileAtomically, AWriteCutShortKeepsThePreviousFileAndSaysSo)
{
    TTempDir dir;
    WriteFileText(dir.File("zel.ini"), "[Common]\nDeviceType=ZEL\n");
    std::string error;
    bool written = true;
    {
        // The limit is scoped to this block, so the later read-back is not held to it; 4096 bytes
        // is far over 64.
        TFileSizeLimit limit(64);
        written = WriteFileAtomically(dir.File("zel.ini"), std::string(4096, 'x'), &error);
    }
    EXPECT_FALSE(written);
    // The reason must name the target file, not just the temporary one.
    EXPECT_NE(error.find("zel.ini"), std::string::npos) << error;
    EXPECT_EQ(ReadFileText(dir.File("zel.ini")), "[Common]\nDeviceType=ZEL\n");
    EXPECT_EQ(FilesIn(dir.Path()), 1) << "no temporary file is left behind";
}

TEST(WriteFileAtomically, AFolderThatDoesNotExistFailsWithAReason)
{
    TTempDir dir;
    std::string error;
    // The parent folder "missing" does not exist, so even the temporary file cannot be created.
    EXPECT_FALSE(WriteFileAtomically(dir.File("missing/zel.ini"), "x", &error));
    EXPECT_FALSE(error.empty());
}

TEST(WriteFileAtomically, ASettingsFileThatCannotBeWrittenIsToldOnceAndKeepsItsKeys)
{
    TTempDir dir;
    WriteFileText(dir.File("zel.ini"), "[Common]\nDeviceType=ZEL\n");
    TIniFile ini(dir.File("zel.ini"));
    TDialogRecorder boxes;
    {
        TFileSizeLimit limit(16);
        // Two writes fail here, yet exactly one error box is expected. The key already on disk
        // must still read back afterwards.
        ini.WriteString("Common", "HLFileName", "hwzel.so");
        ini.WriteString("Common", "FilerDllFileName", "zelfiler.so");
    }
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text.rfind("Unable to write to " + dir.File("zel.ini"), 0), 0u)
        << boxes.Requests[0].Text;
    EXPECT_EQ(boxes.Requests[0].Flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(ini.ReadString("Common", "DeviceType", ""), "ZEL");
    EXPECT_EQ(ReadFileText(dir.File("zel.ini")), "[Common]\nDeviceType=ZEL\n");
}

TEST(WriteFileAtomically, AWriteOverTheFileSizeLimitFailsInsteadOfEndingTheProgram)
{
    // The program's own handling of the size-limit signal, as its application object
    // sets it up; the write runs in a child so that a fault ends the child alone.
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    WriteFileText(file, "[Common]\nDeviceType=ZEL\n");
    // 1 << 20 is 1 MiB, well over the 4096-byte soft limit set in the child.
    const std::string big(1 << 20, 'x');
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only the child's soft limit is lowered, so the test process keeps writing freely. Past
        // the limit, the default action of the size-limit signal would end the child, not return
        // an error.
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool written = WriteFileAtomically(file, big, &error);
        // Exit code 0 means the write failed with the "File too large" reason. _exit skips the
        // test framework's exit handlers in the forked copy.
        _exit(!written && error.find("File too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal means the size-limit signal was not handled; its number is
    // printed.
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    EXPECT_EQ(ReadFileText(file), "[Common]\nDeviceType=ZEL\n");
    EXPECT_EQ(FilesIn(dir.Path()), 1) << "no temporary file is left behind";
}

TEST(TemporaryFiles, ThoseLeftByAnInterruptedWriteAreRemovedAndNothingElse)
{
    TTempDir dir;
    // mkstemp rewrites each template in place, so first and second hold real file names. Their
    // files are closed at once with no writer alive, making them the two stale files expected
    // below.
    const std::string stale = TemporaryFileTemplate(dir.File("zel.ini"));
    std::string first = stale, second = TemporaryFileTemplate(dir.File("zel20061231.mps"));
    close(mkstemp(first.data()));
    close(mkstemp(second.data()));
    // Files of the operator that merely look alike stay.
    const std::vector<std::string> kept = {"zel.ini", "zel.ini.123456", "notes.zeltmp-", "a.zeltmp-1234567",
                                           "a.zeltmp-12345"};
    for (const std::string& name : kept) WriteFileText(dir.File(name), "keep");
    ASSERT_EQ(mkdir(dir.File("b.zeltmp-abcdef").c_str(), 0755), 0);
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.Path()), 2);
    EXPECT_FALSE(FileExists(first));
    EXPECT_FALSE(FileExists(second));
    for (const std::string& name : kept) EXPECT_TRUE(FileExists(dir.File(name))) << name;
    // 5 kept files plus the b.zeltmp-abcdef folder give 6.
    EXPECT_EQ(FilesIn(dir.Path()), static_cast<int>(kept.size()) + 1);
}

// Two programs write into one folder, each through its temporary file; one is killed
// mid-write. Removing stale temporary files takes only the killed one's: the other goes
// on and its file takes the target's place whole.
TEST(TemporaryFiles, AWriterAtWorkKeepsItsFileAndOneKilledMidWriteLeavesNone)
{
    TTempDir dir;
    struct TWriter {
        pid_t Pid;
        int Go;  // a byte written here lets the writer finish
    };
    // Each writer child writes half its data, reports on ready, then blocks on go before writing
    // the rest and replacing the target.
    auto start = [&](const std::string& Name) {
        int ready[2], go[2];
        // Pid -1 makes the ASSERT_GT checks below fail instead of forking.
        if (pipe(ready) != 0 || pipe(go) != 0) return TWriter{-1, -1};
        const pid_t pid = fork();
        if (pid == 0) {
            TReplacementFile file(dir.File(Name));
            const std::string first = "first half of " + Name + "\n", second = "second half\n";
            bool ok = file.Handle() >= 0 &&
                      write(file.Handle(), first.data(), first.size()) == static_cast<ssize_t>(first.size());
            char byte = ok ? 'r' : 'x';
            // If go is closed without a byte, read returns 0, so the child exits without calling
            // Replace.
            ok = write(ready[1], &byte, 1) == 1 && ok && read(go[0], &byte, 1) == 1;
            std::string step;
            int code = 0;
            ok = ok && write(file.Handle(), second.data(), second.size()) == static_cast<ssize_t>(second.size()) &&
                 file.Replace(step, code);
            _exit(ok ? 0 : 1);
        }
        // Closing the unused pipe ends lets reads see end-of-file when the other side goes away.
        close(ready[1]);
        close(go[0]);
        char byte = 0;
        const bool ready_ = read(ready[0], &byte, 1) == 1 && byte == 'r';
        close(ready[0]);
        EXPECT_TRUE(ready_) << Name;
        return TWriter{pid, go[1]};
    };
    const TWriter working = start("run1.mps");
    const TWriter killed = start("run2.mps");
    ASSERT_GT(working.Pid, 0);
    ASSERT_GT(killed.Pid, 0);
    // Only the two temporary files exist; neither target has been created yet.
    EXPECT_EQ(FilesIn(dir.Path()), 2);
    // Nothing is taken while both are at work.
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.Path()), 0);

    kill(killed.Pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(killed.Pid, &status, 0), killed.Pid);
    close(killed.Go);
    EXPECT_EQ(FilesIn(dir.Path()), 2);
    // Only the killed writer's temporary file is taken.
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.Path()), 1);
    EXPECT_EQ(FilesIn(dir.Path()), 1);

    const char go = 'g';
    // The go byte lets the surviving writer finish; its Replace turns its temporary file into
    // run1.mps, so one file remains.
    ASSERT_EQ(write(working.Go, &go, 1), 1);
    close(working.Go);
    ASSERT_EQ(waitpid(working.Pid, &status, 0), working.Pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFileText(dir.File("run1.mps")), "first half of run1.mps\nsecond half\n");
    EXPECT_FALSE(FileExists(dir.File("run2.mps")));
    EXPECT_EQ(FilesIn(dir.Path()), 1);
}
