/*
 * Runs the instrument side of the serial protocol without doing any I/O itself. Received assembles
 * "@…$" frames, each followed by a zero byte. Frame checks each frame's header and checksum, and
 * Command splits the payload into group, item and values and dispatches it. Replies go through
 * Acknowledge, which applies the fault options, and SendBody, which frames each body and writes
 * it. Tick advances the lazily made model, the periodic state packet and the delayed actions. Hold
 * and Go shift the emulator's clock by the real time spent held (FHeldUs), so model time skips
 * every held span.
 */
#include "Emulator.h"
#include "HexText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
// Only upper-case digits pass, so a lower-case "a" makes a frame or payload malformed.
bool IsUpperHex(char C) { return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F'); }

// The answers to the device-information queries besides the name.
constexpr const char* DeviceVersion = "1.0";
constexpr const char* Manufacturer = "Trough Emulator Works";
constexpr const char* DeviceDate = "2024-03-01";
// The device-parameter item of the pump's reset ("PeristalticPumpReset").
constexpr int PumpResetItem = 0x0E;
}  // namespace

// FHeldAt stays 0, so the Go that ends this first hold sets FHeldUs to the real time of that Go,
// and emulator time starts at 0 there.
TTroughEmulator::TTroughEmulator(TEmulatorOptions Options) : O(std::move(Options))
{
    // Held from the first moment: the model starts when the first frame wakes it.
    FHeld = O.SilentUntilWritten;
    FGoWhenWritten = O.SilentUntilWritten;
}

std::uint8_t TTroughEmulator::Sum(const std::string& Text)
{
    // Byte sum modulo 256: "KOK!" gives 75+79+75+33 = 262, sent as "06".
    unsigned S = 0;
    for (unsigned char C : Text) S += C;
    return static_cast<std::uint8_t>(S);
}

std::string TTroughEmulator::Escape(const std::string& Bytes)
{
    std::string Out;
    for (unsigned char C : Bytes) {
        // The blank falls outside 33..126 and is kept by the next branch. Every other byte,
        // including the angle brackets, becomes "<XX>" (a zero byte shows as "<00>"), so the
        // logged text cannot be confused with an escape.
        if (C >= 33 && C <= 126 && C != '<' && C != '>')
            Out += static_cast<char>(C);
        else if (C == ' ')
            Out += ' ';
        else {
            char T[8];
            std::snprintf(T, sizeof T, "<%02X>", C);
            Out += T;
        }
    }
    return Out;
}

void TTroughEmulator::Later(std::int64_t AtUs, std::function<void()> Action)
{
    // The rising FOrder breaks ties, so actions due at the same time run in the order they were
    // scheduled.
    FTimers.push(TTimed{AtUs, FOrder++, std::move(Action)});
}

TTroughModel& TTroughEmulator::Model(std::int64_t NowUs)
{
    // The model starts at the time of its first use. Its reports go through SendBody, so they are
    // framed, held and counted for HoldAfter like any other body.
    if (!FModel) {
        TTroughModelOptions options;
        options.SpeedUp = O.SpeedUp;
        options.SubstrateWidthMm = O.SubstrateWidthMm;
        FModel = std::make_unique<TTroughModel>(options, NowUs);
        FModel->Send = [this](const std::string& Body) { SendBody(Body); };
        FModel->Note = [this](const std::string& Line) { Log(Line); };
        FModel->Holding = [this] { return FHeld; };
    }
    return *FModel;
}

