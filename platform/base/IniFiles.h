// TIniFile: a settings file in INI form with the platform's profile semantics.
// Every read looks at the file as it is now and every write reaches the file at once,
// because several objects of the program hold the same file open on their own. A file
// that exists but cannot be read is never written over: it is reported once, and for
// the rest of the run its keys are the program's defaults and what it wrote in memory.
// A write reads, changes and renames the whole file while it holds the lock file beside
// it ("zel.ini.lock"), which every program on the folder honours, so two programs never
// write over each other's keys. The lock is waited for within a bound; a write that
// cannot take it is not made, and the operator is told.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One key as a routine writes it.
struct TIniWrite {
    std::string Section, Ident, Value;
};

class TIniFile {
public:
    explicit TIniFile(std::string FileName);
    virtual ~TIniFile() = default;

    const std::string& FileName() const { return FFileName; }

    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);

    // Asked with the key's text as the file holds it (nullopt: no such key): true when
    // the file holds a value the write must leave.
    using TKeepTest = std::function<bool(const std::optional<std::string>& InFile)>;
    // Told the key's text the write found (nullopt: none) and whether the file now holds
    // the written value.
    using TWriteTold = std::function<void(const std::optional<std::string>& Found, bool Written)>;
    // Writes Value unless Keep says the file holds a value to leave. Keep is asked when
    // the write reaches the file, under its lock, with the file as it then stands: inside
    // a write in one go, at its end. Told, when given, learns the outcome once it is in
    // the file (not when the file could not be written); it may be called after this
    // object is gone, and must not touch the settings.
    void WriteStringUnless(const std::string& Section, const std::string& Ident, const std::string& Value,
                           TKeepTest Keep, TWriteTold Told = nullptr);

    // Decimal, or hexadecimal with "$" or "0x"; a value that does not parse gives Default.
    int ReadInteger(const std::string& Section, const std::string& Ident, int Default) const;
    // As ReadInteger, and Default also for a value outside [Min, Max].
    int ReadIntegerInRange(const std::string& Section, const std::string& Ident, int Default, int Min, int Max) const;
    void WriteInteger(const std::string& Section, const std::string& Ident, int Value);

    // "." or "," as decimal separator; written with 15 significant digits and ".".
    double ReadFloat(const std::string& Section, const std::string& Ident, double Default) const;
    void WriteFloat(const std::string& Section, const std::string& Ident, double Value);

    // Stored as "1"/"0"; any integer other than 0 reads as true.
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);

    bool SectionExists(const std::string& Section) const;
    bool ValueExists(const std::string& Section, const std::string& Ident) const;
    std::vector<std::string> ReadSection(const std::string& Section) const;        // key names in file order
    std::vector<std::string> ReadSections() const;                                 // section names in file order
    std::vector<std::string> ReadSectionValues(const std::string& Section) const;  // "key=value" lines
    void EraseSection(const std::string& Section);
    void DeleteKey(const std::string& Section, const std::string& Ident);

    // What Writer writes through this object, in order; nothing of it reaches the file.
    std::vector<TIniWrite> CollectWrites(const std::function<void()>& Writer);

    // Runs Writer and writes what it changed in this file in one go: while it runs, every
    // change of the file, through any settings object of the program, is held (reads see
    // it), and at its end the changes are applied to the file as it then stands, in one
    // read, change and rename under the file's lock. A call inside another for the same
    // file joins it; the outermost writes. False when the changes could not be written
    // (the operator is told why).
    bool WriteInOneGo(const std::function<void()>& Writer);

private:
    std::string FFileName;
    std::vector<TIniWrite>* FCollected = nullptr;
};

// The keys a routine stores, as this program last read or wrote them. Another program on
// the same folder may store its own values meanwhile: a key this program did not change
// keeps what another program stored in the file since; every other key (changed here,
// missing from the file, or still as this program found it) is written as this program
// has it. A key missing from the file at Take whose value is still the default this
// program then had is not changed here: another program's value of it stays.
class TStoredKeys {
public:
    TStoredKeys();
    // What Writer writes now counts as what this program read; the file's texts of those
    // keys are remembered as found.
    void Take(TIniFile& Ini, const std::function<void()>& Writer);
    // Writes what Writer writes, but leaves a key this program did not change since Take
    // or the last write when another program stored it meanwhile. Whether it did is
    // decided against the file under its lock, when the keys reach it: at the end of the
    // outermost write in one go. Without a Take every key counts as changed.
    void WriteChanged(TIniFile& Ini, const std::function<void()>& Writer);
    bool Taken() const { return FTaken; }

private:
    struct TKey {
        std::string Ours;                   // this program's text
        std::optional<std::string> InFile;  // the file's text as this program last saw it
        bool Yielded = false;               // the file holds another program's value
    };
    // What the file told of the keys once a write reached it, which may be after this
    // object is gone; taken in by the next write. A key whose write did not reach the file
    // keeps what this program knew of it before, so a change not written stays a change.
    struct TTold;
    void Settle();
    static std::optional<std::string> FileText(const TIniFile& Ini, const TIniWrite& Write);
    std::map<std::string, TKey> FKeys;  // by section and key, in capitals
    std::shared_ptr<TTold> FTold;
    bool FTaken = false;
};

// Parse a stored value: a float with "." or ",", an integer in decimal or "$"/"0x" hex;
// nullopt when the text is not one such number.
std::optional<double> ParseIniFloat(const std::string& Text);
std::optional<int> ParseIniInteger(const std::string& Text);

// A settings file that cannot be written is told once per file and run through this; the
// window layer installs its message box when it is loaded. Without one (or off the GUI
// thread, as the reporter decides) the text goes to the error output.
using TSettingsFailureReporter = void (*)(const std::string& Text);
void SetSettingsFailureReporter(TSettingsFailureReporter Reporter);
