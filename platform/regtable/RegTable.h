// The experiment register's table: one record per data-set file, kept in one file that is
// read whole when the table opens and written whole after every change. Records are kept
// in the order of one field (the date unless the operator chose another), texts compared
// without regard to case.
//
// Two programs may keep one register (one program folder, the program started twice).
// Each change takes the register's lock (a file beside it, its name plus ".lock"), reads
// the file again and first takes in what the other program changed since this one last
// read or wrote it: its new records, its edits and its deletions. Then it makes its own
// change and writes the result before the lock is let go, so neither program writes over
// a record of the other. The loaded-set ids are this run's own: a record the other
// program brought in is not loaded here.
//
// A record is the entry of one set: the register tells the other program's edits of it
// by the set's file (and a rename by the set's date), never by texts that an edit renews,
// so two edits of one record leave one record. Two edits of one field: the edit that
// reaches the register later, under its lock, wins; edits of different fields both stay.
// An edit that reaches a record the other program deleted brings it back only while its
// set file is on the disk and the edit wrote into it or holds its set; a deletion that
// reaches the register later takes the record whatever was edited before.
//
// The lock is waited for a short while only: a program stopped while it holds the lock,
// or a lock file that cannot be opened, never holds this program. A change that cannot
// take the lock is made here all the same and kept: in memory and in a file of kept
// changes beside the register (its name plus ".kept.", the host, the process id and the
// start of the keeping), written whole by a temporary file and a rename like the register
// itself. The program holds a lock on that file's ".owner" file while it lives. The next
// change of this program that takes the register's lock enters what it kept; a program
// that ended (crashed, killed, or gave up at its end) leaves its kept changes to the next
// change of any program on the folder, or the next opening, that takes the register's
// lock. Entering kept changes twice adds nothing: an addition of a set the register lists
// by then goes into its record. The file is never written without the lock. The owner is
// told, so the operator can try again or go on.
//
// Nothing read under the lock may wait: the files beside the register are opened only when
// they are regular files, without blocking, and checked again on the opened descriptor; a
// link to a regular file is read like the file (only the link is ever moved or removed). A
// kept file that cannot be read whole is moved aside and its owner told which file, whose,
// when written and which sets it names as far as it can be read; a name that is no regular
// file, or a file that cannot be read, is left as it is and told once.
//
// File format (all integers little-endian):
//   offset 0   8 bytes   magic "ZELREG\r\n"
//   offset 8   uint16    format version (1)
//   offset 10  uint32    record count N
//   then N records, each:
//     uint32   byte length L of the record body that follows
//     body:    FileName, User, Compound, Substance, Subphase, Temperature, StrTables as
//              texts (uint16 length, then that many bytes, no terminating zero), then the
//              date (uint16 year, uint8 month, day, hour, minute, second, uint16
//              milliseconds) and the loaded set's run-local id (int64).
// Every length is checked against the bytes left and the field's limit; the body must be
// used up exactly; nothing may follow the last record. A file that breaks any rule is
// refused whole with a message naming what is wrong and where.
//
// A file of kept changes: magic "ZELKEPT\n", uint16 version (1), uint32 change count,
// then per change: uint8 kind (1 add, 2 edit, 3 delete), uint32 the records of the same
// file the program listed before an addition, and two records (the record before the
// change, the record after it), each a uint32 length and a body as above.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct TRegDate {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};
bool operator==(const TRegDate& A, const TRegDate& B);
// Chronological order.
bool operator<(const TRegDate& A, const TRegDate& B);
// "dd/mm/yyyy h:nn", the way the register shows a date.
std::string RegDateText(const TRegDate& Date);

// The fields the register can be sorted by.
enum class TRegField { FileName, Date, User, Compound, Substance, Subphase, Temperature };

// One register record. The data name and the loaded state are computed from it.
struct TRegRecord {
    std::string FileName;
    TRegDate Date;
    std::string User, Compound, Substance, Subphase, Temperature;
    std::int64_t SXDataSet = 0;  // run-local id of the loaded set, 0 when not loaded
    std::string StrTables;