std::int64_t TTroughEmulator::Tick(std::int64_t NowUs)
{
    // NowUs is real time; subtracting FHeldUs gives emulator time. For example, after a hold from
    // emulator 5 s to a Go at real 8 s, a tick at real 9 s runs at 6 s.
    if (FHeld) return -1;
    NowUs -= FHeldUs;
    FNow = NowUs;
    const std::int64_t modelNext = Model(NowUs).Advance(NowUs);
    // Advance may have held the emulator through a HoldAfter stage matched in SendBody.
    if (FHeld) return -1;
    if (O.InfoIntervalMs > 0) {
        // The first state packet is due one interval after the first tick. Later ones are timed
        // from the tick that sent the previous one, not from its due time.
        if (FNextInfo < 0) FNextInfo = NowUs + O.InfoIntervalMs * 1000;
        if (NowUs >= FNextInfo) {
            SendBody(DeviceStateBody());
            FNextInfo = NowUs + O.InfoIntervalMs * 1000;
        }
    }
    // Each action is copied and popped before it runs, because it may schedule new timers. The
    // loop stops as soon as an action holds the emulator, leaving the rest queued.
    while (!FHeld && !FTimers.empty() && FTimers.top().At <= NowUs) {
        auto Action = FTimers.top().Action;
        FTimers.pop();
        Action();
    }
    if (FHeld) return -1;
    // Back in real time.
    const auto Real = [this](std::int64_t At) { return At < 0 ? At : At + FHeldUs; };
    // The earliest of the next timer, state packet and model step wins; -1 means nothing is due.
    std::int64_t Next = FTimers.empty() ? -1 : FTimers.top().At;
    if (FNextInfo >= 0 && (Next < 0 || FNextInfo < Next)) Next = FNextInfo;
    if (modelNext >= 0 && (Next < 0 || modelNext < Next)) Next = modelNext;
    return Real(Next);
}

void TTroughEmulator::Hold(std::int64_t NowUs)
{
    if (FHeld) return;
    FHeld = true;
    // A hold between two ticks holds the model where the last tick left it.
    FHeldAt = std::max(FNow, NowUs - FHeldUs);
    // A manual hold cancels any stages armed by HoldAfter.
    FHoldStages.clear();
    Log("held");
}

void TTroughEmulator::HoldAfter(std::vector<THoldStage> Stages)
{
    // Replaces any earlier stages. Stages with a count of 0 or less are dropped, so such a list
    // arms nothing.
    FHoldStages.clear();
    for (THoldStage& Stage : Stages)
        if (Stage.Count > 0) FHoldStages.push_back(std::move(Stage));
}

void TTroughEmulator::Go(std::int64_t NowUs)
{
    if (!FHeld) return;
    FHeld = false;
    FGoWhenWritten = false;
    // FHeldAt is emulator time, so this difference is the whole real offset including earlier
    // holds. For example, with an offset of 3 s, a hold at real 10 s (emulator 7 s) and a Go at
    // real 12 s give 5 s.
    FHeldUs = NowUs - FHeldAt;
    FNow = FHeldAt;
    Log("going");
    std::vector<std::string> output;
    // Swapped out first, so a body that re-holds through a HoldAfter stage sends the remaining
    // bodies back into the fresh queue in order.
    output.swap(FHeldOutput);
    for (const std::string& Body : output) SendBody(Body);
    std::string input;
    input.swap(FHeldInput);
    // Waiting output goes out before waiting input is read. If reading holds again, the unread
    // rest goes back into FHeldInput.
    if (!input.empty()) Received(input.data(), input.size(), NowUs);
}

void TTroughEmulator::SendBody(const std::string& Body)
{
    // A held body is queued unframed and is counted against the hold stages only when Go sends it.
    if (FHeld) {
        FHeldOutput.push_back(Body);
        return;
    }
    // The time is the one the model's drives stood at when the body was made.
    if (O.LogReports && Log) Log("report " + std::to_string(FNow) + " " + Body);
    char Digits[4];
    std::snprintf(Digits, sizeof Digits, "%02X", Sum(Body));
    std::string Packet;
    if (O.Garbage) Packet.append("~#\x01junk@x\r\n", 12);
    Packet.append("@").append(Digits).append(Body).append("$");
    // Split sends 3-byte chunks: "@06KOK!$" goes out as "@06", "KOK", "!$".
    if (!O.Split)
        Write(Packet);
    else
        for (std::size_t i = 0; i < Packet.size(); i += 3) Write(Packet.substr(i, 3));
    // A stage matches a body that starts with its Word. Its count falls with each match, and only
    // at zero does the stage pass. After the last stage passes, the emulator holds, and the
    // matching body has already been written.
    if (FHoldStages.empty() || Body.rfind(FHoldStages.front().Word, 0) != 0 || --FHoldStages.front().Count > 0) return;
    FHoldStages.erase(FHoldStages.begin());
    if (!FHoldStages.empty()) return;
    FHeld = true;
    FHeldAt = FNow;
    Log("held");
}

