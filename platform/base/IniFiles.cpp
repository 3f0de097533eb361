#include "platform/base/IniFiles.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <ctime>
#include <thread>
#include <unistd.h>
#include <unordered_set>

#include "platform/base/FloatFormat.h"
#include "platform/base/Strings.h"

namespace {

// One lock for every settings file of the process: a write is a read-modify-write of
// the whole file and must not interleave with another object's write. Other programs on
// the folder are kept out by the file's lock file (TFolderLock).
std::recursive_mutex& FileLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// How long a write waits for another program's write of the same file: that one holds
// its lock for one read, change and rename, far less than this.
constexpr auto FolderLockWait = std::chrono::milliseconds(5000);

std::atomic<TSettingsFailureReporter>& Reporter()
{
    static std::atomic<TSettingsFailureReporter> reporter{nullptr};
    return reporter;
}

struct TIniText {
    std::vector<std::string> Lines;
    bool CrLf = false;
};

// Settings files that exist but could not be read, with what the program wrote to them
// since. Such a file is never written over, since its keys are unknown; the program
// works on with its defaults and its own changes, held here for the rest of the run.
std::map<std::string, TIniText>& UnreadableFiles()
{
    static std::map<std::string, TIniText> files;
    return files;
}

// Texts to tell once the write that found them has let go of its lock: a box must not
// keep another program waiting.
thread_local std::vector<std::string> HeldReports;
thread_local int WritesUnderWay = 0;

// Tells the operator through the reporter the window layer installs (a box on the window
// thread), else on the error stream.
void Report(const std::string& Text)
{
    if (WritesUnderWay > 0) {
        HeldReports.push_back(Text);
        return;
    }
    if (TSettingsFailureReporter reporter = Reporter().load())
        reporter(Text);
    else
        std::fprintf(stderr, "%s\n", Text.c_str());
}

void ReportHeld()
{
    if (WritesUnderWay > 0) return;
    std::vector<std::string> texts;
    texts.swap(HeldReports);
    for (const std::string& text : texts) Report(text);
}

// Once per file and run.
void ReportOnce(const std::string& FileName, const std::string& Text)
{
    static std::set<std::string> reported;
    if (!reported.insert(FileName).second) return;
    Report(Text);
}

// The whole file; nullopt with the reason when it exists and cannot be read. A missing
// file reads as empty.
std::optional<std::string> ReadWholeFile(const std::string& FileName, std::string& Reason)
{
    struct stat info {};
    if (::stat(FileName.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::string();
        Reason = std::strerror(errno);
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        Reason = "it is a folder";
        return std::nullopt;
    }
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Reason = std::strerror(errno);
        return std::nullopt;
    }
    std::string all;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            all.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Reason = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        break;
    }
    ::close(fd);
    return all;
}

// One change of a settings file, applied to its text as it stands when it is written.
// A write with Keep is left out when Keep, asked with the key's text as the file then
// holds it, says the file holds a value to leave; Told learns the outcome once the file
// holds it.
struct TIniChange {
    enum TKind { Write, EraseSection, DeleteKey } Kind = Write;
    std::string Section, Ident, Value;
    TIniFile::TKeepTest Keep = nullptr;
    TIniFile::TWriteTold Told = nullptr;
};

// The outcome of a write with Told, to be told once the file holds it.
struct TWriteOutcome {
    const TIniChange* Change = nullptr;
    std::optional<std::string> Found;
    bool Written = false;
};

// Changes of a file held back while a write in one go of it is open (Depth of them, the
// outermost writes), in the order they were made.
struct THeldChanges {
    int Depth = 0;
    std::vector<TIniChange> Changes;
};

std::map<std::string, THeldChanges>& HeldChanges()
{
    static std::map<std::string, THeldChanges> held;
    return held;
}

bool ApplyChange(TIniText& Text, const TIniChange& Change, std::vector<TWriteOutcome>* Outcomes = nullptr);

// A file's text as last parsed, with what identifies that version of it on disk.
struct TParsedFile {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    TIniText Text;
};

// Parsed files by name. A read parses a file again only when it is another file or was
// changed since (an atomic write replaces the file, so a new inode, size or time), so
// the many keys read at start-up cost one parse, and what another object or program
// wrote is still seen at once.
std::map<std::string, TParsedFile>& ParsedFiles()
{
    static std::map<std::string, TParsedFile> files;
    return files;
}

