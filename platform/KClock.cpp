// The real frame-clock source and the harness switches.

#include "KClock.h"
#include "KHarness.h"
#include "KSystem.h"

double KRealClock::now()
{
    return KSystem::getMilliseconds();
}

KHarness& KHarness::get()
{
    static KHarness harness;
    return harness;
}
