#include "platform/regtable/RegTable.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <numeric>
#include <thread>
#include <tuple>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/FileDates.h"
#include "platform/base/Strings.h"

namespace {

constexpr char Magic[8] = {'Z', 'E', 'L', 'R', 'E', 'G', '\r', '\n'};
constexpr std::uint16_t FormatVersion = 1;
constexpr std::size_t HeaderSize = sizeof(Magic) + 2 + 4;
// Seven empty texts, the date and the id: no record body can be shorter.
constexpr std::size_t MinBodySize = 7 * 2 + 9 + 8;

void PutInt(std::string& Out, std::uint64_t Value, int Bytes)
{
    for (int i = 0; i < Bytes; ++i) Out.push_back(static_cast<char>((Value >> (8 * i)) & 0xFF));
}

void PutText(std::string& Out, const std::string& Text, std::size_t Limit)
{
    const std::string Cut = Text.substr(0, std::min(Limit, RegMaxTextSize));
    PutInt(Out, Cut.size(), 2);
    Out += Cut;
}

// A file's first bytes: its magic, its format version and how many items follow.
std::string FileHeader(const char (&Mark)[8], std::uint16_t Version, std::size_t Count)
{
    std::string Out(Mark, sizeof Mark);
    PutInt(Out, Version, 2);
    PutInt(Out, Count, 4);
    return Out;
}

bool HasMagic(const std::string& Bytes, const char (&Mark)[8])
{
    return Bytes.size() >= sizeof Mark && Bytes.compare(0, sizeof Mark, Mark, sizeof Mark) == 0;
}

// Reads from a byte range and remembers the first failure with its offset.
class TReader {
public:
    TReader(const std::string& Bytes, std::size_t Begin, std::size_t End) : FBytes(Bytes), FPos(Begin), FEnd(End) {}
    bool Ok() const { return FError.empty(); }
    const std::string& Error() const { return FError; }
    std::size_t Pos() const { return FPos; }
    std::size_t Left() const { return FEnd - FPos; }
    // Steps over N bytes that another reader read (N is at most Left()).
    void Skip(std::size_t N) { FPos += std::min(N, Left()); }

    std::uint64_t Int(int Bytes, const char* What)
    {
        if (!Ok()) return 0;
        if (Left() < static_cast<std::size_t>(Bytes)) {
            Fail(std::string(What) + " is cut off");
            return 0;
        }
        std::uint64_t Value = 0;
        for (int i = 0; i < Bytes; ++i)
            Value |= static_cast<std::uint64_t>(static_cast<unsigned char>(FBytes[FPos + i])) << (8 * i);
        FPos += static_cast<std::size_t>(Bytes);
        return Value;
    }

    std::string Text(std::size_t Limit, const char* What)
    {
        const std::size_t Length = static_cast<std::size_t>(Int(2, What));
        if (!Ok()) return {};
        if (Length > Limit) {
            Fail(std::string(What) + " is longer than its field");
            return {};
        }
        if (Length > Left()) {
            Fail(std::string(What) + " is cut off");
            return {};
        }
        std::string Value = FBytes.substr(FPos, Length);
        FPos += Length;
        return Value;
    }

