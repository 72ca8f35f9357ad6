// One job at a time on a thread of its own, so that the clip's reading and
// writing overlap the work on the frame in between: Start runs job(arg)
// there, Wait returns once it has finished. The thread is made on the first
// Start and lives as long as the program.
#pragma once

#include <windows.h>

class BackgroundJob {
public:
    using Job = void (*)(void* arg);
    // Waits for the job before, then starts `job`; false when no thread can
    // be made (then the caller does the job itself).
    bool Start(Job job, void* arg);
    void Wait();  // returns at once when no job runs

private:
    static DWORD WINAPI Loop(void* self);
    HANDLE thread_ = nullptr;
    HANDLE start_ = nullptr, done_ = nullptr;  // auto-reset events
    Job job_ = nullptr;
    void* arg_ = nullptr;
    bool busy_ = false;
};
