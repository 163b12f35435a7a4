// SDL-backed threads and locks.

#include "KThread.h"

#include <SDL.h>

// Wraps SDL mutexes and threads in objects that own them. A started thread object lives on the
// heap, because the new thread reads its routine and argument from it, and must be passed to join
// once to be freed.
KCriticalSection::KCriticalSection() : mutex(SDL_CreateMutex()) {}
KCriticalSection::~KCriticalSection() { SDL_DestroyMutex(mutex); }
void KCriticalSection::enter() { SDL_LockMutex(mutex); }
void KCriticalSection::leave() { SDL_UnlockMutex(mutex); }

int KThread::trampoline(void* self)
{
    KThread* t = static_cast<KThread*>(self);
    t->routine(t->argument);
    return 0;
}

KThread* KThread::start(Routine routine, void* argument, const char* name)
{
    KThread* t = new KThread();
    // Both fields must be set before the thread is created, as it may run at once.
    t->routine = routine;
    t->argument = argument;
    t->thread = SDL_CreateThread(&KThread::trampoline, name, t);
    if (!t->thread) {
        delete t;
        return nullptr;
    }
    return t;
}

void KThread::join(KThread* thread)
{
    if (!thread)
        return;
    SDL_WaitThread(thread->thread, nullptr);
    delete thread;
}

void KSleepMs(unsigned ms)
{
    SDL_Delay(ms);
}
