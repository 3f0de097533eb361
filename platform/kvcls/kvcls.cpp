/*
 * Support routines for the program. They find the running program's folder through /proc/self/exe
 * and load shared libraries with dlopen, preferring a copy in that folder for bare names. They
 * also create files exclusively, list the regular files of a folder that match a mask, and parse
 * numbers. GetProgramVersion reads a binary whole and pulls out the text that ZEL_VERSION_TAG
 * embeds.
 */
#include "platform/kvcls/kvcls.h"
#include "platform/base/FloatFormat.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <charconv>
#include <cmath>
#include <fstream>
#include <vector>

std::string GetProgramFolder()
{
    char path[4096];
    // readlink writes no terminating NUL, so the string is built from the returned length n. For
    // example, "/opt/zel/bin/zel" yields "/opt/zel/bin/".
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

TNewFile CreateNewFile(const std::string& FileName, std::string* Error)
{
    if (Error) Error->clear();
    int Handle = -1;
    // O_EXCL makes the open fail with EEXIST when the name already exists, so of several callers
    // only one gets Created; an open interrupted by a signal is retried.
    do {
        Handle = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (Handle < 0 && errno == EINTR);
    if (Handle >= 0) {
        ::close(Handle);
        return TNewFile::Created;
    }
    // errno is saved at once, before building the message can change it.
    const int Code = errno;
    if (Code == EEXIST) return TNewFile::Taken;
    if (Error) *Error = FileName + ": " + std::strerror(Code);
    return TNewFile::Failed;
}

TCustomDLL::~TCustomDLL() { Unload(); }

void TCustomDLL::Unload()
{
    if (Handle) dlclose(Handle);
    Handle = nullptr;
}

void TCustomDLL::SetFileName(const std::string& Name)
{
    // Any earlier library is closed first. FileName keeps the new name even when loading fails.
    Unload();
    FileName = Name;
    FLoadError.clear();
    if (Name.empty()) return;
    // A bare name is the program's own module first: a copy elsewhere on the search
    // path must not shadow it.
    if (Name.find('/') == std::string::npos) {
        const std::string local = GetProgramFolder() + Name;
        struct stat info {};
        if (stat(local.c_str(), &info) == 0) Handle = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!Handle) Handle = dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
        // dlerror describes the last dlopen failure; a fixed message stands in when it gives none.
        const char* error = dlerror();
        FLoadError = error ? error : "cannot load " + Name;
    }
}

void* GetProcAddress(HMODULE Module, const char* Name)
{
    if (!Module || !Name) return nullptr;
    return dlsym(Module, Name);
}

void TFolderFiles::Scan(const std::string& SubFolder)
{
    Files.clear();
    std::string folder = Folder;
    if (!SubFolder.empty()) {
        // Exactly one '/' separates the parts. For example, Folder "lang" and SubFolder "de" scan
        // "lang/de/".
        if (!folder.empty() && folder.back() != '/') folder += '/';
        folder += SubFolder;
    }
    if (!folder.empty() && folder.back() != '/') folder += '/';
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // FNM_CASEFOLD ignores case, so "*.lng" also matches "A.LNG".
        if (fnmatch(Mask.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        struct stat info {};
        const std::string path = folder + name;
        // stat follows links, so a link to a regular file is listed, while folders are not.
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) Files.push_back(path);
    }
    closedir(dir);
    std::sort(Files.begin(), Files.end());
}

double ConvertString2Float(const std::string& Text) { return StrToFloat(Text, dsPointOrComma); }

std::string GetProgramVersion(const std::string& FileName)
{
    // A program file is tens of megabytes (more in a checking build): it is read in large
    // blocks and searched with memmem, which keeps the About box from stalling the program
    // for seconds the way a character-by-character read and search did.
    std::ifstream in(FileName, std::ios::binary);
    if (!in) return {};
    std::string data;
    std::vector<char> block(1 << 20);
    // The last read fails on a partial block, yet gcount is still above zero, so the tail is
    // appended; a following read with gcount 0 ends the loop.
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
        data.append(block.data(), static_cast<size_t>(in.gcount()));
    static const std::string key = "ZEL-VERSION=";
    // The tag is the key right after a NUL; the first such place holds the version.
    size_t from = 0, at = std::string::npos;
    while (from < data.size()) {
        const void* hit = memmem(data.data() + from, data.size() - from, key.data(), key.size());
        if (!hit) return {};
        const size_t pos = static_cast<size_t>(static_cast<const char*>(hit) - data.data());
        // A match not preceded by a NUL is skipped, and the search resumes one byte later.
        if (pos > 0 && data[pos - 1] == '\0') {
            at = pos;
            break;
        }
        from = pos + 1;
    }
    if (at == std::string::npos) return {};
    const size_t begin = at + key.size();
    const size_t end = data.find('\0', begin);
    // A value with no closing NUL, or one longer than 64 bytes, gives an empty version.
    if (end == std::string::npos || end - begin > 64) return {};
    return data.substr(begin, end - begin);
}