void TTroughEmulator::Received(const char* Data, std::size_t Count, std::int64_t NowUs)
{
    // The first non-empty delivery ends the hold, and that delivery is then read normally rather
    // than queued.
    if (FHeld && FGoWhenWritten && Count > 0) {
        FGoWhenWritten = false;
        Log("written");
        Go(NowUs);
    }
    NowUs -= FHeldUs;
    for (std::size_t i = 0; i < Count; ++i) {
        // Held, the rest waits unread, as in the port of a frozen instrument.
        if (FHeld) {
            FHeldInput.append(Data + i, Count - i);
            return;
        }
        // FNow only moves forward.
        FNow = std::max(FNow, NowUs);
        const char C = Data[i];
        if (FWantZero) {
            FWantZero = false;
            if (C == '\0') {
                Frame(FCurrent, NowUs);
                continue;
            }
            // The offending byte is not dropped: it falls through and is read as a fresh byte, so
            // an "@" there starts the next frame.
            Bad("no zero byte after the frame", FCurrent, NowUs);
        }
        if (!FInFrame) {
            if (C == '@') {
                FInFrame = true;
                FCurrent = "@";
            } else {
                Bad("byte outside a frame", std::string(1, C), NowUs);
            }
            continue;
        }
        FCurrent += C;
        if (C == '$') {
            FInFrame = false;
            FWantZero = true;
        } else if (C == '@' || FCurrent.size() > 100) {
            Bad(C == '@' ? "start inside a frame" : "frame too long", FCurrent, NowUs);
            FInFrame = C == '@';
            FCurrent = C == '@' ? "@" : "";
        }
    }
}

void TTroughEmulator::Bad(const std::string& Reason, const std::string& Text, std::int64_t NowUs)
{
    Log("bad " + std::to_string(NowUs) + " " + Reason + ": " + Escape(Text));
}

void TTroughEmulator::Frame(const std::string& F, std::int64_t NowUs)
{
    ++FFrames;
    Log("frame " + std::to_string(NowUs) + " " + Escape(F + std::string(1, '\0')));
    // CutAfter is 1-based. With 3, the third frame and every later one cut the line and get no
    // answer.
    if (O.CutAfter > 0 && FFrames >= O.CutAfter) {
        if (CutLine) CutLine();
        return;
    }
    // "@", two upper-case digits, one blank, the payload, "$".
    if (F.size() < 6 || !IsUpperHex(F[1]) || !IsUpperHex(F[2]) || F[3] != ' ') {
        Bad("malformed frame", F, NowUs);
        Acknowledge("\x01", NowUs);
        return;
    }
    const std::string Payload = F.substr(4, F.size() - 5);
    // Only the payload after the blank is summed; the header digits and the blank are not.
    if (std::strtoul(F.substr(1, 2).c_str(), nullptr, 16) != Sum(Payload)) {
        Bad("checksum", F, NowUs);
        Acknowledge("\x01", NowUs);
        return;
    }
    Command(Payload, NowUs);
}

