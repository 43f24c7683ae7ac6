// The waveform devices behind remote sound and the microphone, and the microphone thread's
// start and stop for the main window.
#pragma once

// Points the sound seams at waveOut and waveIn; once, before any link.
void InstallerSonWindows(void);
// At login with OptionMicro: a new generation, no failure recorded, the thread started (or
// AppMicro (generation, 1) posted when it cannot be).
void DemarrerMicro(void);
// Teardown's first step: retire the generation and wait for the thread (2000 ms, then the
// socket closed under it and 5000 ms more).
void ArreterMicro(void);
