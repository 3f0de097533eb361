/*
 * Tests of the kvcls helpers: loading a shared module by bare name and looking up its exports,
 * listing a folder's files by mask, reading numbers written with either decimal separator, a lock
 * shared by threads, reading a version tag from a program file, and creating a file only while its
 * name is free. Each test stands alone and works in its own temporary folder.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "platform/kvcls/kvcls.h"

TEST(CustomDLL, LoadsAModuleByBareNameFromTheProgramFolder)
{
    TCustomDLL dll;
    dll.SetFileName("kvclstestmodule.so");
    ASSERT_TRUE(dll.GetLoaded()) << dll.LoadError();
    // FileName keeps the name as it was given, not the path it was found under.
    EXPECT_EQ(dll.FileName, "kvclstestmodule.so");
    using TAnswer = int (*)();
    auto answer = reinterpret_cast<TAnswer>(GetProcAddress(dll.Handle, "_TestModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 4711);
    // A missing export gives null rather than an error.
    EXPECT_EQ(GetProcAddress(dll.Handle, "_NoSuchExport"), nullptr);
}

TEST(CustomDLL, ReportsAMissingModuleAndAnEmptyName)
{
    TCustomDLL dll;
    dll.SetFileName("no-such-module.so");
    EXPECT_FALSE(dll.GetLoaded());
    EXPECT_EQ(dll.Handle, nullptr);
    EXPECT_EQ(dll.FileName, "no-such-module.so");
    EXPECT_FALSE(dll.LoadError().empty());
    // An empty name loads nothing and, unlike a missing module, leaves no load error.
    dll.SetFileName("");
    EXPECT_FALSE(dll.GetLoaded());
    EXPECT_TRUE(dll.LoadError().empty());
}

TEST(FolderFiles, ListsTheFilesThatMatchTheMask)
{
    TTempDir dir;
    WriteFileText(dir.File("russian.lng"), "");
    WriteFileText(dir.File("english.LNG"), "");
    WriteFileText(dir.File("notes.txt"), "");
    TFolderFiles files;
    files.Folder = dir.Path();
    // The mask ignores case, since "english.LNG" is listed. The result is sorted full paths, and a
    // missing folder gives an empty list.
    files.Mask = "*.lng";
    files.Scan("");
    EXPECT_EQ(files.Files, (std::vector<std::string>{dir.File("english.LNG"), dir.File("russian.lng")}));
    files.Folder = dir.File("missing");
    files.Scan("");
    EXPECT_TRUE(files.Files.empty());
}

TEST(ConvertString2Float, AcceptsEitherSeparatorAndRejectsNonNumbers)
{
    const struct {
        const char* text;
        double value;
    } good[] = {{"12.5", 12.5}, {"12,5", 12.5}, {" -3 ", -3}, {"1e3", 1000}, {"+0,5", 0.5}};
    for (const auto& c : good) EXPECT_DOUBLE_EQ(ConvertString2Float(c.text), c.value) << c.text;
    for (const char* bad : {"", "abc", "1.2.3", "12x", "nan", "1,5,5"})
        EXPECT_THROW(ConvertString2Float(bad), EConvertError) << bad;
}

TEST(ResGuard, ScopeLockExcludesOtherThreads)
{
    TResGuard guard;
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            // Each increment holds the guard. Without it, the two threads' updates could collide
            // and the count could end below 40000.
            TResGuard::TGuard lock(guard);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
}

// Embeds the version that the test below reads back from this program's own file.
ZEL_VERSION_TAG("2.3.4.5");

TEST(ProgramVersion, ReadsTheVersionEmbeddedInAProgramFile)
{
    // This test program's own file, whatever the build names it.
    EXPECT_EQ(GetProgramVersion(std::filesystem::read_symlink("/proc/self/exe").string()), "2.3.4.5");
    TTempDir dir;
    WriteFileText(dir.File("plain"), "no version here");
    // A file without a tag and a missing file both give an empty version.
    EXPECT_EQ(GetProgramVersion(dir.File("plain")), "");
    EXPECT_EQ(GetProgramVersion(dir.File("missing")), "");
}

// A name is taken once: the file made empty, a second request told it is taken and the
// file left as it is; a folder that cannot hold it gives the reason.
TEST(NewFile, IsCreatedOnceAndNeverOverAnExistingFile)
{
    TTempDir dir;
    const std::string name = dir.File("zel0612011230.mps");
    EXPECT_EQ(CreateNewFile(name), TNewFile::Created);
    EXPECT_EQ(ReadFileText(name), "");
    WriteFileText(name, "a run's set");
    // The existing contents stay untouched, so a run's set is never emptied.
    EXPECT_EQ(CreateNewFile(name), TNewFile::Taken);
    EXPECT_EQ(ReadFileText(name), "a run's set");
    std::string why;
    EXPECT_EQ(CreateNewFile(dir.File("missing/zel.mps"), &why), TNewFile::Failed);
    EXPECT_NE(why.find("missing/zel.mps"), std::string::npos) << why;
    EXPECT_NE(why.find("No such file"), std::string::npos) << why;
}

// Many asking for one name at the same moment: exactly one gets it.
TEST(NewFile, OfManyAskingAtOnceExactlyOneGetsTheName)
{
    TTempDir dir;
    for (int round = 0; round < 20; ++round) {
        const std::string name = dir.File("run" + std::to_string(round) + ".mps");
        std::atomic<int> created{0}, taken{0};
        // go holds all eight threads until every one has started, so their requests come as close
        // together as possible. Each round uses a fresh name.
        std::atomic<bool> go{false};
        std::vector<std::thread> askers;
        for (int i = 0; i < 8; ++i)
            askers.emplace_back([&] {
                while (!go) std::this_thread::yield();
                (CreateNewFile(name) == TNewFile::Created ? created : taken)++;
            });
        go = true;
        for (std::thread& asker : askers) asker.join();
        EXPECT_EQ(created, 1) << round;
        EXPECT_EQ(taken, 7) << round;
    }
}