    // The file-name part of FileName.
    std::string DataName() const;
    bool Loaded() const { return SXDataSet != 0; }
    // The text of a text field. The date is no text: it gives the file name, which is
    // what tells records apart when the date is shown instead.
    const std::string& Text(TRegField Field) const;
    std::string& Text(TRegField Field);
};
bool operator==(const TRegRecord& A, const TRegRecord& B);

// One change of the register that its file does not hold yet.
struct TRegChange {
    enum TKind : std::uint8_t { Add = 1, Edit = 2, Remove = 3 };
    TKind Kind = Add;
    // The record in this run; 0 for a change another program kept.
    std::uint64_t Id = 0;
    TRegRecord Before;  // Edit, Remove: the record the change was made to
    TRegRecord After;   // Add, Edit: the record as the change left it
    // Add: how many records of the same file the program listed already (opening a set
    // twice gives two records; the other program entering it meanwhile gives none more).
    std::uint32_t Twins = 0;
    std::uint64_t Seq = 0;  // this run's order of the changes
};

// A file of kept changes beside the register, as its name and the disk tell it.
struct TKeptFile {
    std::string File;
    // The program that kept it, from the file's name: its host and process id (empty and 0
    // when the name tells none).
    std::string Host;
    long long Pid = 0;
    // When the file was last written (local time); Dated is false when that is unknown.
    bool Dated = false;
    TRegDate Written;
    // The set files its changes name, each once, as far as they can be read. A name cut off
    // by the file's end is CutSet, the start of the name (empty when none is cut).
    std::vector<std::string> Sets;
    std::string CutSet;
};

// A file under the name of kept changes whose changes were not entered: one that cannot
// be read whole (moved aside, so it is not met again), a name that is no regular file (a
// pipe, a device, a folder, or a link to one: never opened, never waited on), or a file
// that cannot be read. Only the damaged one is moved; the others are left as they are.
struct TKeptRefusal : TKeptFile {
    enum TKind : std::uint8_t { Damaged, NotAFile, Unreadable };
    TKind Kind = Damaged;
    std::string Why;      // what is wrong with it
    std::string MovedTo;  // Damaged: where it was kept; empty when it could not be moved
};

// A record whose change this program could not keep on the disk, and what the disk holds
// of it instead.
struct TUnkeptRecord {
    enum TKind : std::uint8_t {
        Lost,      // neither the register file nor the kept changes on the disk hold it
        Older,     // the disk holds it as it was before the change
        Deletion,  // deleted here, but the disk still lists it
    };
    TKind Kind = Lost;
    std::string DataName;
    std::string FileName;  // its set file
};

// Sizes of the description texts; longer texts are cut on storing, as the register's
// fields hold no more. File names and table lists are kept whole: a cut path would name
// another file.
constexpr std::size_t RegNameSize = 50;
constexpr std::size_t RegTemperatureSize = 20;
constexpr std::size_t RegMaxTextSize = 65535;

class TRegTable {
public:
    TRegTable() = default;
    TRegTable(const TRegTable&) = delete;
    TRegTable& operator=(const TRegTable&) = delete;
    virtual ~TRegTable();

    // Reads the file. A missing file opens an empty register. A damaged file opens an
    // empty register too, but first moves the damaged file aside (same name plus
    // ".damaged") so that the next write cannot destroy what may still be recovered;
    // the answer is then false and Error() tells what was wrong.
    bool Open(const std::string& FileName);
    void Close();
    bool Active() const { return FActive; }
    const std::string& FileName() const { return FFileName; }
    const std::string& Error() const { return FError; }

    int Count() const { return static_cast<int>(FRecords.size()); }
    const TRegRecord& Record(int Index) const { return FRecords.at(static_cast<std::size_t>(Index)); }

    // Each change writes the file and keeps the order; the answers give the record's
    // index after the change. A failed write keeps the change in memory and the previous
    // file on disk, and reports through WriteFailed()/Error(); the next change writes it
    // again. What another program changed in the file since this one last read or wrote
    // it comes in first, so indexes of other records may move.
    // A set the register lists in a record that holds no set here goes into that record
    // (one record per set); a set opened again while its record holds it gets another.
    int Append(const TRegRecord& Record);
    // A record the other program changed keeps its changes in the fields this update
    // leaves as they were. A record the other program deleted comes back when this update
    // changes a stored field or holds a set, and its set file is still on the disk;
    // otherwise it stays deleted and the answer is -1.
    int Update(int Index, const TRegRecord& Record);
    void Delete(int Index);
    // Deletes the records this program knew; records the other program added since stay.
    void Clear();