    void Fail(const std::string& Message)
    {
        if (Ok()) FError = Message + " at byte " + std::to_string(FPos);
    }

private:
    const std::string& FBytes;
    std::size_t FPos;
    std::size_t FEnd;
    std::string FError;
};

// Writes the whole image to a temporary file beside the register and renames it over the
// register only once every byte is on the disk: a full disk or a crash leaves the
// previous register as it was. The register keeps its permissions, and the rename is
// flushed with its folder, as for the set files.
bool WriteWhole(const std::string& FileName, const std::string& Contents, std::string& Error)
{
    return WriteFileAtomically(FileName, Contents, &Error);
}

std::string Folded(const std::string& Text) { return LowerCase(Text); }

// A record's body as EncodeBody writes it; the reader tells the first failure.
void ReadBody(TReader& In, TRegRecord& R)
{
    R.FileName = In.Text(RegMaxTextSize, "the file name");
    R.User = In.Text(RegNameSize, "the user");
    R.Compound = In.Text(RegNameSize, "the compound");
    R.Substance = In.Text(RegNameSize, "the substrate");
    R.Subphase = In.Text(RegNameSize, "the subphase");
    R.Temperature = In.Text(RegTemperatureSize, "the temperature");
    R.StrTables = In.Text(RegMaxTextSize, "the table list");
    R.Date.Year = static_cast<int>(In.Int(2, "the date"));
    int* Parts[] = {&R.Date.Month, &R.Date.Day, &R.Date.Hour, &R.Date.Minute, &R.Date.Second};
    for (int* Part : Parts) *Part = static_cast<int>(In.Int(1, "the date"));
    R.Date.Millisecond = static_cast<int>(In.Int(2, "the date"));
    R.SXDataSet = static_cast<std::int64_t>(In.Int(8, "the data-set id"));
}

// A record's body in the file; the run-local id is its last eight bytes.
std::string EncodeBody(const TRegRecord& R)
{
    std::string Body;
    PutText(Body, R.FileName, RegMaxTextSize);
    PutText(Body, R.User, RegNameSize);
    PutText(Body, R.Compound, RegNameSize);
    PutText(Body, R.Substance, RegNameSize);
    PutText(Body, R.Subphase, RegNameSize);
    PutText(Body, R.Temperature, RegTemperatureSize);
    PutText(Body, R.StrTables, RegMaxTextSize);
    PutInt(Body, static_cast<std::uint16_t>(R.Date.Year), 2);
    for (int Part : {R.Date.Month, R.Date.Day, R.Date.Hour, R.Date.Minute, R.Date.Second})
        PutInt(Body, static_cast<std::uint8_t>(Part), 1);
    PutInt(Body, static_cast<std::uint16_t>(R.Date.Millisecond), 2);
    PutInt(Body, static_cast<std::uint64_t>(R.SXDataSet), 8);
    return Body;
}

// A record as a file holds it: its body's length, then the body.
void PutRecord(std::string& Out, const TRegRecord& R)
{
    const std::string Body = EncodeBody(R);
    PutInt(Out, Body.size(), 4);
    Out += Body;
}

// What the file keeps of a record, as the file keeps it, without the run-local id: two
// programs tell their records apart by this.
std::string StoredKey(const TRegRecord& R)
{
    std::string Body = EncodeBody(R);
    Body.resize(Body.size() - 8);
    return Body;
}

bool SameStored(const TRegRecord& A, const TRegRecord& B) { return StoredKey(A) == StoredKey(B); }

// The stored fields that differ between From and To, copied into Into.
void TakeChanges(TRegRecord& Into, const TRegRecord& From, const TRegRecord& To)
{
    if (From.FileName != To.FileName) Into.FileName = To.FileName;
    if (!(From.Date == To.Date)) Into.Date = To.Date;
    for (TRegField Field :
         {TRegField::User, TRegField::Compound, TRegField::Substance, TRegField::Subphase, TRegField::Temperature})
        if (From.Text(Field) != To.Text(Field)) Into.Text(Field) = To.Text(Field);
    if (From.StrTables != To.StrTables) Into.StrTables = To.StrTables;
}

bool Before(const TRegRecord& A, const TRegRecord& B, TRegField Field)
{
    if (Field == TRegField::Date) return A.Date < B.Date;
    return Folded(A.Text(Field)) < Folded(B.Text(Field));
}

// What a name beside the register stands for when it is no regular file, as the operator
// is told it.
std::string KindOfName(const std::string& FileName, const struct stat& Info)
{
    std::string Kind = S_ISFIFO(Info.st_mode)   ? "a named pipe"
                       : S_ISCHR(Info.st_mode)  ? "a character device"
                       : S_ISBLK(Info.st_mode)  ? "a block device"
                       : S_ISDIR(Info.st_mode)  ? "a folder"
                       : S_ISSOCK(Info.st_mode) ? "a socket"
                                                : "no regular file";
    struct stat Link {};
    if (::lstat(FileName.c_str(), &Link) == 0 && S_ISLNK(Link.st_mode)) Kind = "a symbolic link to " + Kind;
    return Kind;
}

// No file the register writes comes near this; a larger one is not read into memory.
constexpr off_t MaxReadSize = off_t{1} << 30;

// Files are read whole, and never waited on: only a regular file (or a link to one) is
// opened, without blocking, and the opened descriptor must be that same regular file, so
// a pipe, a device or a name swapped for one meanwhile is left alone. At most the size
// the file had when opened is read. What went wrong, if anything, with the reason in Why;
// Info gets the file's state.
enum class TWhole { Read, Missing, NotAFile, NotOpened, NotRead };
TWhole ReadWhole(const std::string& FileName, std::string& Bytes, std::string* Why = nullptr,
                 struct stat* Info = nullptr)
{
    Bytes.clear();
    struct stat Own {};
    struct stat& Named = Info ? *Info : Own;
    Named = {};
    const auto Fail = [&](TWhole Result, const std::string& Reason) {
        if (Why) *Why = Reason;
        return Result;
    };
    if (::stat(FileName.c_str(), &Named) != 0)
        return Fail(errno == ENOENT ? TWhole::Missing : TWhole::NotOpened, std::strerror(errno));
    if (!S_ISREG(Named.st_mode)) return Fail(TWhole::NotAFile, "it is " + KindOfName(FileName, Named));
    const int File = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (File < 0) return Fail(errno == ENOENT ? TWhole::Missing : TWhole::NotOpened, std::strerror(errno));
    struct stat Opened {};
    if (::fstat(File, &Opened) != 0 || !S_ISREG(Opened.st_mode) || Opened.st_dev != Named.st_dev ||
        Opened.st_ino != Named.st_ino) {
        ::close(File);
        return Fail(TWhole::NotAFile, "it was replaced by something else while it was opened");
    }
    Named = Opened;
    if (Opened.st_size > MaxReadSize) {
        ::close(File);
        return Fail(TWhole::NotRead,
                    "it is " + std::to_string(Opened.st_size) + " bytes long, far more than the register writes");
    }
    Bytes.resize(static_cast<std::size_t>(Opened.st_size));
    std::size_t Got = 0;
    while (Got < Bytes.size()) {
        const ssize_t N = ::read(File, Bytes.data() + Got, Bytes.size() - Got);
        if (N < 0 && errno == EINTR) continue;
        if (N < 0) {
            const int Error = errno;
            ::close(File);
            Bytes.clear();
            return Fail(TWhole::NotRead, std::strerror(Error));
        }
        if (N == 0) break;
        Got += static_cast<std::size_t>(N);
    }
    ::close(File);
    Bytes.resize(Got);
    return TWhole::Read;
}

constexpr char KeptMagic[8] = {'Z', 'E', 'L', 'K', 'E', 'P', 'T', '\n'};
constexpr std::uint16_t KeptVersion = 1;

// A date as one number in its order, for looking records up by it.
std::uint64_t DateKey(const TRegDate& D)
{
    std::uint64_t Key = static_cast<std::uint16_t>(D.Year);
    for (int Part : {D.Month, D.Day, D.Hour, D.Minute, D.Second}) Key = Key * 256 + static_cast<std::uint8_t>(Part);
    return Key * 65536 + static_cast<std::uint16_t>(D.Millisecond);
}

// Whether a change leaves the record's stored fields as they were (a set loaded or
// unloaded only).
bool OnlyTheSet(const TRegChange& C) { return C.Kind == TRegChange::Edit && StoredKey(C.Before) == StoredKey(C.After); }

// The data names of the records the changes wrote into, each once, in their order.
std::vector<std::string> NamesOf(const std::vector<TRegChange>& Changes)
{
    std::vector<std::string> Names;
    for (const TRegChange& C : Changes) {
        if (OnlyTheSet(C)) continue;
        const std::string Name = (C.Kind == TRegChange::Remove ? C.Before : C.After).DataName();
        if (std::find(Names.begin(), Names.end(), Name) == Names.end()) Names.push_back(Name);
    }
    return Names;
}

// Where a change another program kept finds its record: the record as the change found
// it, else the record of the same set file (of the same date first), else the only record
// of the set's date (the set was renamed). Records.size() when there is none.
std::size_t FindEntry(const std::vector<TRegRecord>& Records, const TRegRecord& Was)
{
    const std::size_t None = Records.size();
    const std::string Key = StoredKey(Was);
    std::size_t SameFileAndDate = None, SameFile = None, SameDate = None;
    int Dated = 0;
    for (std::size_t i = 0; i < Records.size(); ++i) {
        const TRegRecord& R = Records[i];
        if (R.FileName == Was.FileName) {
            if (StoredKey(R) == Key) return i;
            if (R.Date == Was.Date && SameFileAndDate == None) SameFileAndDate = i;
            if (SameFile == None) SameFile = i;
        }
        if (R.Date == Was.Date) {
            ++Dated;
            SameDate = i;
        }
    }
    if (SameFileAndDate != None) return SameFileAndDate;
    if (SameFile != None) return SameFile;
    return Dated == 1 ? SameDate : None;
}

// A file name at the start of a record body in Bytes[Begin, End): whole, or what of it
// lies before End (Cut true); empty when not even its length is there.
std::string NameAt(const std::string& Bytes, std::size_t Begin, std::size_t End, bool& Cut)
{
    Cut = false;
    if (End < Begin + 2) return {};
    const std::size_t Length = static_cast<unsigned char>(Bytes[Begin]) |
                               static_cast<std::size_t>(static_cast<unsigned char>(Bytes[Begin + 1])) << 8;
    const std::size_t Have = std::min(Length, End - Begin - 2);
    Cut = Have < Length;
    return Bytes.substr(Begin + 2, Have);
}

void AddName(std::vector<std::string>& Names, const std::string& Name)
{
    if (!Name.empty() && std::find(Names.begin(), Names.end(), Name) == Names.end()) Names.push_back(Name);
}

// The set files a change names: the record it was made to and the record it leaves (a set
// loaded or unloaded only names none).
void AddSetsOf(std::vector<std::string>& Names, const TRegChange& C)
{
    if (OnlyTheSet(C)) return;
    if (C.Kind != TRegChange::Add) AddName(Names, C.Before.FileName);
    if (C.Kind != TRegChange::Remove) AddName(Names, C.After.FileName);
}

// What of a damaged file of kept changes can still be read: the set files its changes
// name, change by change up to the first fault, and the start of a name cut off there.
struct TKeptPrefix {
    std::vector<std::string> Sets;
    std::string CutSet;
};

TKeptPrefix ReadableSets(const std::string& Bytes)
{
    TKeptPrefix Out;
    if (!HasMagic(Bytes, KeptMagic)) return Out;
    // The change count is not trusted: the changes are read as far as the bytes go.
    std::size_t Pos = HeaderSize;
    while (Pos < Bytes.size()) {
        TReader In(Bytes, Pos, Bytes.size());
        TRegChange C;
        C.Kind = static_cast<TRegChange::TKind>(In.Int(1, "a change's kind"));
        In.Int(4, "a change's count of records");
        if (!In.Ok() || C.Kind < TRegChange::Add || C.Kind > TRegChange::Remove) break;
        int Whole = 0;
        for (TRegRecord* R : {&C.Before, &C.After}) {
            const std::size_t Size = static_cast<std::size_t>(In.Int(4, "a record length"));
            if (!In.Ok()) break;
            const std::size_t End = In.Pos() + std::min(Size, In.Left());
            TReader Body(Bytes, In.Pos(), End);
            ReadBody(Body, *R);
            if (Size <= In.Left() && Body.Ok() && Body.Left() == 0) {
                In.Skip(Size);
                ++Whole;
                continue;
            }
            // The record the fault is in: its file name as far as the bytes go, when the
            // change names one there (an addition has no record before, a deletion none after).
            if (R == &C.Before ? C.Kind != TRegChange::Add : C.Kind != TRegChange::Remove) {
                bool Cut = false;
                const std::string Name = NameAt(Bytes, In.Pos(), End, Cut);
                if (Cut)
                    Out.CutSet = Name;
                else
                    AddName(Out.Sets, Name);
            }
            break;
        }
        if (Whole == 2) {
            AddSetsOf(Out.Sets, C);
            Pos = In.Pos();
            continue;
        }
        if (Whole == 1 && C.Kind != TRegChange::Add) AddName(Out.Sets, C.Before.FileName);
        break;
    }
    return Out;
}

// An edit that reaches a record the other program deleted brings it back only when it
// wrote into the record or holds its set (Own: this run's set), and the set file is still
// on the disk: a record never names a file that is gone.
bool ComesBack(const TRegRecord& Before, const TRegRecord& After, bool Own)
{
    return (StoredKey(Before) != StoredKey(After) || (Own && After.Loaded())) && IsExistingFile(After.FileName);
}

}  // namespace