bool SameVersion(const TParsedFile& Parsed, const struct stat& Info)
{
    return Parsed.Device == Info.st_dev && Parsed.Inode == Info.st_ino && Parsed.Size == Info.st_size &&
           Parsed.Modified.tv_sec == Info.st_mtim.tv_sec && Parsed.Modified.tv_nsec == Info.st_mtim.tv_nsec;
}

bool RecentlyChanged(const struct stat& Info)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long step = 50'000'000;  // nanoseconds, well above the coarse clock's tick
    const long long modified = static_cast<long long>(Info.st_mtim.tv_sec) * 1'000'000'000LL + Info.st_mtim.tv_nsec;
    const long long current = static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
    return current - modified < step;
}

// Sets Unreadable when the file exists and cannot be read: its text is then what the
// program has written to it in memory. The text stays valid until the next call for
// any file; the caller holds FileLock().
const TIniText& LoadFileLines(const std::string& FileName, bool* Unreadable = nullptr)
{
    if (Unreadable) *Unreadable = false;
    auto& unreadable = UnreadableFiles();
    if (auto kept = unreadable.find(FileName); kept != unreadable.end()) {
        if (Unreadable) *Unreadable = true;
        return kept->second;
    }
    auto& parsed = ParsedFiles();
    struct stat before {};
    const bool known = ::stat(FileName.c_str(), &before) == 0 && S_ISREG(before.st_mode);
    if (known)
        if (auto cached = parsed.find(FileName); cached != parsed.end() && SameVersion(cached->second, before))
            return cached->second.Text;
    parsed.erase(FileName);
    std::string reason;
    const std::optional<std::string> all = ReadWholeFile(FileName, reason);
    if (!all) {
        unreadable[FileName] = TIniText{};
        if (Unreadable) *Unreadable = true;
        ReportOnce(FileName, "Unable to read " + FileName + " (" + reason +
                                 "). The file is left as it is; default settings are used and changes are not saved.");
        return unreadable[FileName];
    }
    TIniText text;
    text.CrLf = all->find("\r\n") != std::string::npos;
    TStringList list;
    list.SetText(*all);
    text.Lines = list.Lines();
    // Kept only when the file is still the version that was stat'ed before reading, and
    // when its time is older than the file system's clock step: a file changed again in
    // the same step could keep size and time, so a fresh one is read again next time.
    struct stat after {};
    if (!known || RecentlyChanged(before) || ::stat(FileName.c_str(), &after) != 0 ||
        !SameVersion(TParsedFile{before.st_dev, before.st_ino, before.st_size, before.st_mtim, {}}, after)) {
        static TIniText uncached;
        uncached = std::move(text);
        return uncached;
    }
    TParsedFile& entry = parsed[FileName];
    entry = TParsedFile{before.st_dev, before.st_ino, before.st_size, before.st_mtim, std::move(text)};
    return entry.Text;
}

// The file as LoadFileLines reads it, with the changes held back for it applied: what a
// read sees while the program's writes wait to be written in one go.
const TIniText& LoadLines(const std::string& FileName)
{
    const TIniText& text = LoadFileLines(FileName);
    const auto held = HeldChanges().find(FileName);
    if (held == HeldChanges().end() || held->second.Changes.empty()) return text;
    static TIniText changed;
    changed = text;
    for (const TIniChange& change : held->second.Changes) ApplyChange(changed, change);
    return changed;
}

// A settings file that cannot be written is told to the operator once per file and run:
// every later key would fail the same way, and one box says all there is to say.
void ReportWriteFailure(const std::string& FileName, const std::string& Reason)
{
    ReportOnce(FileName, "Unable to write to " + FileName + " (" + Reason + ")");
}

}  // namespace

void SetSettingsFailureReporter(TSettingsFailureReporter Reporter) { ::Reporter().store(Reporter); }

