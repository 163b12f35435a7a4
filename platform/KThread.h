// Threads and critical sections over SDL. Critical sections are recursive
// (one thread may re-enter a lock it holds). Safe from any thread.
#pragma once

struct SDL_mutex;
struct SDL_Thread;

class KCriticalSection {
public:
    KCriticalSection();
    ~KCriticalSection();
    KCriticalSection(const KCriticalSection&) = delete;
    KCriticalSection& operator=(const KCriticalSection&) = delete;

    void enter();
    void leave();

private:
    SDL_mutex* mutex;
};

// Holds a critical section for the scope.
class KCriticalSectionLock {
public:
    explicit KCriticalSectionLock(KCriticalSection& cs) : section(cs) { section.enter(); }
    ~KCriticalSectionLock() { section.leave(); }
    KCriticalSectionLock(const KCriticalSectionLock&) = delete;
    KCriticalSectionLock& operator=(const KCriticalSectionLock&) = delete;

private:
    KCriticalSection& section;
};

// One worker thread running routine(argument) until it returns.
class KThread {
public:
    using Routine = void (*)(void* argument);

    // Starts the thread; null when it could not be created.
    static KThread* start(Routine routine, void* argument, const char* name);
    // Waits for the thread to end and frees it.
    static void join(KThread* thread);

private:
    KThread() = default;
    SDL_Thread* thread = nullptr;
    Routine routine = nullptr;
    void* argument = nullptr;
    static int trampoline(void* self);
};

// Sleeps the calling thread; 0 yields the processor once.
void KSleepMs(unsigned ms);
