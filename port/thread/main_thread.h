#pragma once
// The record of the thread that runs start-up: first in the thread list, lives until exit.
#include "kot/patterns/singleton.h"
#include "port/thread/thread.h"

class MainThread final : public KOT::Thread, public KOT::Singleton<MainThread> {
public:
    MainThread();
    // Clears the instance pointer, marks handle and id as none and leaves the thread list.
    ~MainThread() override;

    uint32_t run() override { return 0; }
};

// Makes the MainThread singleton for the calling thread and links it at the tail of the
// thread list. Reports "!s_pInstance" when one exists already (the new one replaces it) and
// "s_pInstance" when it cannot be allocated. Returns the new instance (or null).
MainThread* createMainThread();
