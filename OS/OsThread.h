#pragma once
#include <atomic>
#include <cstdint>

// Threads, recursive locks, counting semaphores, time and sleep: the bottom of the platform interface.

struct OsThread;
struct OsMutex;
struct OsSemaphore;

using OsThreadEntryFn = void (*)(void* userData);

// Per-thread record, reachable through one process-wide thread-local key.
struct IOSThreadData {
    OsThreadEntryFn entry = nullptr;   // null on the UI thread
    void* userData = nullptr;
    void* userPointer = nullptr;       // what the running thread stores for itself

    static void Destroy(void* record);
};

// Threads
void OsThreadLocalInit();
// Starts a thread at once. `hint`, `name` and `flag` are accepted as the callers pass them; the name is given to the
// host thread for debugging. Priority class 0..3 maps onto the round-robin range; a refused priority falls back to the
// default. Returns null when the system refuses to create the thread at all.
OsThread* OsThreadCreate(OsThreadEntryFn entry, void* userData, int hint, const char* name, int flag, int priorityClass);
void OsThreadSetUserPointer(void* p);
void* OsThreadGetUserPointer();
int OsThreadIsRunning(const OsThread* handle);
// 1 once the entry function has returned; 0 for a null handle. With OsThreadIsRunning it tells a thread that has not
// started yet from one that has already ended.
int OsThreadIsFinished(const OsThread* handle);
int OsThreadJoin(OsThread* handle);
// Frees the handle. A thread that was not joined is detached (never cancelled) and runs to its end.
void OsThreadDestroy(OsThread* handle);
int OsIsMainThread();
void* OsAutoreleasePoolCreate();
void OsAutoreleasePoolRelease(void* pool);

// The scheduling priority the mapping gives a class within [min, max]; -1 for a class outside 0..3 (default kept).
int OsThreadPriorityForClass(int priorityClass, int minPriority, int maxPriority);

// Locks and semaphores
OsMutex* OsMutexCreate(const char* name);
void OsMutexDestroy(OsMutex* m);
int OsMutexLock(OsMutex* m);
int OsMutexUnlock(OsMutex* m);

OsSemaphore* OsSemaphoreCreate();
void OsSemaphorePost(OsSemaphore* s);
int32_t OsSemaphoreWait(OsSemaphore* s);
void OsSemaphoreDestroy(OsSemaphore* s);

// Time and sleep
void OsTimeInit();
double OsTimeSeconds();
uint32_t OsTimeMilliseconds();
double OsSystemUptime();
double OsTimeFromEventTimestamp(double t);
void OsSleepMicroseconds(int32_t n);
// Sleeps up to `microseconds` while `*word` holds `expected`; returns early when another thread changes the word and
// calls OsWordWake on it (or, rarely, for no reason). One thread may wait on a word that others set.
void OsWordWait(const std::atomic<uint32_t>* word, uint32_t expected, int32_t microseconds);
void OsWordWake(std::atomic<uint32_t>* word);
// One step of a busy wait: tells the processor the thread spins, so that it yields to its sibling and saves power.
inline void OsCpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// RAII guard for an OsMutex, for host and engine code alike.
class OsMutexLockGuard {
public:
    explicit OsMutexLockGuard(OsMutex* m) : m_mutex(m) { OsMutexLock(m_mutex); }
    ~OsMutexLockGuard() { OsMutexUnlock(m_mutex); }
    OsMutexLockGuard(const OsMutexLockGuard&) = delete;
    OsMutexLockGuard& operator=(const OsMutexLockGuard&) = delete;

private:
    OsMutex* m_mutex;
};
