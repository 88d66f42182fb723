#include "OS/OsThread.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <linux/futex.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

struct OsThread {
    IOSThreadData* record = nullptr;
    pthread_t thread{};
    pthread_attr_t attr{};
    // finished in the high byte, running in the low byte: the end of the body writes both in one store.
    std::atomic<uint16_t> flags{0};
    bool joined = false;
    int priorityClass = 0;
    // The creator and the thread each hold the handle; the last to let go frees it, so a destroyed but
    // still-running thread can finish its own bookkeeping safely.
    std::atomic<int> holders{2};
};

// A recursive mutex on a futex word. Uncontended it costs one compare-and-swap and one exchange; a holder on another
// core is waited for in a short spin, since the engine's critical sections last nanoseconds and the kernel's sleep
// and wake-up cost microseconds.
struct OsMutex {
    std::atomic<uint32_t> state{0}; // 0 free, 1 held, 2 held and a thread may be asleep on it
    std::atomic<const void*> owner{nullptr};
    uint32_t depth = 0; // extra locks by the owner
};

struct OsSemaphore {
    sem_t sem{};
    std::atomic<int32_t> count{0};
};

namespace {

constexpr uint16_t kRunning = 0x0001;
constexpr uint16_t kFinished = 0x0100;

pthread_key_t g_threadKey;
pthread_once_t g_keyOnce = PTHREAD_ONCE_INIT;
double g_timeBase = 0.0;

constexpr int kMutexSpins = 64;

// Its address tells the threads apart as mutex owners.
thread_local const char t_mutexOwnerTag = 0;

void FutexWait(std::atomic<uint32_t>* word, uint32_t expected)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWakeOne(std::atomic<uint32_t>* word)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}


void MakeKey() { pthread_key_create(&g_threadKey, &IOSThreadData::Destroy); }

IOSThreadData* CurrentRecord()
{
    pthread_once(&g_keyOnce, MakeKey);
    return static_cast<IOSThreadData*>(pthread_getspecific(g_threadKey));
}

double ClockSeconds(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void* OsThreadEntry(void* arg)
{
    auto* handle = static_cast<OsThread*>(arg);
    IOSThreadData* record = handle->record;
    pthread_setspecific(g_threadKey, record);
    // The highest class polls in sleeps of tens of microseconds; Linux would stretch each by its default 50 us timer
    // slack (a real-time thread gets none, and this one may have been refused that priority).
    if (handle->priorityClass == 3)
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    handle->flags.store(kRunning, std::memory_order_release);
    record->entry(record->userData);
    handle->flags.store(kFinished, std::memory_order_release);
    if (handle->holders.fetch_sub(1) == 1)
        delete handle;
    return nullptr;
}

} // namespace

void IOSThreadData::Destroy(void* record) { delete static_cast<IOSThreadData*>(record); }

void OsThreadLocalInit()
{
    pthread_once(&g_keyOnce, MakeKey);
    if (!pthread_getspecific(g_threadKey))
        pthread_setspecific(g_threadKey, new IOSThreadData());
}

int OsThreadPriorityForClass(int priorityClass, int minPriority, int maxPriority)
{
    const int32_t span = maxPriority - minPriority;
    switch (priorityClass) {
    case 0: return minPriority;
    case 1: return minPriority + (2 * span) / 3;
    case 2: return minPriority + (4 * span) / 5;
    case 3: return maxPriority;
    default: return -1;
    }
}

OsThread* OsThreadCreate(OsThreadEntryFn entry, void* userData, int /*hint*/, const char* name, int /*flag*/,
                         int priorityClass)
{
    pthread_once(&g_keyOnce, MakeKey);
    auto* handle = new OsThread();
    handle->record = new IOSThreadData{entry, userData, nullptr};
    handle->priorityClass = priorityClass;

    pthread_attr_init(&handle->attr);
    sched_param param{};
    pthread_attr_getschedparam(&handle->attr, &param);
    int priority = OsThreadPriorityForClass(priorityClass, sched_get_priority_min(SCHED_RR),
                                            sched_get_priority_max(SCHED_RR));
    if (priority >= 0) {
        param.sched_priority = priority;
        pthread_attr_setschedparam(&handle->attr, &param);
    }

    int rc = pthread_create(&handle->thread, &handle->attr, OsThreadEntry, handle);
    if (rc == EPERM || rc == EINVAL) {
        // The host refused the priority: keep the default one rather than not running at all.
        pthread_attr_destroy(&handle->attr);
        pthread_attr_init(&handle->attr);
        rc = pthread_create(&handle->thread, &handle->attr, OsThreadEntry, handle);
    }
    if (rc != 0) {
        pthread_attr_destroy(&handle->attr);
        delete handle->record;
        delete handle;
        return nullptr;
    }
    if (name && *name) {
        char shortName[16];
        std::strncpy(shortName, name, sizeof shortName - 1);
        shortName[sizeof shortName - 1] = '\0';
        pthread_setname_np(handle->thread, shortName);
    }
    return handle;
}

