// Sound system state (the audio device arrives with sound playback).

#include "KSound.h"

namespace {
bool suspended = false;
}

void KSound::suspendEverything() { suspended = true; }
void KSound::resumeSuspended(bool hold) { suspended = hold; }
void KSound::shutDownAudio() { suspended = false; }
bool KSound::isSuspended() { return suspended; }
