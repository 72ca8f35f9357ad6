/*
 * A worker thread sleeps on the start event, runs job_(arg_), then signals done; busy_ lets Wait
 * return at once when nothing was started.
 */
#include "tools/zepho_host/background_job.h"

DWORD WINAPI BackgroundJob::Loop(void* self) {
    auto* job = static_cast<BackgroundJob*>(self);
    for (;;) {
        WaitForSingleObject(job->start_, INFINITE);
        job->job_(job->arg_);
        SetEvent(job->done_);
    }
}

bool BackgroundJob::Start(Job job, void* arg) {
    // Waiting first means job_ and arg_ never change while the thread still reads them.
    Wait();
    if (!thread_) {
        start_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        done_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (start_ && done_) thread_ = CreateThread(nullptr, 0, Loop, this, 0, nullptr);
        if (!thread_) return false;
    }
    job_ = job, arg_ = arg, busy_ = true;
    SetEvent(start_);
    return true;
}

void BackgroundJob::Wait() {
    if (!busy_) return;
    WaitForSingleObject(done_, INFINITE);
    busy_ = false;
}