// Data "\x01" marks a refusal.
void TTroughEmulator::Acknowledge(const std::string& Data, std::int64_t NowUs)
{
    // FAcks counts every acknowledgement, including silent ones, so the fault counts apply to
    // acknowledgements rather than frames. With NakFirst 2, indexes 0 and 1 are refused; -1 covers
    // all.
    const int Index = FAcks++;
    auto Within = [Index](int First) { return First < 0 || Index < First; };
    if (Within(O.SilentFirst) && O.SilentFirst != 0) {
        Log("silent");
        return;
    }
    std::string Body;
    if (Data == "\x01" || (O.NakFirst != 0 && Within(O.NakFirst)))
        Body = "KERR";
    else
        Body = "KOK!" + Data;
    // A spoiled reply carries the right sum plus one, modulo 256. It is written directly, so it is
    // never held, logged, split, prefixed with garbage or counted by HoldAfter.
    const bool Spoil = O.BadChecksumFirst != 0 && Within(O.BadChecksumFirst);
    auto Send = [this, Body, Spoil, Data]() {
        // The bare "KOK!" precedes only replies that carry data.
        if (O.AckBeforeReply && !Data.empty() && Data != "\x01") SendBody("KOK!");
        if (!Spoil) {
            SendBody(Body);
            return;
        }
        char Digits[4];
        std::snprintf(Digits, sizeof Digits, "%02X", static_cast<std::uint8_t>(Sum(Body) + 1));
        std::string Spoiled("@");
        Spoiled.append(Digits).append(Body).append("$");
        Write(Spoiled);
    };
    // A delayed reply becomes a Tick timer, at emulator time NowUs plus the delay.
    if (O.AckDelayMs > 0)
        Later(NowUs + O.AckDelayMs * 1000, Send);
    else
        Send();
}

void TTroughEmulator::Command(const std::string& Payload, std::int64_t NowUs)
{
    // "GG II" and, for valued payloads, blank-separated groups of eight digits.
    std::vector<std::string> Parts;
    std::size_t Start = 0;
    for (;;) {
        const std::size_t Blank = Payload.find(' ', Start);
        // Each blank ends a part, so doubled or trailing blanks give empty parts, which fail the
        // size checks. For example, "03 01 000003E8" gives "03", "01", "000003E8".
        Parts.push_back(Payload.substr(Start, Blank == std::string::npos ? std::string::npos : Blank - Start));
        if (Blank == std::string::npos) break;
        Start = Blank + 1;
    }
    bool Valid = Parts.size() >= 2 && Parts[0].size() == 2 && Parts[1].size() == 2;
    for (std::size_t i = 0; Valid && i < Parts.size(); ++i) {
        if (i >= 2 && Parts[i].size() != 8) Valid = false;
        for (char C : Parts[i]) Valid = Valid && IsUpperHex(C);
    }
    if (!Valid) {
        Bad("malformed payload", Payload, NowUs);
        Acknowledge("\x01", NowUs);
        return;
    }
    const int Group = static_cast<int>(std::strtoul(Parts[0].c_str(), nullptr, 16));
    const int Item = static_cast<int>(std::strtoul(Parts[1].c_str(), nullptr, 16));
    std::vector<std::uint32_t> Values;
    for (std::size_t i = 2; i < Parts.size(); ++i)
        Values.push_back(static_cast<std::uint32_t>(std::strtoul(Parts[i].c_str(), nullptr, 16)));
    const std::uint32_t Value = Values.empty() ? 0 : Values[0];
    // A frame the fault modes refuse or lose does nothing.
    const auto Within = [this](int First) { return First < 0 || FAcks < First; };
    if ((O.NakFirst != 0 && Within(O.NakFirst)) || (O.SilentFirst != 0 && Within(O.SilentFirst))) {
        Acknowledge("", NowUs);
        return;
    }

    // Everything but queries, drives, processes and turns is a setting the model keeps.
    const bool setting = Group != 0x02 && Group != 0x03 && Group != 0x06 && Group != 0x0A && Group != 0x0B;
    // Settings reach the model with only the first value, before the group's own handling below.
    if (setting) Model(NowUs).SetParameter(Group, Item, Value);
    switch (Group) {
    case 0x01:
        // Item 08 with exactly four values replaces the calibration; anything else stores the
        // first value, which group 02 reads back.
        if (Item == 0x08 && Values.size() == 4)
            std::copy(Values.begin(), Values.end(), FClb);
        else
            FParams[Item] = Value;
        // The pump's reset word counts its position from 0 again.
        if (Item == PumpResetItem) Model(NowUs).ResetPosition(TTroughModel::Pump, NowUs);
        Acknowledge("", NowUs);
        return;
    case 0x02:
        // Items FF to FC answer the fixed device information, and 08 answers the calibration as
        // four 8-digit groups. Any other item answers its stored group 01 value, or 0 if it was
        // never set.
        if (Item == 0xFF)
            Acknowledge(O.DeviceName, NowUs);
        else if (Item == 0xFE)
            Acknowledge(DeviceVersion, NowUs);
        else if (Item == 0xFD)
            Acknowledge(Manufacturer, NowUs);
        else if (Item == 0xFC)
            Acknowledge(DeviceDate, NowUs);
        else if (Item == 0x08)
            Acknowledge(Hex8(FClb[0]) + " " + Hex8(FClb[1]) + " " + Hex8(FClb[2]) + " " + Hex8(FClb[3]), NowUs);
        else
            Acknowledge(Hex8(FParams.count(Item) ? FParams[Item] : 0), NowUs);
        return;
    case 0x03:
        // The acknowledgement is sent before the drive starts, so it precedes the drive's "M03"
        // report unless it is delayed.
        Acknowledge("", NowUs);
        Drive(Item, Value, NowUs);
        return;
    case 0x06:
        Acknowledge("", NowUs);
        Model(NowUs).RunProcess(Item, NowUs);
        return;
    case 0x0A:
    case 0x0B:
        Acknowledge("", NowUs);
        Model(NowUs).Turn(Group == 0x0A ? TTroughModel::DipperRotator : TTroughModel::Revolver, Item, Value, NowUs);
        return;
    default:
        Acknowledge("", NowUs);
        return;
    }
}

