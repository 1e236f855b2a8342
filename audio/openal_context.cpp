/*
 * Creates and tears down the OpenAL singleton record. initOpenAL resolves optional extension entry
 * points with fallbacks, opens a device through the replaceable seam, makes its context current
 * and registers the suspend and resume handlers. The seam that opened the device is remembered
 * along with the device and context. closeOpenALDevice therefore closes them through the same
 * functions even after the seam has been swapped. shutdownOpenAL frees only the record and its
 * listeners.
 */
#include "audio/openal_context.h"

#include "port/events/event_listeners.h"
#include "port/mem/heap.h"

#include <new>

namespace {

bool openDefaultDevice(ALCdevice** device, ALCcontext** context) {
    *device = alcOpenDevice(nullptr);
    // Reading the error clears it, so a failed open leaves no pending device error.
    alcGetError(*device);
    *context = *device ? alcCreateContext(*device, nullptr) : nullptr;
    alcGetError(*device);
    return *device != nullptr;
}

void closeDefaultDevice(ALCdevice* device, ALCcontext* context) {
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
}

AudioDeviceSeam g_seam{&openDefaultDevice, &closeDefaultDevice};
AudioDeviceSeam g_openedWith{nullptr, nullptr};
ALCdevice* g_openDevice = nullptr;
ALCcontext* g_openContext = nullptr;

void AL_APIENTRY noRemoveNotification() {}
int AL_APIENTRY noAddNotification() { return -1; }

} // namespace

AudioDeviceSeam defaultAudioDeviceSeam() { return {&openDefaultDevice, &closeDefaultDevice}; }

AudioDeviceSeam setAudioDeviceSeam(AudioDeviceSeam seam) {
    AudioDeviceSeam old = g_seam;
    g_seam = seam;
    return old;
}

OpenALContext* initOpenAL() {
    void* block = memAlloc(sizeof(OpenALContext), "SINGLETON");
    // On allocation failure nothing is opened, and the existing record, possibly null, is
    // returned.
    if (!block) return OpenALContext::s_pInstance;
    auto* ctx = new (block) OpenALContext();
    auto bufferDataStatic = alGetProcAddress("alBufferDataStatic");
    ctx->bufferData = bufferDataStatic
                          ? reinterpret_cast<decltype(ctx->bufferData)>(bufferDataStatic)
                          : &alBufferData;
    void* remove = alGetProcAddress("alSourceRemoveNotification");
    void* add = alGetProcAddress("alSourceAddNotification");
    ctx->removeNotification = remove ? remove : reinterpret_cast<void*>(&noRemoveNotification);
    ctx->addNotification = add ? add : reinterpret_cast<void*>(&noAddNotification);
    ctx->devicePause =
        reinterpret_cast<decltype(ctx->devicePause)>(alcGetProcAddress(nullptr, "alcDevicePauseSOFT"));
    ctx->deviceResume =
        reinterpret_cast<decltype(ctx->deviceResume)>(alcGetProcAddress(nullptr, "alcDeviceResumeSOFT"));
    // Published before the device opens, so it is set even when no device is found.
    OpenALContext::s_pInstance = ctx;

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // When opening fails, the device and context stay null and the record lives on without them.
    if (g_seam.open && g_seam.open(&device, &context)) {
        g_openedWith = g_seam;
        g_openDevice = device;
        g_openContext = context;
    }
    ctx->device = device;
    ctx->context = context;
    alcMakeContextCurrent(context);
    alcGetError(device);
    ctx->active = 1;
    addEventListener(&suspendAudio, ctx, kEventSuspend);
    addEventListener(&resumeAudio, ctx, kEventResume);
    return ctx;
}

void shutdownOpenAL() {
    OpenALContext* ctx = OpenALContext::s_pInstance;
    if (!ctx) return;
    removeEventListener(&suspendAudio, ctx, kEventSuspend);
    removeEventListener(&resumeAudio, ctx, kEventResume);
    OpenALContext::s_pInstance = nullptr;
    // The record was built by placement new on memAlloc memory, so it is destroyed explicitly and
    // released with memFree.
    ctx->~OpenALContext();
    memFree(ctx);
}

void closeOpenALDevice() {
    // The state is reset either way, so a second call does nothing.
    if (g_openedWith.close && (g_openDevice || g_openContext))
        g_openedWith.close(g_openDevice, g_openContext);
    g_openDevice = nullptr;
    g_openContext = nullptr;
    g_openedWith = {nullptr, nullptr};
}

void suspendAudio(void* arg) {
    auto* ctx = static_cast<OpenALContext*>(arg);
    if (ctx->devicePause) {
        ctx->devicePause(ctx->device);
    } else {
        alcSuspendContext(ctx->context);
        alcMakeContextCurrent(nullptr);
    }
    ctx->active = 0;
}

void resumeAudio(void* arg) {
    auto* ctx = static_cast<OpenALContext*>(arg);
    if (ctx->deviceResume) {
        ctx->deviceResume(ctx->device);
    } else {
        alcMakeContextCurrent(ctx->context);
        alcProcessContext(ctx->context);
    }
    ctx->active = 1;
}
