#pragma once
// The OpenAL device and context behind the console-style sound interface, with the suspend
// and resume listeners. All of it runs on the main thread; OpenAL mixes on its own.
#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>

// How the device and context are reached. The game opens the default device with a context
// without attributes; tests render through a loopback device instead. Returns false (both
// outputs null) when no device could be opened.
struct AudioDeviceSeam {
    bool (*open)(ALCdevice** device, ALCcontext** context);
    void (*close)(ALCdevice* device, ALCcontext* context);
};
AudioDeviceSeam defaultAudioDeviceSeam();
// Replaces the seam used by the next initOpenAL; returns the previous one.
AudioDeviceSeam setAudioDeviceSeam(AudioDeviceSeam seam);

struct OpenALContext {
    ALCcontext* context = nullptr;
    ALCdevice* device = nullptr;
    // Optional entry points, kept for completeness: the rest of the system calls
    // alBufferData directly and never uses notifications.
    void(AL_APIENTRY* bufferData)(ALuint, ALenum, const ALvoid*, ALsizei, ALsizei) = nullptr;
    void* removeNotification = nullptr;
    void* addNotification = nullptr;
    void(ALC_APIENTRY* devicePause)(ALCdevice*) = nullptr;
    void(ALC_APIENTRY* deviceResume)(ALCdevice*) = nullptr;
    uint8_t active = 0;  // 0 while suspended

    static inline OpenALContext* s_pInstance = nullptr;
};

// Opens the device through the seam, makes the context current and registers the suspend
// (mask 0x4) and resume (mask 0x8) listeners. Returns the singleton (the existing one when
// the allocation fails).
OpenALContext* initOpenAL();
// Removes the two listener rows and frees the record; the device and context stay.
void shutdownOpenAL();
// Closes the device and context through the seam that opened them (program teardown and
// tests; the game itself never closes them).
void closeOpenALDevice();

void suspendAudio(void* context);
void resumeAudio(void* context);

constexpr uint32_t kEventSuspend = 0x04;
constexpr uint32_t kEventResume = 0x08;
