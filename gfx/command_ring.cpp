#include "gfx/command_ring.h"

#include "gfx/fatal.h"
#include "port/mem/heap.h"

#include <chrono>
#include <thread>

uint32_t commandRingBytes = 0;

namespace {

void sleepOneMillisecond(CommandRing& ring) {
    ring.backPressureSleeps.fetch_add(1, std::memory_order_relaxed);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

[[noreturn]] void frameTooLong(const CommandRing& ring) {
    gfxFatal("command ring overflow: one frame of commands is longer than the command ring "
             "(%zu bytes); the reader cannot move on before the frame is handed over",
             size_t(ring.ringEnd - ring.ringStart) * 4);
}

// Takes the oldest frame end off the list (one is there); under the marks lock.
RingMark takeOldestFrameEnd(CommandRing& ring) {
    const RingMark oldest = ring.frameEnds[0];
    for (uint32_t i = 1; i < ring.frameEndCount; ++i) ring.frameEnds[i - 1] = ring.frameEnds[i];
    --ring.frameEndCount;
    return oldest;
}

RingMark readerStopNow(CommandRing& ring) {
    std::lock_guard<std::mutex> hold(ring.marksLock);
    return ring.readerStop;
}

} // namespace

void setupCommandRing(CommandRing& ring, uint32_t bytes) {
    releaseCommandRing(ring);
    ring.writeLap = 0;
    ring.readLap.store(0, std::memory_order_relaxed);
    ring.readCursor = nullptr;
    ring.mainFrameParity = ring.renderFrameParity = 0;
    ring.readCommandWords = 0;
    ring.frameEndCount = 0;
    ring.payloadMismatches = 0;
    ring.backPressureSleeps.store(0, std::memory_order_relaxed);
    uint32_t* start = nullptr;
    if (bytes != 0) {
        // One spare word behind ringEnd: a command that ends exactly at ringEnd is followed
        // by a wrap marker stored there.
        start = static_cast<uint32_t*>(memAlloc((size_t(bytes / 4) + 1) * 4));
        ring.ringEnd = start + bytes / 4;
    } else {
        ring.ringEnd = nullptr;
    }
    ring.ringStart = start;
    ring.writePos.store(start, std::memory_order_relaxed);
    ring.readPos.store(start, std::memory_order_relaxed);
    ring.writeLimit = ring.ringEnd;
    ring.readerStop = {start, 0};
}

void releaseCommandRing(CommandRing& ring) {
    if (ring.ringStart) memFree(ring.ringStart);
    ring.ringStart = ring.ringEnd = ring.writeLimit = nullptr;
    ring.writePos.store(nullptr, std::memory_order_relaxed);
    ring.readPos.store(nullptr, std::memory_order_relaxed);
}

uint32_t* reserveCommandSlow(CommandRing& ring, uint32_t opcode, uint32_t payloadWords) {
    const uint64_t words = uint64_t(payloadWords) + 1;
    const size_t ringWords = size_t(ring.ringEnd - ring.ringStart);
    if (words > ringWords || words >= kCommandWordLimit)
        gfxFatal("command ring overflow: a command of %llu words (opcode %u) is longer than "
                 "the command ring of %zu words",
                 static_cast<unsigned long long>(words), opcode & 0xFF, ringWords);
    const uint32_t n = uint32_t(words);

    uint32_t* pos = ring.writePos.load(std::memory_order_relaxed);
    if (size_t(ring.ringEnd - pos) < n) {
        if (ring.writeLap != ring.readLap.load(std::memory_order_acquire)) {
            if (!ring.freeReader && readerStopNow(ring).lap != ring.writeLap) frameTooLong(ring);
            while (ring.writeLap != ring.readLap.load(std::memory_order_acquire))
                sleepOneMillisecond(ring);
        }
        *pos = kWrapMarker;
        ++ring.writeLap;
        pos = ring.ringStart;
        ring.writePos.store(pos, std::memory_order_release);
    }

    if (ring.writeLap != ring.readLap.load(std::memory_order_acquire)) {
        auto inRange = [&](const uint32_t* p) { return p >= pos && p < pos + n; };
        if (!ring.freeReader) {
            const RingMark stop = readerStopNow(ring);
            if (stop.lap != ring.writeLap && inRange(stop.pos)) frameTooLong(ring);
        }
        while (ring.writeLap != ring.readLap.load(std::memory_order_acquire) &&
               inRange(ring.readPos.load(std::memory_order_acquire)))
            sleepOneMillisecond(ring);
    }
    // Room the next reservations may take without looking at the reader: up to the ring's end
    // while the reader is on this lap; else up to where it stands in the lap before (a reader
    // that has just wrapped, its lap not out yet, stands behind the writer: no room until the
    // lap is seen).
    if (ring.writeLap == ring.readLap.load(std::memory_order_acquire)) {
        ring.writeLimit = ring.ringEnd;
    } else {
        uint32_t* reader = ring.readPos.load(std::memory_order_acquire);
        ring.writeLimit = reader > pos ? reader : pos;
    }

    return pos;
}

void reportPayloadMismatches(CommandRing& ring) {
    if (ring.payloadMismatches == 0) return;
    ring.payloadMismatches = 0;
    KOT_ASSERT_TEXT(false, "command payload differs from its reservation");
}

void noteFrameEnd(CommandRing& ring, uint32_t* presentHeader) {
    reportPayloadMismatches(ring);
    constexpr uint32_t capacity = sizeof(ring.frameEnds) / sizeof(ring.frameEnds[0]);
    std::lock_guard<std::mutex> hold(ring.marksLock);
    // More frame ends than hand-offs: only the newest few matter for the stop point.
    if (ring.frameEndCount == capacity) takeOldestFrameEnd(ring);
    ring.frameEnds[ring.frameEndCount++] = {presentHeader, ring.writeLap};
}

void noteHandOff(CommandRing& ring) {
    std::lock_guard<std::mutex> hold(ring.marksLock);
    if (ring.frameEndCount == 0) return; // a hand-off without a new present: nothing moves
    ring.readerStop = takeOldestFrameEnd(ring);
}

uint32_t* reserveWriterSlow(CommandWriter& writer, uint32_t opcode, uint32_t payloadWords) {
    // Every writer is the front of its ring.
    return reserveCommandSlow(static_cast<CommandRing&>(writer), opcode, payloadWords);
}