// Drive items come in threes per drive, in the order of the model's drives: one way, the
// other way, stop; the motion state reports use the same numbers. The first item of a
// drive raises its position (closes barrier 1, raises the dipper), except for barrier 2,
// which closes with its second ("move right").
void TTroughEmulator::Drive(int Item, std::uint32_t Value, std::int64_t NowUs)
{
    TTroughModel& model = Model(NowUs);
    // Item 0 stops every drive and reports a cleared motion state.
    if (Item == 0x00) {
        model.Stop(-1, NowUs);
        SendBody("M03 0000");
        SendBody("M04 00");
        return;
    }
    if (Item > 0x15) return;
    // Three items per drive: item 5 gives drive 1, and 5 % 3 = 2 makes it the second direction.
    // Item 0x15 (21) gives drive 6 with 21 % 3 = 0, a stop.
    const int drive = (Item - 1) / 3;
    if (Item % 3 == 0) {
        model.Stop(drive, NowUs);
        SendBody("M03 " + Hex4(static_cast<std::uint32_t>(Item)));
        return;
    }
    SendBody("M03 " + Hex4(static_cast<std::uint32_t>(Item)));
    const bool first = Item % 3 == 1;
    // Barrier 2 inverts the direction, so its second item raises its position.
    model.Move(drive, drive == TTroughModel::Barrier2 ? !first : first, Value, NowUs);
}

std::string TTroughEmulator::DeviceStateBody() const
{
    // Dereferences FModel without making it; Tick makes the model before it sends this body.
    const TTroughModel& model = *FModel;
    auto position = [&model](int Drive) { return PositionCount(model.Position(Drive)); };
    // Air at 22.0 and subphase at 20.0 degrees, in tenths.
    const std::uint32_t Fields[15] = {position(TTroughModel::Barrier1),
                                      position(TTroughModel::Dipper),
                                      model.BalanceCounts(),
                                      220,
                                      200,
                                      position(TTroughModel::Barrier2),
                                      0x0102,
                                      model.BalanceCounts(),
                                      0x0304,
                                      position(TTroughModel::Doser),
                                      position(TTroughModel::RotatingBarrier),
                                      position(TTroughModel::Tape),
                                      position(TTroughModel::Revolver),
                                      position(TTroughModel::DipperRotator),
                                      position(TTroughModel::Pump)};
    std::string Body = "IINF";
    // Each of the 15 fields becomes 8 hexadecimal digits, with negative positions in two's
    // complement through PositionCount.
    for (std::uint32_t F : Fields) Body += " " + Hex8(F);
    return Body;
}