bool operator==(const TRegDate& A, const TRegDate& B)
{
    return std::tie(A.Year, A.Month, A.Day, A.Hour, A.Minute, A.Second, A.Millisecond) ==
           std::tie(B.Year, B.Month, B.Day, B.Hour, B.Minute, B.Second, B.Millisecond);
}

bool operator<(const TRegDate& A, const TRegDate& B)
{
    return std::tie(A.Year, A.Month, A.Day, A.Hour, A.Minute, A.Second, A.Millisecond) <
           std::tie(B.Year, B.Month, B.Day, B.Hour, B.Minute, B.Second, B.Millisecond);
}

std::string RegDateText(const TRegDate& Date)
{
    char Text[64];
    std::snprintf(Text, sizeof Text, "%02d/%02d/%04d %d:%02d", Date.Day, Date.Month, Date.Year, Date.Hour, Date.Minute);
    return Text;
}

std::string TRegRecord::DataName() const
{
    const std::size_t Slash = FileName.find_last_of("/\\");
    return Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
}

const std::string& TRegRecord::Text(TRegField Field) const
{
    switch (Field) {
    case TRegField::User:
        return User;
    case TRegField::Compound:
        return Compound;
    case TRegField::Substance:
        return Substance;
    case TRegField::Subphase:
        return Subphase;
    case TRegField::Temperature:
        return Temperature;
    case TRegField::FileName:
    case TRegField::Date:
        break;
    }
    return FileName;
}

std::string& TRegRecord::Text(TRegField Field)
{
    return const_cast<std::string&>(static_cast<const TRegRecord&>(*this).Text(Field));
}

bool operator==(const TRegRecord& A, const TRegRecord& B)
{
    return A.FileName == B.FileName && A.Date == B.Date && A.User == B.User && A.Compound == B.Compound &&
           A.Substance == B.Substance && A.Subphase == B.Subphase && A.Temperature == B.Temperature &&
           A.SXDataSet == B.SXDataSet && A.StrTables == B.StrTables;
}

std::string TRegTable::Encode(const std::vector<TRegRecord>& Records)
{
    std::string Out = FileHeader(Magic, FormatVersion, Records.size());
    for (const TRegRecord& R : Records) PutRecord(Out, R);
    return Out;
}

bool TRegTable::Decode(const std::string& Bytes, std::vector<TRegRecord>& Records, std::string& Error)
{
    Records.clear();
    if (!HasMagic(Bytes, Magic)) {
        Error = "not a register file (its first bytes are wrong)";
        return false;
    }
    TReader Header(Bytes, sizeof Magic, Bytes.size());
    const auto Version = Header.Int(2, "the format version");
    const auto Count = Header.Int(4, "the record count");
    if (!Header.Ok()) {
        Error = Header.Error();
        return false;
    }
    if (Version != FormatVersion) {
        Error = "unknown register format version " + std::to_string(Version);
        return false;
    }
    // Each record needs its length word and a minimal body: a count beyond what the bytes
    // can hold is refused before anything is reserved for it.
    if (Count > (Bytes.size() - HeaderSize) / (4 + MinBodySize)) {
        Error = "the record count " + std::to_string(Count) + " does not fit the file's " +
                std::to_string(Bytes.size()) + " bytes";
        return false;
    }
    std::size_t Pos = HeaderSize;
    for (std::uint64_t i = 0; i < Count; ++i) {
        TReader Length(Bytes, Pos, Bytes.size());
        const std::size_t BodySize = static_cast<std::size_t>(Length.Int(4, "a record length"));
        if (Length.Ok() && (BodySize > Length.Left() || BodySize < MinBodySize))
            Length.Fail("record " + std::to_string(i + 1) + " has a length that does not fit");
        if (!Length.Ok()) {
            Error = Length.Error();
            Records.clear();
            return false;
        }
        const std::size_t BodyEnd = Length.Pos() + BodySize;
        TReader In(Bytes, Length.Pos(), BodyEnd);
        TRegRecord R;
        ReadBody(In, R);
        if (In.Ok() && In.Left() != 0) In.Fail("record " + std::to_string(i + 1) + " has bytes left over");
        if (!In.Ok()) {
            Error = "record " + std::to_string(i + 1) + ": " + In.Error();
            Records.clear();
            return false;
        }
        Records.push_back(std::move(R));
        Pos = BodyEnd;
    }
    if (Pos != Bytes.size()) {
        Error = "bytes follow the last record at byte " + std::to_string(Pos);
        Records.clear();
        return false;
    }
    return true;
}
std::string TRegTable::EncodeKept(const std::vector<TRegChange>& Changes)
{
    std::string Out = FileHeader(KeptMagic, KeptVersion, Changes.size());
    for (const TRegChange& C : Changes) {
        PutInt(Out, C.Kind, 1);
        PutInt(Out, C.Twins, 4);
        PutRecord(Out, C.Before);
        PutRecord(Out, C.After);
    }
    return Out;
}