    // Orders the register by the field from now on.
    void SortBy(TRegField Field);
    TRegField SortField() const { return FSortField; }

    bool WriteFailed() const { return FWriteFailed; }
    // Changes this program made that the file does not hold yet: a write failed, or the
    // lock could not be taken.
    bool Unwritten() const { return FWriteFailed || !FKept.empty(); }
    // The data names of the records whose stored fields wait in the file of kept changes
    // on the disk, KeptFile(), each once, in the order of the changes (a set loaded or
    // unloaded only is not named). A record with a change that file could not take is not
    // named here but among UnkeptRecords().
    std::vector<std::string> KeptNames() const;
    // The records with a change that waits in memory only, the file of kept changes could
    // not take it: the change is lost when the program ends before it writes it. Each
    // once, in the order of the changes, as told by its newest such change.
    std::vector<TUnkeptRecord> UnkeptRecords() const;
    // The file kept changes wait in: named when a change is first kept, the same for the
    // rest of the run (it is there only while changes wait).
    const std::string& KeptFile() const { return FKeptFile; }
    // Takes the lock (waiting LockWaitMs at most), takes in what the other program
    // changed and writes what this program has not written yet. False when the lock was
    // not taken or the write failed; Error() tells why.
    bool Flush();

    // How long a change waits for the lock before it goes on without it. Once the lock
    // was missed, later changes try it once without waiting until one takes it again, so a
    // lock that stays held costs the window one wait, not one per change.
    unsigned LockWaitMs = 1000;
    // Told, with Error() as the reason, when the opening or a change did not get the lock;
    // told once the change is made (or the register read), so the owner may ask the
    // operator afterwards. Flush() answers for itself and tells nothing here.
    std::function<void(const std::string& Error)> OnLockMissed;
    // Told Error() when a write fails after the previous one worked, so the owner can
    // show it once rather than at every change while the disk stays full.
    std::function<void(const std::string& Error)> OnWriteFailed;
    // Told, once they are in the register file, the data names of the records whose
    // changes a program that ended had kept and this one entered.
    std::function<void(const std::vector<std::string>& Names)> OnKeptEntered;
    // Told, once the change or the opening that met them is over, the files of kept changes
    // whose changes could not be entered. Each name is told once in a run, however often a
    // change meets it again.
    std::function<void(const std::vector<TKeptRefusal>& Refused)> OnKeptRefused;
    // The files of kept changes other programs left beside the register, as they are on
    // the disk now (read without the lock: each is replaced whole), with the set files
    // whose stored fields they change; files that name none are left out.
    std::vector<TKeptFile> OthersKept() const;
    // How the image of the register reaches the disk: by default written whole beside the
    // register and renamed over it. False with a reason when the image did not reach the
    // disk. It runs inside the work that Aside is given.
    std::function<bool(const std::string& FileName, const std::string& Image, std::string& Error)> WriteFile;
    // Where a write waits: by default the work runs on the calling thread. An owner may
    // run it on a worker while its window goes on; a change made meanwhile writes its own,
    // newer image, and an image older than one already written is dropped, so the file
    // always ends as the newest change left it. The lock is let go by the work itself.
    std::function<void(const std::function<void()>& Work)> Aside;

