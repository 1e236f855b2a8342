#pragma once
// Calls the engine core makes into subsystems built above it (textures and models, the
// world, sounds, conversations, the graphics device, the front end). Each owner installs
// its function at start-up; the defaults do the least: keep every byte, register nothing.
#include <cstddef>
#include <cstdint>

struct EngineHooks {
    // World rendering. Returns the bytes the texture record still needs (56 once it has a
    // device texture, the whole entry for plain data); 0 keeps everything.
    int32_t (*fixUpTexture)(uint8_t* record, int32_t size);
    void (*releaseTexture)(uint8_t* record);
    // Returns the bytes the model still needs; 0 keeps everything.
    int32_t (*fixUpModel)(uint8_t* model, int32_t size);
    // Unsets stream source 0 and releases the model's device buffers (the model layout is the
    // renderer's). Runs once for each model entry fixed up; rows sharing its data release nothing.
    void (*releaseModel)(uint8_t* model, int32_t size);
    void (*fixUpAnimation)(uint8_t* animation, int32_t size);
    // Second pass over every animation, once all sounds of the lump are registered.
    void (*bindAnimationSounds)(uint8_t* animation, int32_t size);

    // Object model: returns the bytes the world block still needs; 0 keeps everything.
    int32_t (*fixUpWorld)(uint8_t* world, int32_t size);
    void (*releaseWorld)(uint8_t* world, int32_t size);

    // Sound: registers a ".wav" sample (the name is the entry's own, in the lump) and returns
    // the bytes it still needs; 0 keeps everything.
    int32_t (*registerSoundSample)(char* name, uint8_t* data, int32_t size);
    // Free bytes of the 2 MiB sound sample budget.
    int32_t (*soundMemoryLeft)();
    // Stops every voice and drops the samples of that level and below.
    void (*stopAllSounds)(int32_t level);
    // Sound-memory blocks below the level get the level.
    void (*raiseSoundMemoryLevels)(int32_t level);
    // Memory is being given back (a block heap block, a trimmed tail): the samples registered
    // in it leave with it, and whatever plays them or their clips stops.
    void (*forgetSoundsIn)(const uint8_t* begin, size_t bytes);

    // Scripting: forgets the name of the loaded conversation lump.
    void (*forgetConversationLump)();

    // Graphics device: the thread holding the render lock becomes the drawing thread.
    void (*recordDrawingThread)();

    // Front end: shows "diskErrorMessage" every frame and never returns in the game.
    void (*runDiskErrorScreen)();
    // The main thread's endless wait after a read error under the loading screen.
    void (*waitAfterDiscError)();
};

extern EngineHooks engineHooks;

// Puts every default back.
void resetEngineHooks();