bool TRegTable::DecodeKept(const std::string& Bytes, std::vector<TRegChange>& Changes, std::string& Error)
{
    Changes.clear();
    if (!HasMagic(Bytes, KeptMagic)) {
        Error = "not a file of kept register changes (its first bytes are wrong)";
        return false;
    }
    TReader In(Bytes, sizeof KeptMagic, Bytes.size());
    const auto Version = In.Int(2, "the format version");
    const auto Count = In.Int(4, "the change count");
    if (In.Ok() && Version != KeptVersion) In.Fail("unknown format version " + std::to_string(Version));
    // A change takes its kind, its count and two minimal records at least.
    if (In.Ok() && Count > In.Left() / (1 + 4 + 2 * (4 + MinBodySize)))
        In.Fail("the change count " + std::to_string(Count) + " does not fit the file");
    for (std::uint64_t i = 0; In.Ok() && i < Count; ++i) {
        TRegChange C;
        const auto Kind = In.Int(1, "a change's kind");
        if (In.Ok() && (Kind < TRegChange::Add || Kind > TRegChange::Remove))
            In.Fail("change " + std::to_string(i + 1) + " has the unknown kind " + std::to_string(Kind));
        C.Kind = static_cast<TRegChange::TKind>(Kind);
        C.Twins = static_cast<std::uint32_t>(In.Int(4, "a change's count of records"));
        for (TRegRecord* R : {&C.Before, &C.After}) {
            const std::size_t Size = static_cast<std::size_t>(In.Int(4, "a record length"));
            if (!In.Ok()) break;
            if (Size > In.Left() || Size < MinBodySize) {
                In.Fail("change " + std::to_string(i + 1) + " has a record length that does not fit");
                break;
            }
            TReader Body(Bytes, In.Pos(), In.Pos() + Size);
            ReadBody(Body, *R);
            if (Body.Ok() && Body.Left() != 0) Body.Fail("bytes left over");
            if (!Body.Ok()) {
                In.Fail("change " + std::to_string(i + 1) + ": " + Body.Error());
                break;
            }
            In.Skip(Size);
        }
        if (In.Ok()) Changes.push_back(std::move(C));
    }
    if (In.Ok() && In.Left() != 0) In.Fail("bytes follow the last change");
    if (In.Ok()) return true;
    Error = In.Error();
    Changes.clear();
    return false;
}
TRegTable::~TRegTable()
{
    if (FLockFile >= 0) ::close(FLockFile);
    if (FKeptOwner >= 0) {
        // Changes still kept stay on the disk for the next program that takes the lock:
        // letting go of the owner file tells it that this program has ended.
        if (FKept.empty()) ::unlink((FKeptFile + ".owner").c_str());
        ::close(FKeptOwner);
    }
    Release(FEntering, false);
}

std::vector<std::string> TRegTable::KeptNames() const
{
    std::vector<std::string> Names;
    const std::vector<TUnkeptRecord> Unkept = UnkeptRecords();
    for (const std::string& Name : NamesOf(FKept))
        if (std::none_of(Unkept.begin(), Unkept.end(), [&](const TUnkeptRecord& U) { return U.DataName == Name; }))
            Names.push_back(Name);
    return Names;
}

std::vector<TUnkeptRecord> TRegTable::UnkeptRecords() const
{
    // What the disk holds of a set file: a record of the register file as this program
    // last read or wrote it, or a change in the file of kept changes.
    const auto OnDisk = [this](const std::string& SetFile) {
        for (const TRegRecord& R : FBase)
            if (R.FileName == SetFile) return true;
        for (const TRegChange& C : FKept)
            if (C.Seq <= FKeptOnDisk && !OnlyTheSet(C) && C.Kind != TRegChange::Remove && C.After.FileName == SetFile)
                return true;
        return false;
    };
    std::vector<TUnkeptRecord> Records;
    for (const TRegChange& C : FKept) {
        if (C.Seq <= FKeptOnDisk || OnlyTheSet(C)) continue;
        const TRegRecord& Record = C.Kind == TRegChange::Remove ? C.Before : C.After;
        TUnkeptRecord U;
        U.DataName = Record.DataName();
        U.FileName = Record.FileName;
        const bool Held = OnDisk(Record.FileName) || (C.Kind == TRegChange::Edit && OnDisk(C.Before.FileName));
        if (C.Kind == TRegChange::Remove)
            U.Kind = TUnkeptRecord::Deletion;
        else
            U.Kind = Held ? TUnkeptRecord::Older : TUnkeptRecord::Lost;
        const auto Same = std::find_if(Records.begin(), Records.end(),
                                       [&](const TUnkeptRecord& R) { return R.DataName == U.DataName; });
        if (Same != Records.end()) Records.erase(Same);
        // A deletion of a record the disk never held loses nothing.
        if (U.Kind == TUnkeptRecord::Deletion && !Held) continue;
        Records.push_back(std::move(U));
    }
    return Records;
}

TRegTable::TRead TRegTable::ReadFile(std::vector<TRegRecord>& Records, bool Locked)
{
    std::string Bytes;
    switch (ReadWhole(FFileName, Bytes)) {
    case TWhole::Read:
        break;
    case TWhole::Missing:
    case TWhole::NotAFile:
        return TRead::Missing;
    case TWhole::NotOpened:
        FError = "The register file " + FFileName + " cannot be opened";
        return TRead::Unreadable;
    case TWhole::NotRead:
        FError = "The register file " + FFileName + " cannot be read";
        return TRead::Unreadable;
    }
    std::string Why;
    if (Decode(Bytes, Records, Why)) return TRead::Read;
    if (!Locked) {
        // Without the lock the other program may be putting a good file in its place.
        FError = "The register file " + FFileName + " is damaged: " + Why +
                 ". It is left as it is while its lock cannot be taken, so the register is not used.";
        FActive = false;
        return TRead::Damaged;
    }
    const std::string Aside = FFileName + ".damaged";
    std::remove(Aside.c_str());
    const bool Moved = std::rename(FFileName.c_str(), Aside.c_str()) == 0;
    FError = "The register file " + FFileName + " is damaged: " + Why + ". ";
    if (Moved) {
        FError += "It was kept as " + Aside + " and the register starts empty.";
    } else {
        // What cannot be moved aside must not be overwritten either.
        FError += "It could not be moved aside, so the register is not used.";
        FActive = false;
    }
    return TRead::Damaged;
}
bool TRegTable::Open(const std::string& FileName)
{
    if (FLockFile >= 0) {
        ::close(FLockFile);
        FLockFile = -1;
    }
    FFileName = FileName;
    FError.clear();
    FWriteFailed = false;
    FKept.clear();
    FKeptOnDisk = 0;
    FLockMissed = false;
    FRecords.clear();
    FIds.clear();
    FBase.clear();
    FBaseIds.clear();
    FActive = true;
    // Under the lock: a damaged file is moved aside only while no other program can put
    // a good one in its place. Without it the file is still read: the other program
    // replaces it whole by a rename, so a read sees one whole register.
    const bool Locked = Lock(LockWaitMs) != THold::Missed;
    const std::string LockError = FError;
    std::vector<TRegRecord> Records;
    const TRead Read = ReadFile(Records, Locked);
    if (Read == TRead::Unreadable) FActive = false;
    if (Read == TRead::Unreadable || Read == TRead::Damaged) {
        if (Locked) Unlock();
        return false;
    }
    FRecords = Records;
    for (std::size_t i = 0; i < FRecords.size(); ++i) FIds.push_back(NewId());
    FBase = std::move(Records);
    FBaseIds = FIds;
    SortBy(FSortField);
    if (!Locked) {
        FError = LockError;
        if (OnLockMissed) OnLockMissed(FError);
        return true;
    }
    // What programs that ended kept goes in now, while the lock is held.
    FEntering = FindEndedKept();
    if (FEntering.empty()) {
        Unlock();
        TellRefused();
        return true;
    }
    std::vector<TRegChange> Ended;
    for (const TEndedKept& E : FEntering) Ended.insert(Ended.end(), E.Changes.begin(), E.Changes.end());
    Merge(FBase, Ended);
    FChangeLocked = true;
    Write();
    return true;
}

