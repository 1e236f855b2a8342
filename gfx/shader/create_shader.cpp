// createShaderFromText and where stages get compiled (CmdCompileShader).
#include "gfx/shader/create_shader.h"

#include "gfx/executor.h"
#include "gfx/gl_device.h"
#include "gfx/shader/preprocess.h"
#include "gfx/shader/program_cache.h"
#include "gfx/shader/shader_caps.h"
#include "gfx/shader/stage_shader.h"
#include "gfx/shader/translate.h"
#include "gfx/shader/uniform_upload.h"
#include "port/mem/heap.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

// Returns true once the stage has compiled or its command is queued; a queued stage compiles
// later, when the render thread runs handleCompileShader. The command carries the stage pointer,
// the text bytes and their count, in the order the handler reads them.
bool compileStage(Shader* stage, const char* text, int32_t length) {
    if (SDL_GL_GetCurrentContext()) {
        stage->compile(text, length);
        return true;
    }
    GlDevice* d = gDevice;
    if (d && renderThreadRunning(d) && onDrawingThread(d)) {
        // A zero or negative length sends no text bytes.
        const uint32_t bytes = length > 0 ? uint32_t(length) : 0;
        // Two words lead the text block, where the pointer goes, and one trails it for the byte
        // count; with a ring span of 4096, 2047 is the largest payload accepted.
        const uint32_t payload = 2 + blockWords(bytes) + 1;
        // A command must be shorter than the ring; half of it leaves room for the frame.
        if (payload + 1 > uint32_t(d->ring.ringEnd - d->ring.ringStart) / 2) {
            std::fprintf(stderr, "krux: shader text of %u bytes does not fit the command ring\n", bytes);
            return false;
        }
        uint32_t* command = reserveCommand(d, CmdCompileShader, payload);
        putPointer(d->ring, stage);
        writeCommandBytes(d, text, bytes);
        putWord(d->ring, bytes);
        commitCommand(d, command);
        return true;
    }
    std::fprintf(stderr, "krux: shader compile refused: this thread has no OpenGL context and "
                         "may not write commands\n");
    return false;
}

namespace {

// Reads pointer, text block and length in the order compileStage wrote them; a command that ends
// before the length word is abandoned. Three block words allow at most 12 bytes of text.
void handleCompileShader(GlDevice* d) {
    CommandRing& r = d->ring;
    Shader* stage = takePointer<Shader>(r);
    uint32_t words = 0;
    const uint32_t* block = takeBlock(d, &words);
    if (!block) return;
    if (r.readCursor >= currentCommandEnd(d)) {
        abandonCommand(d, kFaultShortPayload, "command payload fits its layout");
        return;
    }
    uint32_t length = takeWord(r);
    // The text never reaches past the block it travelled in.
    if (length > words * 4) length = words * 4;
    // A null stage is skipped; an empty block compiles from a null text.
    if (stage) stage->compile(words ? reinterpret_cast<const char*>(block) : nullptr, int32_t(length));
}

} // namespace

PixelStageShader* createPixelStage(const char* text, bool separable) {
    PixelStageShader* stage = separable ? new PixelStageProgram(text, nullptr)
                                        : new PixelStageShader(text, nullptr);
    // The length counts the terminating zero byte.
    compileStage(stage, text, int32_t(std::strlen(text)) + 1);
    return stage;
}

// Always returns 0, with a new blob of reference count 1 in out. A vertex blob's data holds only
// the pointer to the stage object, copied bytewise; a pixel blob's data is a record holding the
// main stage and, when needed, an alpha-testing stage.
int32_t createShaderFromText(const char* text, uint32_t flags, ShaderBlob** out) {
    GlDevice* d = gDevice;
    if (!text) text = "";
    const int stage = shaderStageOfText(text);
    ShaderTextContext context;
    context.caps = shaderCapsOf(d);
    char* pre = preprocessShaderSource(text, stage, flags, true, context);
    const bool separable = context.caps.has(kCapSeparateShaderObjects);
    auto* blob = static_cast<ShaderBlob*>(memAlloc(sizeof(ShaderBlob), "shader blob"));
    blob->referenceCount = 1;
    if (stage == kVertexStage) {
        VertexStageShader* vertex = separable ? new VertexStageProgram(pre, context.caps, nullptr)
                                              : new VertexStageShader(pre, context.caps, nullptr);
        blob->data = memAlloc(sizeof vertex, "shader blob");
        std::memcpy(blob->data, &vertex, sizeof vertex);
        blob->size = sizeof vertex;
        compileStage(vertex, pre, int32_t(std::strlen(pre)) + 1);
    } else {
        auto* record = static_cast<PixelShaderRecord*>(memAlloc(sizeof(PixelShaderRecord), "pixel shader record"));
        PixelRewrite rewrite = rewritePixelShaderText(pre, context.caps, nullptr);
        record->mainStage = createPixelStage(rewrite.text, separable);
        for (uint32_t& w : record->words) w = 0xFFFFFFFFu;
        record->constantMap = nullptr;
        // Without the alpha-test extension, the rewrite yields a second text that becomes its own
        // stage carrying the alpha source stage; with the extension, the main stage is flagged to
        // alpha-test and carries the source stage itself.
        if (rewrite.alphaVariantText) {
            record->alphaVariant = createPixelStage(rewrite.alphaVariantText, separable);
            record->alphaVariant->alphaSourceStage = rewrite.alphaSourceStage;
        } else if (rewrite.alphaTestByExtension) {
            record->mainStage->alphaTestByExtension = 1;
            record->mainStage->alphaSourceStage = rewrite.alphaSourceStage;
        }
        releasePixelRewrite(rewrite);
        blob->data = record;
        blob->size = sizeof(PixelShaderRecord);
    }
    freeShaderText(pre);
    *out = blob;
    return 0;
}

void deletePixelStages(PixelShaderRecord* record) {
    delete record->mainStage;
    delete record->alphaVariant;
    record->mainStage = nullptr;
    record->alphaVariant = nullptr;
}

// Null is ignored; data and blob are freed only when the count drops to zero. Pixel stage objects
// are not deleted here; deletePixelStages does that for a record.
void releaseShaderBlob(ShaderBlob* blob) {
    if (!blob || --blob->referenceCount > 0) return;
    memFree(blob->data);
    memFree(blob);
}

void setupShaderState(GlDevice* device) {
    setCommandHandler(CmdCompileShader, handleCompileShader, 4);
    setCommandHandler(CmdSetPixelShaderProgram, handleSetPixelShaderProgram, 3);
    setCommandHandler(CmdSetPixelShaderConstants, handleSetPixelShaderConstants, 3);
    // A repeated setup keeps the existing program cache.
    if (!device->programCache) device->programCache = new ProgramCache;
}

void releaseShaderState(GlDevice* device) {
    delete device->programCache;
    device->programCache = nullptr;
}