    // The byte image of a register and its reading (false and a message when damaged).
    static std::string Encode(const std::vector<TRegRecord>& Records);
    static bool Decode(const std::string& Bytes, std::vector<TRegRecord>& Records, std::string& Error);
    // The byte image of kept changes and its reading (ids are not stored: read changes
    // have the id 0).
    static std::string EncodeKept(const std::vector<TRegChange>& Changes);
    static bool DecodeKept(const std::string& Bytes, std::vector<TRegChange>& Changes, std::string& Error);

private:
    int Place(std::size_t Index);
    // Takes the register's lock for a change; when no write of this program holds it
    // already, reads the file, enters the changes kept by programs that ended and takes in
    // the other program's changes under this program's own kept ones. The answer gives
    // the index after the merge of each record before it (-1: the other deleted it).
    // Without the lock nothing is read and the change is kept for a later write.
    std::vector<int> BeginChange(unsigned WaitMs);
    // How long a change waits for the lock: not at all while it is known to be missed.
    unsigned ChangeWaitMs() const;
    // Ends a change: writes the image (the lock goes once it is on the disk), or, when
    // nothing changed, lets the lock go at once. Without the lock the change is kept. Both
    // then tell the kept files the change met and could not enter.
    void Write();
    void EndWithoutWrite();
    // Makes the file's records this program's: the other program's changes, then the
    // changes of ended programs, then this program's kept changes, on top of them.
    std::vector<int> Merge(std::vector<TRegRecord> Theirs, const std::vector<TRegChange>& Ended);
    // Ids of the file's records: those of the base records they are, fresh ids for the
    // records the other program added.
    std::vector<std::uint64_t> IdsOf(const std::vector<TRegRecord>& Theirs);
    void Keep(TRegChange Change);
    std::uint64_t NewId() { return ++FLastId; }
    // The kept changes to the disk, beside the register; false when they could not go.
    bool SaveKept();
    // The files of kept changes whose programs ended; each is locked until Release.
    struct TEndedKept {
        std::string File;
        int Owner = -1;  // its owner file, locked here; -1 when the owner file is gone
        std::vector<TRegChange> Changes;
    };
    std::vector<TEndedKept> FindEndedKept();
    static void Release(std::vector<TEndedKept>& Ended, bool Remove);
    // The kept files beside the register but this program's own, by name.
    std::vector<std::string> KeptFilesBeside() const;
    // Notes a kept file not entered, unless its name was told already in this run.
    void Refuse(TKeptRefusal Refusal);
    void TellRefused();
    // Write() without the telling.
    void WriteChange();
    // Taken: this call took the lock. Held: a change of this program held it already.
    // Missed: not taken within WaitMs milliseconds, FError tells why; nothing to let go.
    enum class THold { Taken, Held, Missed };
    THold Lock(unsigned WaitMs);
    bool TakeLockFile(unsigned WaitMs);
    void Unlock();
    // Reads the register file. Unreadable and Damaged set FError; a damaged file is moved
    // aside when it can be (only under the lock), and the register stops when it cannot.
    enum class TRead { Read, Missing, Unreadable, Damaged };
    TRead ReadFile(std::vector<TRegRecord>& Records, bool Locked = true);

    std::string FFileName;
    std::string FError;
    // The records and their ids in this run (one id per record, kept with it).
    std::vector<TRegRecord> FRecords;
    std::vector<std::uint64_t> FIds;
    std::uint64_t FLastId = 0;
    TRegField FSortField = TRegField::Date;
    bool FActive = false;
    bool FWriteFailed = false;
    // This program's changes the file does not hold yet, in their order.
    std::vector<TRegChange> FKept;
    std::uint64_t FLastSeq = 0;
    // Where they wait on the disk, and the locked owner file that tells they are ours.
    // The file holds the changes up to FKeptOnDisk (their Seq; 0: no file).
    std::string FKeptFile;
    std::uint64_t FKeptOnDisk = 0;
    int FKeptOwner = -1;
    // Kept changes of ended programs taken in by the change under way: removed once the
    // register holds them.
    std::vector<TEndedKept> FEntering;
    // Kept files met and not entered, to be told; the names told in this run.
    std::vector<TKeptRefusal> FRefused;
    std::vector<std::string> FToldRefused;
    // The lock was missed and no change has taken it since.
    bool FLockMissed = false;
    // The change under way holds the lock.
    bool FChangeLocked = false;

    // The records as the file held them after this program last read or wrote it, with
    // their ids: what differs in the file from these, another program changed.
    std::vector<TRegRecord> FBase;
    std::vector<std::uint64_t> FBaseIds;
    // Changes whose lock is held: the lock goes when the last of them has written.
    std::mutex FLockTurn;
    int FLockHolds = 0;
    int FLockFile = -1;
    // The order of the images: an image older than one already written is dropped.
    std::mutex FWriteTurn;
    std::uint64_t FIssued = 0;
    std::uint64_t FWritten = 0;
};
