// The fix-up of a body-armour piece as large as its slot holds (296,960 bytes: a model of
// 1,024 vertices and its 256 x 256 texture) under the render lock, as the armour streaming
// does on the main thread when a piece has arrived, against a memcpy of the same bytes in the
// same run: the hitch a streamed piece puts into a frame. The device's commands run on a
// hidden window's context between the timings. Goal: at most the copy's time (about 0.4 in a
// release build: the fix-up queues the texture's upload and does not copy its bytes). Also the
// share of the 16.7 ms frame one fix-up takes.
#include "bench/support/gl_bench.h"
#include "engine/render_lock.h"
#include "gfx/command_ring.h"
#include "gfx/device_core.h"
#include "gfx/executor.h"
#include "gfx/gl_device.h"
#include "player/armor_stream.h"
#include "render/texture_cache.h"
#include "render/vif_model.h"
#include "tests/support/armor_yak_builder.h"
#include "tests/support/tex_builder.h"
#include "tests/support/vif_builder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int32_t kPieceBytes = kArmorSlotCapacity[ArmorBody];

struct ArmorRig {
    GlDevice* device = nullptr;
    std::vector<uint8_t> piece;
    int32_t textureOffset = 0;
};

void runCommands(GlDevice* device) {
    CommandRing& ring = device->ring;
    while (ring.readPos.load() != ring.writePos.load()) executeCommand(device);
}

ArmorRig* armorRig() {
    static ArmorRig* r = []() -> ArmorRig* {
        if (!benchsupport::openHiddenGlWindow("krux armour")) return nullptr;
        auto* rig = new ArmorRig;
        commandRingBytes = 4u << 20;
        rig->device = new GlDevice();
        setupDeviceCore(rig->device, DeviceCoreParams{16, 16});
        rig->device->ring.freeReader = true;
        initTextureCache();
        testsupport::VifBuilder b;
        b.cubePart(-8, 8);
        std::vector<uint16_t> strip;
        for (int i = 0; i < 1024; ++i) {
            testsupport::VifVertex v;
            v.position = {int16_t((i % 32) * 16), int16_t((i / 32) * 16), int16_t(i % 7)};
            v.uv = {int16_t(i * 31), int16_t(i * 17)};
            b.vertex(v);
            strip.push_back(uint16_t(i));
        }
        b.strip(0, 0, strip);
        testsupport::ArmorPiece p;
        p.model = b.build();
        std::vector<uint8_t> texels(256 * 256 * 4);
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 7);
        p.texture = testsupport::buildTexImage({256, 256, testsupport::kTexHasTexture | testsupport::kTex32Bit, texels, {}, {}});
        p.padTo = size_t(kPieceBytes);
        testsupport::ArmorYakBuilder yak;
        yak.piece(p);
        const std::vector<uint8_t> file = yak.build();
        rig->textureOffset = int32_t(yak.pieceTextureOffset(0));
        rig->piece.assign(file.begin() + long(yak.pieceOffset(0)), file.begin() + long(yak.pieceOffset(0)) + kPieceBytes);
        return rig;
    }();
    return r;
}

void BM_ArmorPieceFixUpVsMemcpy(benchmark::State& state) {
    ArmorRig* r = armorRig();
    if (!benchsupport::readyOrSkip(state, r != nullptr)) return;
    std::vector<uint8_t> slot(static_cast<size_t>(kPieceBytes)), copy(static_cast<size_t>(kPieceBytes));
    double ours = 0, bare = 0, pieces = 0;
    for (auto _ : state) {
        std::memcpy(slot.data(), r->piece.data(), slot.size()); // the read's arrival, not timed
        ours += benchSeconds([&] {
            RenderLockScope lock;
            fixUpModel(slot.data(), r->textureOffset);
            fixUpTexture(slot.data() + r->textureOffset, kPieceBytes - r->textureOffset);
        });
        bare += benchSeconds([&] { std::memcpy(copy.data(), r->piece.data(), copy.size()); });
        benchmark::DoNotOptimize(copy.data());
        runCommands(r->device);
        releaseTexture(slot.data() + r->textureOffset);
        releaseModel(slot.data(), r->textureOffset);
        runCommands(r->device);
        ++pieces;
    }
    state.counters["frame_share_percent"] = pieces > 0 ? ours / pieces / (1.0 / 60.0) * 100.0 : 0;
    reportRatio(state, pieces, PerUnit::Microseconds, "armorFixUp", ours,
                              "memcpy", bare, 1.0);
}

} // namespace

BENCHMARK(BM_ArmorPieceFixUpVsMemcpy)->Unit(benchmark::kMicrosecond);
