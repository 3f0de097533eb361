#include "platform/regtable/RegTable.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <thread>
#include <tuple>
#include <unordered_map>

#include <fcntl.h>
#include <sys/file.h>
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

// Reads from a byte range and remembers the first failure with its offset.
class TReader {
public:
    TReader(const std::string& Bytes, std::size_t Begin, std::size_t End) : FBytes(Bytes), FPos(Begin), FEnd(End) {}
    bool Ok() const { return FError.empty(); }
    const std::string& Error() const { return FError; }
    std::size_t Pos() const { return FPos; }
    std::size_t Left() const { return FEnd - FPos; }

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

// What the file keeps of a record, as the file keeps it, without the run-local id: two
// programs tell their records apart by this.
std::string StoredKey(const TRegRecord& R)
{
    std::string Body = EncodeBody(R);
    Body.resize(Body.size() - 8);
    return Body;
}

bool SameStored(const TRegRecord& A, const TRegRecord& B) { return StoredKey(A) == StoredKey(B); }

// One entry of the register whatever its texts say: the file and the date of its set.
bool SameEntry(const TRegRecord& A, const TRegRecord& B) { return A.FileName == B.FileName && A.Date == B.Date; }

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
    std::string Out(Magic, sizeof Magic);
    PutInt(Out, FormatVersion, 2);
    PutInt(Out, Records.size(), 4);
    for (const TRegRecord& R : Records) {
        const std::string Body = EncodeBody(R);
        PutInt(Out, Body.size(), 4);
        Out += Body;
    }
    return Out;
}