namespace {

bool SaveLines(const std::string& FileName, const TIniText& Text)
{
    auto& unreadable = UnreadableFiles();
    if (auto kept = unreadable.find(FileName); kept != unreadable.end()) {
        kept->second = Text;
        return false;
    }
    const char* eol = Text.CrLf ? "\r\n" : "\n";
    std::string all;
    for (const std::string& line : Text.Lines) all += line + eol;
    std::string error;
    if (WriteFileAtomically(FileName, all, &error)) return true;
    ReportWriteFailure(FileName, error);
    return false;
}

// The lock other programs on the folder honour while one of them reads, changes and
// renames the settings file: a lock file beside it ("zel.ini.lock"), taken for the whole
// write. The wait is bounded: a program stopped while it holds the lock never stops this
// one; a lock that cannot be taken leaves the write undone, with the reason.
class TFolderLock {
public:
    explicit TFolderLock(const std::string& FileName)
    {
        const std::string name = FileName + ".lock";
        // Opened only as a regular file and without blocking: nothing in its place holds
        // the program.
        FHandle = ::open(name.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        struct stat info {};
        if (FHandle < 0 || ::fstat(FHandle, &info) != 0 || !S_ISREG(info.st_mode)) {
            FError = FHandle < 0 ? "its lock file " + name + " cannot be opened: " + std::strerror(errno)
                                 : "its lock file " + name + " is not a file";
            return;
        }
        const auto until = std::chrono::steady_clock::now() + FolderLockWait;
        for (;;) {
            if (::flock(FHandle, LOCK_EX | LOCK_NB) == 0) {
                FTaken = true;
                return;
            }
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                FError = "its lock file " + name + " cannot be locked: " + std::strerror(errno);
                return;
            }
            if (std::chrono::steady_clock::now() >= until) {
                FBusy = true;
                FError = "another program has held its lock file " + name + " for " +
                         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(FolderLockWait).count()) +
                         " s";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~TFolderLock()
    {
        // Closing lets go of the lock.
        if (FHandle >= 0) ::close(FHandle);
    }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;
    bool Taken() const { return FTaken; }
    // Another program held the lock for the whole wait (else the lock file itself failed).
    bool Busy() const { return FBusy; }
    const std::string& Error() const { return FError; }

private:
    int FHandle = -1;
    bool FTaken = false;
    bool FBusy = false;
    std::string FError;
};

// The section name when the line is a section header.
bool SectionHeader(const std::string& Line, std::string& Name)
{
    const std::string t = Trim(Line);
    if (t.size() < 2 || t.front() != '[') return false;
    const size_t close = t.find(']');
    if (close == std::string::npos) return false;
    Name = Trim(t.substr(1, close - 1));
    return true;
}

bool KeyLine(const std::string& Line, std::string& Key, std::string& Value)
{
    const std::string t = Trim(Line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return false;
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    Key = Trim(t.substr(0, eq));
    Value = Trim(t.substr(eq + 1));
    return !Key.empty();
}

// Line range [First, Last) of the section's body; First is -1 when it does not exist.
struct TSectionRange {
    int Header = -1;
    int First = -1;
    int Last = -1;
};

TSectionRange FindSection(const TIniText& Text, const std::string& Section)
{
    TSectionRange range;
    const int count = static_cast<int>(Text.Lines.size());
    for (int i = 0; i < count; ++i) {
        std::string name;
        if (!SectionHeader(Text.Lines[static_cast<size_t>(i)], name)) continue;
        if (range.First >= 0) {
            range.Last = i;
            return range;
        }
        if (SameText(name, Section)) {
            range.Header = i;
            range.First = i + 1;
        }
    }
    if (range.First >= 0) range.Last = count;
    return range;
}

int FindKey(const TIniText& Text, const TSectionRange& Range, const std::string& Ident, std::string* Value)
{
    if (Range.First < 0) return -1;
    for (int i = Range.First; i < Range.Last; ++i) {
        std::string key, value;
        if (KeyLine(Text.Lines[static_cast<size_t>(i)], key, value) && SameText(key, Ident)) {
            if (Value) *Value = value;
            return i;
        }
    }
    return -1;
}

bool ApplyChange(TIniText& Text, const TIniChange& Change, std::vector<TWriteOutcome>* Outcomes)
{
    const TSectionRange range = FindSection(Text, Change.Section);
    if (Change.Kind == TIniChange::EraseSection) {
        if (range.Header < 0) return false;
        Text.Lines.erase(Text.Lines.begin() + range.Header, Text.Lines.begin() + range.Last);
        return true;
    }
    const int at = FindKey(Text, range, Change.Ident, nullptr);
    if (Change.Kind == TIniChange::DeleteKey) {
        if (at < 0) return false;
        Text.Lines.erase(Text.Lines.begin() + at);
        return true;
    }
    if (Change.Keep) {
        // Decided against the file as it stands now: under the lock, when it is written.
        std::optional<std::string> found;
        if (std::string value; at >= 0 && FindKey(Text, range, Change.Ident, &value) >= 0) found = value;
        const bool keep = found == Change.Value || Change.Keep(found);
        if (Outcomes && Change.Told) Outcomes->push_back({&Change, found, !keep || found == Change.Value});
        if (keep) return false;
    } else if (Outcomes && Change.Told) {
        std::optional<std::string> found;
        if (std::string value; at >= 0 && FindKey(Text, range, Change.Ident, &value) >= 0) found = value;
        Outcomes->push_back({&Change, found, true});
    }
    if (at >= 0) {
        std::string key, old;
        KeyLine(Text.Lines[static_cast<size_t>(at)], key, old);
        Text.Lines[static_cast<size_t>(at)] = key + "=" + Change.Value;
    } else if (range.First >= 0) {
        // New keys go after the section's last key, before any blank lines that follow it.
        int insert = range.Last;
        while (insert > range.First && Trim(Text.Lines[static_cast<size_t>(insert - 1)]).empty()) --insert;
        Text.Lines.insert(Text.Lines.begin() + insert, Change.Ident + "=" + Change.Value);
    } else {
        Text.Lines.push_back("[" + Change.Section + "]");
        Text.Lines.push_back(Change.Ident + "=" + Change.Value);
    }
    return true;
}

// Changes written to the file as it stands now, in one read, change and rename under the
// folder's lock; false when they could not be written (told to the operator).
bool WriteChanges(const std::string& FileName, const std::vector<TIniChange>& Changes)
{
    bool written = true;
    ++WritesUnderWay;
    {
        std::lock_guard<std::recursive_mutex> lock(FileLock());
        // A file that could not be read takes the changes in memory; no lock is needed.
        std::optional<TFolderLock> folder;
        if (UnreadableFiles().count(FileName) == 0) folder.emplace(FileName);
        if (folder && !folder->Taken()) {
            // A lock another program holds too long is told each time: those settings are
            // lost. A lock file that cannot be made fails every write alike: told once.
            const std::string text = "Unable to write to " + FileName + " (" + folder->Error() + "). " +
                                     std::to_string(Changes.size()) +
                                     (Changes.size() == 1 ? " setting was" : " settings were") + " not saved.";
            if (folder->Busy())
                Report(text);
            else
                ReportOnce(FileName, text);
            written = false;
        } else {
            TIniText text = LoadFileLines(FileName);
            bool changed = false;
            std::vector<TWriteOutcome> outcomes;
            for (const TIniChange& change : Changes) changed = ApplyChange(text, change, &outcomes) || changed;
            if (changed) written = SaveLines(FileName, text);
            // Told only what the file now holds; an unreadable file's changes stay in memory.
            const bool readable = UnreadableFiles().count(FileName) == 0;
            if (written && readable)
                for (const TWriteOutcome& outcome : outcomes) outcome.Change->Told(outcome.Found, outcome.Written);
        }
    }
    --WritesUnderWay;
    ReportHeld();
    return written;
}

// A change reaches the file at once, or, while a write in one go of the file is open,
// is held for it.
void Change(const std::string& FileName, TIniChange What)
{
    {
        std::lock_guard<std::recursive_mutex> lock(FileLock());
        if (auto held = HeldChanges().find(FileName); held != HeldChanges().end()) {
            held->second.Changes.push_back(std::move(What));
            return;
        }
    }
    WriteChanges(FileName, {std::move(What)});
}

void OpenHeldChanges(const std::string& FileName)
{
    std::lock_guard<std::recursive_mutex> lock(FileLock());
    ++HeldChanges()[FileName].Depth;
}

// The outermost close writes what was held, in one go.
bool CloseHeldChanges(const std::string& FileName)
{
    std::vector<TIniChange> changes;
    {
        std::lock_guard<std::recursive_mutex> lock(FileLock());
        const auto held = HeldChanges().find(FileName);
        if (held == HeldChanges().end()) return true;
        if (--held->second.Depth > 0) return true;
        changes = std::move(held->second.Changes);
        HeldChanges().erase(held);
    }
    return changes.empty() || WriteChanges(FileName, changes);
}

std::optional<std::string> ReadValue(const std::string& FileName, const std::string& Section, const std::string& Ident)
{
    std::lock_guard<std::recursive_mutex> lock(FileLock());
    const TIniText& text = LoadLines(FileName);
    std::string value;
    if (FindKey(text, FindSection(text, Section), Ident, &value) < 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> ParseIniFloat(const std::string& Text)
{
    double value = 0;
    if (!TryStrToFloat(Text, value, dsPointOrComma)) return std::nullopt;
    return value;
}

std::optional<int> ParseIniInteger(const std::string& Text)
{
    const std::string t = Trim(Text);
    if (t.empty()) return std::nullopt;
    size_t pos = 0;
    bool negative = false;
    if (t[pos] == '-' || t[pos] == '+') negative = t[pos++] == '-';
    int base = 10;
    if (pos < t.size() && t[pos] == '$') {
        base = 16;
        ++pos;
    } else if (pos + 1 < t.size() && t[pos] == '0' && (t[pos + 1] == 'x' || t[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    if (pos >= t.size()) return std::nullopt;
    // The digits are read without a sign of their own: one sign is all a value has.
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(t.data() + pos, t.data() + t.size(), magnitude, base);
    if (error != std::errc() || end != t.data() + t.size()) return std::nullopt;
    // Hexadecimal values name a 32-bit pattern; decimal ones must fit the range.
    if (!negative) {
        if (base == 16 && magnitude <= 0xFFFFFFFFULL) return static_cast<int>(static_cast<std::uint32_t>(magnitude));
        if (magnitude > static_cast<std::uint64_t>(INT32_MAX)) return std::nullopt;
        return static_cast<int>(magnitude);
    }
    if (magnitude > static_cast<std::uint64_t>(INT32_MAX) + 1) return std::nullopt;
    return static_cast<int>(-static_cast<std::int64_t>(magnitude));
}

TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName)) {}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const
{
    return ReadValue(FFileName, Section, Ident).value_or(Default);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    if (FCollected) {
        FCollected->push_back({Section, Ident, Value});
        return;
    }
    Change(FFileName, {TIniChange::Write, Section, Ident, Value});
}

void TIniFile::WriteStringUnless(const std::string& Section, const std::string& Ident, const std::string& Value,
                                 TKeepTest Keep, TWriteTold Told)
{
    if (FCollected) {
        FCollected->push_back({Section, Ident, Value});
        return;
    }
    Change(FFileName, {TIniChange::Write, Section, Ident, Value, std::move(Keep), std::move(Told)});
}

int TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) const
{
    const auto value = ReadValue(FFileName, Section, Ident);
    if (!value) return Default;
    return ParseIniInteger(*value).value_or(Default);
}

int TIniFile::ReadIntegerInRange(const std::string& Section, const std::string& Ident, int Default, int Min,
                                 int Max) const
{
    const int value = ReadInteger(Section, Ident, Default);
    return value >= Min && value <= Max ? value : Default;
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value)
{
    WriteString(Section, Ident, std::to_string(Value));
}

double TIniFile::ReadFloat(const std::string& Section, const std::string& Ident, double Default) const
{
    const auto value = ReadValue(FFileName, Section, Ident);
    if (!value) return Default;
    return ParseIniFloat(*value).value_or(Default);
}

void TIniFile::WriteFloat(const std::string& Section, const std::string& Ident, double Value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::general, 15);
    WriteString(Section, Ident, std::string(buffer, result.ptr));
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& Section) const
{
    std::lock_guard<std::recursive_mutex> lock(FileLock());
    return FindSection(LoadLines(FFileName), Section).First >= 0;
}

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) const
{
    return ReadValue(FFileName, Section, Ident).has_value();
}

std::vector<std::string> TIniFile::ReadSection(const std::string& Section) const
{
    std::vector<std::string> keys;
    for (const std::string& line : ReadSectionValues(Section)) keys.push_back(line.substr(0, line.find('=')));
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const
{
    std::lock_guard<std::recursive_mutex> lock(FileLock());
    std::vector<std::string> names;
    for (const std::string& line : LoadLines(FFileName).Lines) {
        std::string name;
        if (SectionHeader(line, name)) names.push_back(name);
    }
    return names;
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& Section) const
{
    std::lock_guard<std::recursive_mutex> lock(FileLock());
    const TIniText& text = LoadLines(FFileName);
    const TSectionRange range = FindSection(text, Section);
    std::vector<std::string> values;
    if (range.First < 0) return values;
    std::unordered_set<std::string> seen;
    for (int i = range.First; i < range.Last; ++i) {
        std::string key, value;
        if (!KeyLine(text.Lines[static_cast<size_t>(i)], key, value)) continue;
        // The first of two equal keys is the one that is read.
        if (!seen.insert(UpperCase(key)).second) continue;
        values.push_back(key + "=" + value);
    }
    return values;
}

void TIniFile::EraseSection(const std::string& Section)
{
    if (!SectionExists(Section)) return;
    Change(FFileName, {TIniChange::EraseSection, Section, {}, {}});
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident)
{
    if (!ValueExists(Section, Ident)) return;
    Change(FFileName, {TIniChange::DeleteKey, Section, Ident, {}});
}

bool TIniFile::WriteInOneGo(const std::function<void()>& Writer)
{
    OpenHeldChanges(FFileName);
    try {
        Writer();
    } catch (...) {
        // What Writer wrote before it failed still reaches the file.
        CloseHeldChanges(FFileName);
        throw;
    }
    return CloseHeldChanges(FFileName);
}

std::vector<TIniWrite> TIniFile::CollectWrites(const std::function<void()>& Writer)
{
    std::vector<TIniWrite> collected;
    std::vector<TIniWrite>* outer = FCollected;
    FCollected = &collected;
    try {
        Writer();
    } catch (...) {
        FCollected = outer;
        throw;
    }
    FCollected = outer;
    return collected;
}

namespace {

std::string StoredKeyName(const TIniWrite& Write) { return UpperCase(Write.Section) + "\n" + UpperCase(Write.Ident); }

}  // namespace

struct TStoredKeys::TTold {
    std::mutex Lock;
    std::map<std::string, TKey> Keys;
};

TStoredKeys::TStoredKeys() : FTold(std::make_shared<TTold>()) {}

std::optional<std::string> TStoredKeys::FileText(const TIniFile& Ini, const TIniWrite& Write)
{
    if (!Ini.ValueExists(Write.Section, Write.Ident)) return std::nullopt;
    return Ini.ReadString(Write.Section, Write.Ident, "");
}

void TStoredKeys::Settle()
{
    const std::lock_guard<std::mutex> lock(FTold->Lock);
    for (auto& [name, key] : FTold->Keys) FKeys[name] = std::move(key);
    FTold->Keys.clear();
}

void TStoredKeys::Take(TIniFile& Ini, const std::function<void()>& Writer)
{
    // What earlier writes may still tell belongs to what this program knew before.
    FTold = std::make_shared<TTold>();
    FKeys.clear();
    for (const TIniWrite& write : Ini.CollectWrites(Writer))
        FKeys[StoredKeyName(write)] = {write.Value, FileText(Ini, write), false};
    FTaken = true;
}

void TStoredKeys::WriteChanged(TIniFile& Ini, const std::function<void()>& Writer)
{
    Settle();
    const std::vector<TIniWrite> writes = Ini.CollectWrites(Writer);
    std::map<std::string, TKey> keys;
    for (const TIniWrite& write : writes) {
        const std::string name = StoredKeyName(write);
        if (const auto known = FKeys.find(name); known != FKeys.end()) keys[name] = known->second;
    }
    const std::shared_ptr<TTold> told = FTold;
    Ini.WriteInOneGo([&] {
        for (const TIniWrite& write : writes) {
            const std::string name = StoredKeyName(write);
            const auto stored = FKeys.find(name);
            const bool changedHere = !FTaken || stored == FKeys.end() || stored->second.Ours != write.Value;
            // Not changed here: a value in the file that is not what this program read or
            // wrote (or one it yielded to before) is another program's, and stays until
            // this program changes its own. A missing key is written.
            TIniFile::TKeepTest keep;
            if (changedHere)
                keep = [](const std::optional<std::string>&) { return false; };
            else
                keep = [seen = stored->second.InFile, yielded = stored->second.Yielded](
                           const std::optional<std::string>& inFile) { return inFile && (yielded || inFile != seen); };
            // A key written twice by the routine stands as it was written last.
            Ini.WriteStringUnless(
                write.Section, write.Ident, write.Value, std::move(keep),
                [told, name, ours = write.Value](const std::optional<std::string>& found, bool written) {
                    const std::lock_guard<std::mutex> lock(told->Lock);
                    told->Keys[name] = written ? TKey{ours, ours, false} : TKey{ours, found, true};
                });
        }
    });
    // Until a key's write tells, it stands as this program knew it before.
    FKeys = std::move(keys);
    FTaken = true;
    Settle();
}