void OsThreadSetUserPointer(void* p)
{
    if (IOSThreadData* record = CurrentRecord())
        record->userPointer = p;
}

void* OsThreadGetUserPointer()
{
    IOSThreadData* record = CurrentRecord();
    return record ? record->userPointer : nullptr;
}

int OsThreadIsRunning(const OsThread* handle)
{
    if (!handle)
        return 0;
    return (handle->flags.load(std::memory_order_acquire) & kRunning) ? 1 : 0;
}

int OsThreadIsFinished(const OsThread* handle)
{
    if (!handle)
        return 0;
    return (handle->flags.load(std::memory_order_acquire) & kFinished) ? 1 : 0;
}

int OsThreadJoin(OsThread* handle)
{
    if (!handle || handle->joined)
        return 0;
    int rc = pthread_join(handle->thread, nullptr);
    if (rc == 0)
        handle->joined = true;
    return rc;
}

void OsThreadDestroy(OsThread* handle)
{
    if (!handle)
        return;
    if (!handle->joined)
        pthread_detach(handle->thread);
    pthread_attr_destroy(&handle->attr);
    // The record belongs to the thread now; the key's destructor frees it when the thread ends.
    if (handle->holders.fetch_sub(1) == 1)
        delete handle;
}

int OsIsMainThread()
{
    IOSThreadData* record = CurrentRecord();
    return (record && record->entry == nullptr) ? 1 : 0;
}

void* OsAutoreleasePoolCreate()
{
    static char scope;
    return &scope;
}

void OsAutoreleasePoolRelease(void*) {}

OsMutex* OsMutexCreate(const char*) { return new OsMutex(); }

void OsMutexDestroy(OsMutex* m) { delete m; }

int OsMutexLock(OsMutex* m)
{
    const void* self = &t_mutexOwnerTag;
    if (m->owner.load(std::memory_order_relaxed) == self) {
        ++m->depth;
        return 0;
    }
    uint32_t c = 0;
    if (!m->state.compare_exchange_strong(c, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
        bool held = false;
        for (int i = 0; i < kMutexSpins && !held; i++) {
            OsCpuRelax();
            c = 0;
            held = m->state.load(std::memory_order_relaxed) == 0 &&
                   m->state.compare_exchange_strong(c, 1, std::memory_order_acquire, std::memory_order_relaxed);
        }
        if (!held) {
            c = m->state.exchange(2, std::memory_order_acquire);
            while (c != 0) {
                FutexWait(&m->state, 2);
                c = m->state.exchange(2, std::memory_order_acquire);
            }
        }
    }
    m->owner.store(self, std::memory_order_relaxed);
    return 0;
}

int OsMutexUnlock(OsMutex* m)
{
    if (m->owner.load(std::memory_order_relaxed) != &t_mutexOwnerTag)
        return EPERM;
    if (m->depth) {
        --m->depth;
        return 0;
    }
    m->owner.store(nullptr, std::memory_order_relaxed);
    if (m->state.exchange(0, std::memory_order_release) == 2)
        FutexWakeOne(&m->state);
    return 0;
}

OsSemaphore* OsSemaphoreCreate()
{
    auto* s = new OsSemaphore();
    sem_init(&s->sem, 0, 0);
    return s;
}

void OsSemaphorePost(OsSemaphore* s)
{
    s->count.fetch_add(1);
    sem_post(&s->sem);
}

int32_t OsSemaphoreWait(OsSemaphore* s)
{
    while (sem_wait(&s->sem) != 0 && errno == EINTR) {
    }
    return s->count.fetch_sub(1) - 1;
}

void OsSemaphoreDestroy(OsSemaphore* s)
{
    if (!s)
        return;
    sem_destroy(&s->sem);
    delete s;
}

void OsTimeInit() { g_timeBase = ClockSeconds(CLOCK_MONOTONIC); }

double OsTimeSeconds() { return ClockSeconds(CLOCK_MONOTONIC) - g_timeBase; }

uint32_t OsTimeMilliseconds() { return static_cast<uint32_t>((ClockSeconds(CLOCK_MONOTONIC) - g_timeBase) * 1000.0); }

double OsSystemUptime() { return ClockSeconds(CLOCK_BOOTTIME); }

double OsTimeFromEventTimestamp(double t)
{
    return t - OsSystemUptime() + ClockSeconds(CLOCK_MONOTONIC) - g_timeBase;
}

void OsWordWait(const std::atomic<uint32_t>* word, uint32_t expected, int32_t microseconds)
{
    if (microseconds <= 0)
        return;
    const timespec ts{microseconds / 1000000, static_cast<long>(microseconds % 1000000) * 1000};
    syscall(SYS_futex, reinterpret_cast<const uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, &ts, nullptr, 0);
}

void OsWordWake(std::atomic<uint32_t>* word)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void OsSleepMicroseconds(int32_t n)
{
    if (n <= 0)
        return;
    timespec ts{n / 1000000, static_cast<long>(n % 1000000) * 1000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}