bool TRegTable::Decode(const std::string& Bytes, std::vector<TRegRecord>& Records, std::string& Error)
{
    Records.clear();
    if (Bytes.size() < sizeof Magic || Bytes.compare(0, sizeof Magic, Magic, sizeof Magic) != 0) {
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

TRegTable::~TRegTable()
{
    if (FLockFile >= 0) ::close(FLockFile);
}

TRegTable::TRead TRegTable::ReadFile(std::vector<TRegRecord>& Records, bool Locked)
{
    if (!IsExistingFile(FFileName)) return TRead::Missing;
    std::string Bytes;
    if (std::FILE* File = std::fopen(FFileName.c_str(), "rb")) {
        char Buffer[65536];
        std::size_t Got;
        while ((Got = std::fread(Buffer, 1, sizeof Buffer, File)) > 0) Bytes.append(Buffer, Got);
        const bool ReadError = std::ferror(File) != 0;
        std::fclose(File);
        if (ReadError) {
            FError = "The register file " + FFileName + " cannot be read";
            return TRead::Unreadable;
        }
    } else {
        FError = "The register file " + FFileName + " cannot be opened";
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
    FUnwritten = false;
    FLockMissed = false;
    FRecords.clear();
    FBase.clear();
    FActive = true;
    // Under the lock: a damaged file is moved aside only while no other program can put
    // a good one in its place. Without it the file is still read: the other program
    // replaces it whole by a rename, so a read sees one whole register.
    const bool Locked = Lock(LockWaitMs) != THold::Missed;
    const std::string LockError = FError;
    std::vector<TRegRecord> Records;
    const TRead Read = ReadFile(Records, Locked);
    if (Locked) Unlock();
    if (Read == TRead::Unreadable) FActive = false;
    if (Read == TRead::Unreadable || Read == TRead::Damaged) return false;
    FRecords = Records;
    FBase = std::move(Records);
    SortBy(FSortField);
    if (!Locked) {
        FError = LockError;
        if (OnLockMissed) OnLockMissed(FError);
    }
    return true;
}

void TRegTable::Close()
{
    FRecords.clear();
    FBase.clear();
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
    if (FLockFile < 0) FLockFile = ::open(LockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (FLockFile < 0) {
        FError = "The register's lock file " + LockName + " cannot be opened: " + std::strerror(errno) + ".";
        return false;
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
    // A file gone or unreadable tells nothing of the other program: this program's
    // records stand.
    if (ReadFile(Theirs) != TRead::Read) return Map;
    Map = Merge(Theirs);
    FBase = std::move(Theirs);
    return Map;
}

std::vector<int> TRegTable::Merge(const std::vector<TRegRecord>& Theirs)
{
    std::vector<int> Map(FRecords.size());
    std::iota(Map.begin(), Map.end(), 0);
    // Records of the file that the base lacks the other program added (or edited into
    // what they are); base records the file lacks it deleted (or edited). Records
    // stored alike are alike, whichever of them is meant.
    std::unordered_map<std::string, int> Gone;
    for (const TRegRecord& B : FBase) ++Gone[StoredKey(B)];
    std::vector<const TRegRecord*> Added;
    for (const TRegRecord& T : Theirs) {
        int& Left = Gone[StoredKey(T)];
        if (Left > 0)
            --Left;
        else
            Added.push_back(&T);
    }
    const bool AnyGone = std::any_of(Gone.begin(), Gone.end(), [](const auto& G) { return G.second > 0; });
    if (Added.empty() && !AnyGone) return Map;

    struct TPlaced {
        TRegRecord Record;
        int From;  // index among this program's records, -1 for one the other added
    };
    std::vector<TPlaced> Result;
    std::vector<bool> Taken(Added.size(), false);
    for (std::size_t i = 0; i < FRecords.size(); ++i) {
        const auto G = Gone.find(StoredKey(FRecords[i]));
        if (G == Gone.end() || G->second == 0) {
            Result.push_back({FRecords[i], static_cast<int>(i)});
            continue;
        }
        --G->second;
        // An entry the other program edited comes with its edits and stays loaded here;
        // one it deleted goes. A renamed entry keeps its date.
        const auto Find = [&](auto&& Same) {
            for (std::size_t j = 0; j < Added.size(); ++j)
                if (!Taken[j] && Same(*Added[j], FRecords[i])) return j;
            return Added.size();
        };
        std::size_t j = Find(SameEntry);
        if (j == Added.size()) j = Find([](const TRegRecord& A, const TRegRecord& B) { return A.Date == B.Date; });
        if (j == Added.size()) continue;
        Taken[j] = true;
        TRegRecord Edited = *Added[j];
        Edited.SXDataSet = FRecords[i].SXDataSet;
        Result.push_back({std::move(Edited), static_cast<int>(i)});
    }
    for (std::size_t j = 0; j < Added.size(); ++j) {
        if (Taken[j]) continue;
        TRegRecord New = *Added[j];
        New.SXDataSet = 0;  // its set, if any, is the other program's
        Result.push_back({std::move(New), -1});
    }
    std::stable_sort(Result.begin(), Result.end(),
                     [this](const TPlaced& A, const TPlaced& B) { return Before(A.Record, B.Record, FSortField); });
    std::fill(Map.begin(), Map.end(), -1);
    FRecords.clear();
    for (TPlaced& P : Result) {
        if (P.From >= 0) Map[static_cast<std::size_t>(P.From)] = static_cast<int>(FRecords.size());
        FRecords.push_back(std::move(P.Record));
    }
    return Map;
}

int TRegTable::Place(std::size_t Index)
{
    TRegRecord Moving = std::move(FRecords[Index]);
    FRecords.erase(FRecords.begin() + static_cast<std::ptrdiff_t>(Index));
    const auto Less = [this](const TRegRecord& A, const TRegRecord& B) { return Before(A, B, FSortField); };
    const auto Equal = std::equal_range(FRecords.begin(), FRecords.end(), Moving, Less);
    // A record still in order keeps its place among equal keys: walking the register
    // while posting must not meet a record twice or miss one.
    const auto Old = FRecords.begin() + static_cast<std::ptrdiff_t>(Index);
    auto At = Old >= Equal.first && Old <= Equal.second ? Old : Equal.second;
    At = FRecords.insert(At, std::move(Moving));
    return static_cast<int>(At - FRecords.begin());
}

void TRegTable::EndWithoutWrite()
{
    if (FChangeLocked) Unlock();
}

void TRegTable::Write()
{
    if (!FChangeLocked) {
        FUnwritten = true;
        ++FKeptChanges;
        if (OnLockMissed) OnLockMissed(FError);
        return;
    }
    if (!FActive || FFileName.empty()) {
        Unlock();
        return;
    }
    const bool FailedBefore = FWriteFailed;
    const std::string Image = Encode(FRecords);
    const std::uint64_t Mine = ++FIssued;
    const std::uint64_t KeptBefore = FKeptChanges;
    bool Written = false;
    std::string Why;
    auto Work = [this, &Image, &Written, &Why, Mine, Records = FRecords]() mutable {
        {
            const std::lock_guard<std::mutex> Turn(FWriteTurn);
            if (FWritten > Mine) {
                Written = true;  // a newer image is on the disk already
            } else {
                Written = WriteFile ? WriteFile(FFileName, Image, Why) : WriteWhole(FFileName, Image, Why);
                if (Written) {
                    FWritten = Mine;
                    FBase = std::move(Records);
                }
            }
        }
        // The image is on the disk: the other program may read it now, whatever else
        // this program's window is still busy with.
        Unlock();
    };
    if (Aside)
        Aside(Work);
    else
        Work();
    FWriteFailed = !Written;
    // A change kept without the lock while this image was written is not in it.
    if (Written && FKeptChanges == KeptBefore) FUnwritten = false;
    if (!FWriteFailed) return;
    FError = "The register file " + FFileName + " cannot be written: " + Why;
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
    FRecords.push_back(Record);
    const int Index = Place(FRecords.size() - 1);
    Write();
    return Index;
}

int TRegTable::Update(int Index, const TRegRecord& Record)
{
    if (Index < 0 || Index >= Count()) return -1;
    const TRegRecord Was = FRecords[static_cast<std::size_t>(Index)];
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
    } else if (!SameStored(Was, Record) || Record.Loaded()) {
        // Deleted by the other program, but this program has just written into it or
        // holds its set: it comes back rather than lose what this program wrote.
        FRecords.push_back(Record);
        Where = FRecords.size() - 1;
    } else {
        EndWithoutWrite();
        return -1;
    }
    const int NewIndex = Place(Where);
    Write();
    return NewIndex;
}

void TRegTable::Delete(int Index)
{
    if (Index < 0 || Index >= Count()) return;
    const int At = BeginChange(ChangeWaitMs())[static_cast<std::size_t>(Index)];
    if (At < 0) {
        EndWithoutWrite();  // the other program deleted it already
        return;
    }
    FRecords.erase(FRecords.begin() + At);
    Write();
}

void TRegTable::Clear()
{
    const std::vector<int> Map = BeginChange(ChangeWaitMs());
    std::vector<bool> Known(FRecords.size(), false);
    for (int At : Map)
        if (At >= 0) Known[static_cast<std::size_t>(At)] = true;
    std::vector<TRegRecord> Kept;
    for (std::size_t i = 0; i < FRecords.size(); ++i)
        if (!Known[i]) Kept.push_back(std::move(FRecords[i]));
    FRecords = std::move(Kept);
    Write();
}

void TRegTable::SortBy(TRegField Field)
{
    FSortField = Field;
    std::stable_sort(FRecords.begin(), FRecords.end(),
                     [Field](const TRegRecord& A, const TRegRecord& B) { return Before(A, B, Field); });
}