void TRegTable::Close()
{
    FRecords.clear();
    FIds.clear();
    FBase.clear();
    FBaseIds.clear();
    FActive = false;
}

TRegTable::THold TRegTable::Lock(unsigned WaitMs)
{
    {
        const std::lock_guard<std::mutex> Hold(FLockTurn);
        if (FLockHolds > 0) {
            ++FLockHolds;
            return THold::Held;
        }
    }
    // No write of this program holds the lock, so no worker can let it go meanwhile: the
    // file lock is polled without holding the turn.
    if (FActive && !FFileName.empty() && !TakeLockFile(WaitMs)) {
        FLockMissed = true;
        return THold::Missed;
    }
    FLockMissed = false;
    const std::lock_guard<std::mutex> Hold(FLockTurn);
    ++FLockHolds;
    return THold::Taken;
}

bool TRegTable::TakeLockFile(unsigned WaitMs)
{
    const std::string LockName = FFileName + ".lock";
    // A lock file that could not be opened before is tried again: the operator may have
    // mended what stood in its way.
    // Opened only as a regular file, without blocking: no pipe or device in its place holds
    // the program.
    if (FLockFile < 0) {
        struct stat Named {};
        if (::stat(LockName.c_str(), &Named) == 0 && !S_ISREG(Named.st_mode) && !S_ISDIR(Named.st_mode)) {
            FError = "The register's lock file " + LockName + " cannot be opened: it is " +
                     KindOfName(LockName, Named) + ".";
            return false;
        }
        FLockFile = ::open(LockName.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (FLockFile < 0) {
            FError = "The register's lock file " + LockName + " cannot be opened: " + std::strerror(errno) + ".";
            return false;
        }
        struct stat Opened {};
        if (::fstat(FLockFile, &Opened) != 0 || !S_ISREG(Opened.st_mode)) {
            ::close(FLockFile);
            FLockFile = -1;
            FError = "The register's lock file " + LockName + " cannot be opened: it is " +
                     KindOfName(LockName, Opened) + ".";
            return false;
        }
    }
    // Polled, never waited for without end: a program stopped while it holds the lock
    // must not stop this one.
    const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
    for (;;) {
        if (::flock(FLockFile, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            FError = "The register's lock file " + LockName + " cannot be locked: " + std::strerror(errno) + ".";
            return false;
        }
        if (std::chrono::steady_clock::now() >= Until) {
            FError = "The register file " + FFileName + " is in use by another program.";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void TRegTable::Unlock()
{
    const std::lock_guard<std::mutex> Hold(FLockTurn);
    if (--FLockHolds == 0 && FLockFile >= 0) ::flock(FLockFile, LOCK_UN);
}
std::vector<int> TRegTable::BeginChange(unsigned WaitMs)
{
    std::vector<int> Map(FRecords.size());
    std::iota(Map.begin(), Map.end(), 0);
    const THold Hold = Lock(WaitMs);
    FChangeLocked = Hold != THold::Missed;
    // While a write of this program holds the lock, no other program can have written
    // since, and this program's records are newer than the file.
    if (Hold != THold::Taken || !FActive || FFileName.empty()) return Map;
    std::vector<TRegRecord> Theirs;
    const TRead Read = ReadFile(Theirs);
    if (Read == TRead::Unreadable || !FActive) return Map;
    // A file gone or moved aside tells nothing of the other program: this program's
    // records stand.
    if (Read != TRead::Read) Theirs = FBase;
    FEntering = FindEndedKept();
    std::vector<TRegChange> Ended;
    for (const TEndedKept& E : FEntering) Ended.insert(Ended.end(), E.Changes.begin(), E.Changes.end());
    return Merge(Theirs, Ended);
}

std::vector<std::uint64_t> TRegTable::IdsOf(const std::vector<TRegRecord>& Theirs)
{
    std::vector<std::uint64_t> Ids(Theirs.size(), 0);
    std::vector<bool> Used(FBase.size(), false);
    // Records stored alike are the same records, whichever of them is meant.
    std::unordered_map<std::string, std::vector<std::size_t>> ByKey;
    for (std::size_t b = FBase.size(); b-- > 0;) ByKey[StoredKey(FBase[b])].push_back(b);
    std::vector<std::size_t> Open;
    for (std::size_t i = 0; i < Theirs.size(); ++i) {
        const auto It = ByKey.find(StoredKey(Theirs[i]));
        if (It == ByKey.end() || It->second.empty()) {
            Open.push_back(i);
            continue;
        }
        Used[It->second.back()] = true;
        Ids[i] = FBaseIds[It->second.back()];
        It->second.pop_back();
    }
    // The other program's edits: the record of the same set file, of the same date first;
    // then its renames: the only record of the set's date on either side.
    const auto Pair = [&](auto&& KeyOf, bool Unique) {
        std::unordered_map<std::string, std::vector<std::size_t>> Left;
        for (std::size_t b = FBase.size(); b-- > 0;)
            if (!Used[b]) Left[KeyOf(FBase[b])].push_back(b);
        std::unordered_map<std::string, int> Wanted;
        if (Unique)
            for (std::size_t i : Open) ++Wanted[KeyOf(Theirs[i])];
        std::vector<std::size_t> Still;
        for (std::size_t i : Open) {
            const std::string Key = KeyOf(Theirs[i]);
            const auto It = Left.find(Key);
            if (It == Left.end() || It->second.empty() || (Unique && (It->second.size() != 1 || Wanted[Key] != 1))) {
                Still.push_back(i);
                continue;
            }
            Used[It->second.back()] = true;
            Ids[i] = FBaseIds[It->second.back()];
            It->second.pop_back();
        }
        Open = std::move(Still);
    };
    const auto Dated = [](const TRegRecord& R) { return std::to_string(DateKey(R.Date)); };
    if (!Open.empty()) Pair([&](const TRegRecord& R) { return R.FileName + '\n' + Dated(R); }, false);
    if (!Open.empty()) Pair([](const TRegRecord& R) { return R.FileName; }, false);
    if (!Open.empty()) Pair(Dated, true);
    for (std::size_t i : Open) Ids[i] = NewId();
    return Ids;
}

std::vector<int> TRegTable::Merge(std::vector<TRegRecord> Theirs, const std::vector<TRegChange>& Ended)
{
    std::vector<int> Map(FRecords.size());
    std::iota(Map.begin(), Map.end(), 0);
    std::vector<std::uint64_t> Ids = IdsOf(Theirs);
    const bool Unchanged = Ids == FBaseIds && Theirs == FBase;
    FBase = Theirs;
    FBaseIds = Ids;
    // This program's records are the base's with its own changes made: nothing to do.
    if (Unchanged && Ended.empty()) return Map;

    // The sets this program holds, by record.
    std::unordered_map<std::uint64_t, std::int64_t> Sets;
    for (std::size_t i = 0; i < FRecords.size(); ++i) Sets[FIds[i]] = FRecords[i].SXDataSet;
    const auto Find = [&](const TRegChange& C) {
        if (C.Id == 0) return FindEntry(Theirs, C.Before);
        return static_cast<std::size_t>(std::find(Ids.begin(), Ids.end(), C.Id) - Ids.begin());
    };
    const auto Enter = [&](const TRegChange& C) {
        switch (C.Kind) {
        case TRegChange::Add: {
            // A set listed by now more often than the program that added it saw: the other
            // program entered it meanwhile (or this change was entered before), and the
            // addition goes into that record.
            std::uint32_t Listed = 0;
            std::size_t Into = Theirs.size();
            for (std::size_t i = 0; i < Theirs.size(); ++i)
                if (Theirs[i].FileName == C.After.FileName) {
                    ++Listed;
                    const auto Held = Sets.find(Ids[i]);
                    if (C.Id == 0 || Held == Sets.end() || Held->second == 0) Into = i;
                }
            if (Listed > C.Twins && Into < Theirs.size()) {
                Theirs[Into] = C.After;
                if (C.Id != 0) Ids[Into] = C.Id;
            } else {
                Theirs.push_back(C.After);
                Ids.push_back(C.Id != 0 ? C.Id : NewId());
            }
            break;
        }
        case TRegChange::Edit: {
            const std::size_t At = Find(C);
            if (At < Theirs.size()) {
                // The other program's edits stay in the fields this one left as they were.
                if (SameStored(Theirs[At], C.Before))
                    Theirs[At] = C.After;
                else
                    TakeChanges(Theirs[At], C.Before, C.After);
            } else if (ComesBack(C.Before, C.After, C.Id != 0)) {
                Theirs.push_back(C.After);
                Ids.push_back(C.Id != 0 ? C.Id : NewId());
            }
            break;
        }
        case TRegChange::Remove: {
            const std::size_t At = Find(C);
            if (At < Theirs.size()) {
                Theirs.erase(Theirs.begin() + static_cast<std::ptrdiff_t>(At));
                Ids.erase(Ids.begin() + static_cast<std::ptrdiff_t>(At));
            }
            break;
        }
        }
    };
    for (const TRegChange& C : Ended) Enter(C);
    for (const TRegChange& C : FKept) Enter(C);

    // A set is loaded only in the program that holds it.
    for (std::size_t i = 0; i < Theirs.size(); ++i) {
        const auto It = Sets.find(Ids[i]);
        Theirs[i].SXDataSet = It != Sets.end() ? It->second : 0;
    }
    std::vector<std::size_t> Order(Theirs.size());
    std::iota(Order.begin(), Order.end(), 0);
    std::stable_sort(Order.begin(), Order.end(),
                     [&](std::size_t A, std::size_t B) { return Before(Theirs[A], Theirs[B], FSortField); });
    std::unordered_map<std::uint64_t, int> Where;
    std::vector<TRegRecord> Records;
    std::vector<std::uint64_t> RecordIds;
    for (std::size_t i : Order) {
        Where[Ids[i]] = static_cast<int>(Records.size());
        Records.push_back(std::move(Theirs[i]));
        RecordIds.push_back(Ids[i]);
    }
    for (std::size_t i = 0; i < FIds.size(); ++i) {
        const auto It = Where.find(FIds[i]);
        Map[i] = It != Where.end() ? It->second : -1;
    }
    FRecords = std::move(Records);
    FIds = std::move(RecordIds);
    return Map;
}

void TRegTable::Keep(TRegChange Change)
{
    Change.Seq = ++FLastSeq;
    FKept.push_back(std::move(Change));
}

bool TRegTable::SaveKept()
{
    if (FKept.empty() || FFileName.empty()) return true;
    if (FKeptFile.empty()) {
        char Host[256] = {};
        if (::gethostname(Host, sizeof Host - 1) != 0 || !*Host) std::strcpy(Host, "host");
        const auto Start = std::chrono::system_clock::now().time_since_epoch();
        FKeptFile = FFileName + ".kept." + Host + "." + std::to_string(::getpid()) + "." +
                    std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(Start).count());
    }
    // The owner file is locked before the kept changes are on the disk: no other program
    // takes them for those of a program that ended.
    int OwnerError = 0;
    if (FKeptOwner < 0) {
        FKeptOwner = ::open((FKeptFile + ".owner").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (FKeptOwner < 0) {
            OwnerError = errno;
        } else if (::flock(FKeptOwner, LOCK_EX | LOCK_NB) != 0) {
            OwnerError = errno;
            ::close(FKeptOwner);
            FKeptOwner = -1;
        }
    }
    std::string Why;
    if (FKeptOwner < 0) {
        Why = std::string("its owner file cannot be locked: ") + std::strerror(OwnerError);
    } else if (WriteFileAtomically(FKeptFile, EncodeKept(FKept), &Why)) {
        FKeptOnDisk = FLastSeq;
        return true;
    }
    // The file, when there is one, still holds the changes it took before.
    FError += std::string(FKeptOnDisk == 0 ? " The changes made here could not be kept in "
                                           : " The newest changes made here could not be kept in ") +
              FKeptFile + " (" + Why + "): they are lost if the program ends before it writes them.";
    return false;
}

std::vector<std::string> TRegTable::KeptFilesBeside() const
{
    const std::size_t Slash = FFileName.find_last_of('/');
    const std::string Folder = Slash == std::string::npos ? "" : FFileName.substr(0, Slash + 1);
    const std::string Prefix = FFileName.substr(Folder.size()) + ".kept.";
    std::vector<std::string> Files;
    DIR* Dir = ::opendir(Folder.empty() ? "." : Folder.c_str());
    if (!Dir) return Files;
    const auto EndsWith = [](const std::string& Text, const std::string& End) {
        return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
    };
    while (const dirent* Entry = ::readdir(Dir)) {
        const std::string Name = Entry->d_name;
        if (Name.rfind(Prefix, 0) != 0 || EndsWith(Name, ".owner") || EndsWith(Name, ".damaged") ||
            Name.find(".zeltmp-") != std::string::npos || Folder + Name == FKeptFile)
            continue;
        Files.push_back(Folder + Name);
    }
    ::closedir(Dir);
    // One order on every program: by name.
    std::sort(Files.begin(), Files.end());
    return Files;
}

namespace {

// The program a kept file's name tells (the register's name, ".kept.", the host, the
// process id and the start of the keeping) and when the file was last written.
void Describe(TKeptFile& Kept, const std::string& Register, const struct stat* Info)
{
    const std::string Prefix = Register + ".kept.";
    const std::string Rest = Kept.File.rfind(Prefix, 0) == 0 ? Kept.File.substr(Prefix.size()) : std::string();
    const std::size_t Start = Rest.rfind('.');
    const std::size_t Pid = Start == std::string::npos || Start == 0 ? std::string::npos : Rest.rfind('.', Start - 1);
    const auto Digits = [](const std::string& Text, std::size_t Most) {
        return !Text.empty() && Text.size() <= Most &&
               std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
    };
    if (Pid != std::string::npos && Pid > 0 && Digits(Rest.substr(Pid + 1, Start - Pid - 1), 18) &&
        Digits(Rest.substr(Start + 1), 20)) {
        Kept.Host = Rest.substr(0, Pid);
        Kept.Pid = std::stoll(Rest.substr(Pid + 1, Start - Pid - 1));
    }
    if (Info && Info->st_mtime != 0) {
        std::tm Local{};
        const std::time_t When = Info->st_mtime;
        if (::localtime_r(&When, &Local)) {
            Kept.Dated = true;
            Kept.Written = TRegDate{
                Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday, Local.tm_hour, Local.tm_min, Local.tm_sec, 0};
        }
    }
}

}  // namespace

void TRegTable::Refuse(TKeptRefusal Refusal)
{
    if (std::find(FToldRefused.begin(), FToldRefused.end(), Refusal.File) != FToldRefused.end()) return;
    FToldRefused.push_back(Refusal.File);
    FRefused.push_back(std::move(Refusal));
}

void TRegTable::TellRefused()
{
    if (FRefused.empty()) return;
    const std::vector<TKeptRefusal> Refused = std::move(FRefused);
    FRefused.clear();
    if (OnKeptRefused) OnKeptRefused(Refused);
}

std::vector<TRegTable::TEndedKept> TRegTable::FindEndedKept()
{
    std::vector<TEndedKept> Ended;
    for (const std::string& File : KeptFilesBeside()) {
        TEndedKept E;
        E.File = File;
        TKeptRefusal Refusal;
        Refusal.File = File;
        const auto Refused = [&](TKeptRefusal::TKind Kind, const std::string& Why, const struct stat* Info) {
            Refusal.Kind = Kind;
            Refusal.Why = Why;
            Describe(Refusal, FFileName, Info);
            Refuse(std::move(Refusal));
            if (E.Owner >= 0) ::close(E.Owner);
        };
        // A program that lives holds its owner file and enters its changes itself. The
        // owner file is opened only when it is a regular file, without blocking.
        const std::string OwnerFile = File + ".owner";
        struct stat Owner {};
        if (::stat(OwnerFile.c_str(), &Owner) == 0 && !S_ISREG(Owner.st_mode)) {
            Refused(TKeptRefusal::NotAFile, "its owner file " + OwnerFile + " is " + KindOfName(OwnerFile, Owner),
                    nullptr);
            continue;
        }
        E.Owner = ::open(OwnerFile.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (E.Owner < 0 && errno != ENOENT) {
            Refused(TKeptRefusal::Unreadable,
                    "its owner file " + OwnerFile + " cannot be opened: " + std::strerror(errno), nullptr);
            continue;
        }
        if (E.Owner >= 0 && ::flock(E.Owner, LOCK_EX | LOCK_NB) != 0) {
            ::close(E.Owner);
            continue;
        }
        std::string Bytes, Why;
        struct stat Info {};
        switch (ReadWhole(File, Bytes, &Why, &Info)) {
        case TWhole::Read:
            break;
        case TWhole::Missing:
            if (E.Owner >= 0) ::close(E.Owner);
            continue;
        case TWhole::NotAFile:
            Refused(TKeptRefusal::NotAFile, Why, nullptr);
            continue;
        case TWhole::NotOpened:
        case TWhole::NotRead:
            Refused(TKeptRefusal::Unreadable, Why, S_ISREG(Info.st_mode) ? &Info : nullptr);
            continue;
        }
        if (!DecodeKept(Bytes, E.Changes, Why)) {
            // Kept aside for whoever can still read it, so it is not met again; its owner
            // file tells nothing any more. The operator learns what it names.
            const TKeptPrefix Readable = ReadableSets(Bytes);
            Refusal.Sets = Readable.Sets;
            Refusal.CutSet = Readable.CutSet;
            const std::string Aside = File + ".damaged";
            if (std::rename(File.c_str(), Aside.c_str()) == 0) {
                Refusal.MovedTo = Aside;
                if (E.Owner >= 0) ::unlink(OwnerFile.c_str());
            } else {
                Why += std::string("; it could not be moved aside: ") + std::strerror(errno);
            }
            Refused(TKeptRefusal::Damaged, Why, &Info);
            continue;
        }
        Ended.push_back(std::move(E));
    }
    return Ended;
}

std::vector<TKeptFile> TRegTable::OthersKept() const
{
    std::vector<TKeptFile> Others;
    if (FFileName.empty()) return Others;
    for (const std::string& File : KeptFilesBeside()) {
        std::string Bytes, Why;
        struct stat Info {};
        std::vector<TRegChange> Changes;
        if (ReadWhole(File, Bytes, &Why, &Info) != TWhole::Read || !DecodeKept(Bytes, Changes, Why)) continue;
        TKeptFile Kept;
        Kept.File = File;
        for (const TRegChange& C : Changes) AddSetsOf(Kept.Sets, C);
        if (Kept.Sets.empty()) continue;
        Describe(Kept, FFileName, &Info);
        Others.push_back(std::move(Kept));
    }
    return Others;
}

void TRegTable::Release(std::vector<TEndedKept>& Ended, bool Remove)
{
    for (TEndedKept& E : Ended) {
        if (Remove) {
            ::unlink(E.File.c_str());
            ::unlink((E.File + ".owner").c_str());
        }
        if (E.Owner >= 0) ::close(E.Owner);
        E.Owner = -1;
    }
    Ended.clear();
}

int TRegTable::Place(std::size_t Index)
{
    TRegRecord Moving = std::move(FRecords[Index]);
    const std::uint64_t Id = FIds[Index];
    FRecords.erase(FRecords.begin() + static_cast<std::ptrdiff_t>(Index));
    FIds.erase(FIds.begin() + static_cast<std::ptrdiff_t>(Index));
    const auto Less = [this](const TRegRecord& A, const TRegRecord& B) { return Before(A, B, FSortField); };
    const auto Equal = std::equal_range(FRecords.begin(), FRecords.end(), Moving, Less);
    // A record still in order keeps its place among equal keys: walking the register
    // while posting must not meet a record twice or miss one.
    const auto Old = FRecords.begin() + static_cast<std::ptrdiff_t>(Index);
    const auto At = Old >= Equal.first && Old <= Equal.second ? Old : Equal.second;
    const std::ptrdiff_t Pos = At - FRecords.begin();
    FRecords.insert(At, std::move(Moving));
    FIds.insert(FIds.begin() + Pos, Id);
    return static_cast<int>(Pos);
}

void TRegTable::EndWithoutWrite()
{
    if (!FChangeLocked) return;
    // Changes of ended programs came in with the lock: they are written all the same.
    if (!FEntering.empty() && FActive && !FFileName.empty()) {
        Write();
        return;
    }
    Release(FEntering, false);
    Unlock();
    TellRefused();
}

void TRegTable::Write()
{
    WriteChange();
    TellRefused();
}

void TRegTable::WriteChange()
{
    if (!FChangeLocked) {
        SaveKept();
        if (OnLockMissed) OnLockMissed(FError);
        return;
    }
    if (!FActive || FFileName.empty()) {
        Release(FEntering, false);
        Unlock();
        return;
    }
    const bool FailedBefore = FWriteFailed;
    const std::string Image = Encode(FRecords);
    const std::uint64_t Mine = ++FIssued;
    const std::uint64_t KeptUpTo = FLastSeq;
    std::vector<TEndedKept> Entering = std::move(FEntering);
    FEntering.clear();
    std::vector<std::string> Entered;
    for (const TEndedKept& E : Entering)
        for (const std::string& Name : NamesOf(E.Changes))
            if (std::find(Entered.begin(), Entered.end(), Name) == Entered.end()) Entered.push_back(Name);
    const std::string OwnKept = FKeptFile;
    bool Written = false;
    std::string Why;
    auto Work = [this, &Image, &Written, &Why, &Entering, &OwnKept, Mine, Records = FRecords, Ids = FIds]() mutable {
        {
            const std::lock_guard<std::mutex> Turn(FWriteTurn);
            if (FWritten > Mine) {
                Written = true;  // a newer image is on the disk already
            } else {
                Written = WriteFile ? WriteFile(FFileName, Image, Why) : WriteWhole(FFileName, Image, Why);
                if (Written) {
                    FWritten = Mine;
                    FBase = std::move(Records);
                    FBaseIds = std::move(Ids);
                }
            }
        }
        // What was kept is in the register now; it goes while the lock is still held, so
        // no program enters it twice.
        if (Written) {
            if (!OwnKept.empty()) ::unlink(OwnKept.c_str());
            Release(Entering, true);
        }
        // The image is on the disk: the other program may read it now, whatever else
        // this program's window is still busy with.
        Unlock();
    };
    if (Aside)
        Aside(Work);
    else
        Work();
    Release(Entering, false);
    FWriteFailed = !Written;
    if (Written) {
        // The file of kept changes is gone: what still waits is in memory only.
        if (!OwnKept.empty()) FKeptOnDisk = 0;
        // The changes made before this image are in the file.
        FKept.erase(
            std::remove_if(FKept.begin(), FKept.end(), [KeptUpTo](const TRegChange& C) { return C.Seq <= KeptUpTo; }),
            FKept.end());
        // Nothing of this program waits on the disk: its owner file goes too.
        if (FKept.empty() && FKeptOwner >= 0) {
            ::unlink((FKeptFile + ".owner").c_str());
            ::close(FKeptOwner);
            FKeptOwner = -1;
        }
        if (!Entered.empty() && OnKeptEntered) OnKeptEntered(Entered);
        return;
    }
    FError = "The register file " + FFileName + " cannot be written: " + Why;
    // The change outlives the program all the same, when the disk takes the kept file.
    SaveKept();
    if (!FailedBefore && OnWriteFailed) OnWriteFailed(FError);
}

unsigned TRegTable::ChangeWaitMs() const { return FLockMissed ? 0 : LockWaitMs; }

bool TRegTable::Flush()
{
    BeginChange(LockWaitMs);
    if (!FChangeLocked) return false;
    if (!Unwritten()) {
        EndWithoutWrite();
        return true;
    }
    Write();
    return !Unwritten();
}

int TRegTable::Append(const TRegRecord& Record)
{
    BeginChange(ChangeWaitMs());
    // A set the register lists already, in a record that holds no set here (the other
    // program's entry, or one a program that ended kept), is the same entry: it goes into
    // that record. A set opened again while its record holds it gets a record of its own.
    for (std::size_t i = 0; i < FRecords.size(); ++i) {
        if (FRecords[i].FileName != Record.FileName || FRecords[i].Loaded()) continue;
        TRegChange Change;
        Change.Kind = TRegChange::Edit;
        Change.Id = FIds[i];
        Change.Before = FRecords[i];
        Change.After = Record;
        FRecords[i] = Record;
        Keep(std::move(Change));
        const int Index = Place(i);
        Write();
        return Index;
    }
    TRegChange Change;
    Change.Kind = TRegChange::Add;
    Change.Id = NewId();
    Change.After = Record;
    Change.Twins = static_cast<std::uint32_t>(std::count_if(
        FRecords.begin(), FRecords.end(), [&](const TRegRecord& R) { return R.FileName == Record.FileName; }));
    FRecords.push_back(Record);
    FIds.push_back(Change.Id);
    const int Index = Place(FRecords.size() - 1);
    Keep(std::move(Change));
    Write();
    return Index;
}

int TRegTable::Update(int Index, const TRegRecord& Record)
{
    if (Index < 0 || Index >= Count()) return -1;
    const TRegRecord Was = FRecords[static_cast<std::size_t>(Index)];
    const std::uint64_t Id = FIds[static_cast<std::size_t>(Index)];
    const int At = BeginChange(ChangeWaitMs())[static_cast<std::size_t>(Index)];
    std::size_t Where = 0;
    if (At >= 0) {
        TRegRecord& Now = FRecords[static_cast<std::size_t>(At)];
        if (SameStored(Now, Was)) {
            Now = Record;
        } else {
            // The other program edited it too: its edits stay where this update leaves a
            // field as it was.
            TakeChanges(Now, Was, Record);
            Now.SXDataSet = Record.SXDataSet;
        }
        Where = static_cast<std::size_t>(At);
    } else if (ComesBack(Was, Record, true)) {
        // Deleted by the other program, but this program has just written into it or
        // holds its set: it comes back rather than lose what this program wrote.
        FRecords.push_back(Record);
        FIds.push_back(Id);
        Where = FRecords.size() - 1;
    } else {
        EndWithoutWrite();
        return -1;
    }
    TRegChange Change;
    Change.Kind = TRegChange::Edit;
    Change.Id = Id;
    Change.Before = Was;
    Change.After = Record;
    Keep(std::move(Change));
    const int NewIndex = Place(Where);
    Write();
    return NewIndex;
}

void TRegTable::Delete(int Index)
{
    if (Index < 0 || Index >= Count()) return;
    const TRegRecord Was = FRecords[static_cast<std::size_t>(Index)];
    const std::uint64_t Id = FIds[static_cast<std::size_t>(Index)];
    const int At = BeginChange(ChangeWaitMs())[static_cast<std::size_t>(Index)];
    if (At < 0) {
        EndWithoutWrite();  // the other program deleted it already
        return;
    }
    FRecords.erase(FRecords.begin() + At);
    FIds.erase(FIds.begin() + At);
    TRegChange Change;
    Change.Kind = TRegChange::Remove;
    Change.Id = Id;
    Change.Before = Was;
    Keep(std::move(Change));
    Write();
}

void TRegTable::Clear()
{
    const std::vector<int> Map = BeginChange(ChangeWaitMs());
    std::vector<bool> Known(FRecords.size(), false);
    for (int At : Map)
        if (At >= 0) Known[static_cast<std::size_t>(At)] = true;
    std::vector<TRegRecord> Kept;
    std::vector<std::uint64_t> KeptIds;
    for (std::size_t i = 0; i < FRecords.size(); ++i) {
        if (!Known[i]) {
            Kept.push_back(std::move(FRecords[i]));
            KeptIds.push_back(FIds[i]);
            continue;
        }
        TRegChange Change;
        Change.Kind = TRegChange::Remove;
        Change.Id = FIds[i];
        Change.Before = std::move(FRecords[i]);
        Keep(std::move(Change));
    }
    FRecords = std::move(Kept);
    FIds = std::move(KeptIds);
    Write();
}

void TRegTable::SortBy(TRegField Field)
{
    FSortField = Field;
    std::vector<std::size_t> Order(FRecords.size());
    std::iota(Order.begin(), Order.end(), 0);
    std::stable_sort(Order.begin(), Order.end(),
                     [&](std::size_t A, std::size_t B) { return Before(FRecords[A], FRecords[B], Field); });
    std::vector<TRegRecord> Records;
    std::vector<std::uint64_t> Ids;
    for (std::size_t i : Order) {
        Records.push_back(std::move(FRecords[i]));
        Ids.push_back(FIds[i]);
    }
    FRecords = std::move(Records);
    FIds = std::move(Ids);
}
