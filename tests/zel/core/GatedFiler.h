// A filer for tests: the real one, whose saves wait until the window thread opens the
// gate, so that a handler is sure to run while a save is under way.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <atomic>

#include "TestSupport.h"
#include "platform/filer/SXFiler.h"
#include "platform/ui/Messages.h"

class TGatedFiler final : public ISXFiler {
public:
    explicit TGatedFiler(ISXFiler* Real) : FReal(Real) {}
    const char* GetLastError() override { return FReal->GetLastError(); }
    bool Save(const char* FileName, ISXDataSet* DataSet, int Flags) override
    {
        {
            std::unique_lock<std::mutex> Lock(FMutex);
            HeldOne = HeldOne || !FOpen;
            ++FWaiting;
            Opened = FChanged.wait_for(Lock, std::chrono::milliseconds(ConditionWaitMs), [&] { return FOpen; });
            --FWaiting;
            OnWindowThread = IsGuiThread();
        }
        const int atOnce = ++FWriting;
        int most = MostAtOnce.load();
        while (atOnce > most && !MostAtOnce.compare_exchange_weak(most, atOnce)) {}
        const bool saved = FReal->Save(FileName, DataSet, Flags);
        --FWriting;
        return saved;
    }
    bool Load(const char* FileName, ISXDataSet* DataSet, int Flags, int Mode) override
    {
        return FReal->Load(FileName, DataSet, Flags, Mode);
    }
    bool LoadProperties(const char* FileName, ISXDataSet* DataSet) override
    {
        return FReal->LoadProperties(FileName, DataSet);
    }
    bool SaveProperties(const char* FileName, ISXDataSet* DataSet) override
    {
        return FReal->SaveProperties(FileName, DataSet);
    }
    // Whether a save waits at the closed gate now.
    bool Waiting()
    {
        std::lock_guard<std::mutex> Lock(FMutex);
        return FWaiting > 0;
    }
    void Open()
    {
        std::lock_guard<std::mutex> Lock(FMutex);
        FOpen = true;
        FChanged.notify_all();
    }
    bool Opened = false;         // the last save went on because the gate opened
    bool HeldOne = false;        // a save found the gate closed
    bool OnWindowThread = true;  // where the last save ran
    // The most saves that were writing at one time.
    std::atomic<int> MostAtOnce{0};

private:
    ISXFiler* FReal;
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FOpen = false;
    int FWaiting = 0;
    std::atomic<int> FWriting{0};
};
