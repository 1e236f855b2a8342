#include "tests/support/anm_cue_builder.h"

#include "tests/support/byte_writer.h"

namespace testsupport {

std::vector<uint8_t> buildAnmCue(const AnmCueDesc& desc) {
    constexpr size_t kHeader = 68;
    const bool hasNames = !desc.names.empty() || desc.forceNameTable;
    const bool hasEvents = !desc.events.empty() || desc.forceEventTable;
    const size_t nameTable = kHeader;
    const size_t nameTableBytes = hasNames ? (desc.names.size() + 1) * 8 : 0;
    const size_t eventTable = nameTable + nameTableBytes;
    const size_t eventRows = desc.events.size() + (desc.endEventTable ? 1 : 0);
    const size_t eventTableBytes = hasEvents ? eventRows * 28 : 0;
    size_t stringAt = eventTable + eventTableBytes;

    ByteWriter w;
    w.i32(0).i32(desc.length).i32(int32_t(kHeader)).i32(int32_t(kHeader)).i32(int32_t(kHeader));
    for (const auto& t : desc.timed) w.f32(t.seconds).i32(t.flags);
    w.i32(desc.nameTableOffset.value_or(hasNames ? int32_t(nameTable) : 0));
    w.i32(desc.eventTableOffset.value_or(hasEvents ? int32_t(eventTable) : 0));
    w.u8(desc.group).u8(desc.version).u16(0).i32(0);

    if (hasNames) {
        for (size_t i = 0; i < desc.names.size(); ++i) {
            int32_t at = int32_t(stringAt);
            if (desc.nameOffsetOverride && desc.nameOffsetOverride->first == i)
                at = desc.nameOffsetOverride->second;
            w.i32(at).u32(0);
            stringAt += desc.names[i].size() + 1;
        }
        w.i32(0).u32(0);
    }
    if (hasEvents) {
        for (const auto& e : desc.events) {
            w.i32(e.time).i16(e.sound).u16(0).u8(e.randomGroup).u8(0);
            w.i8(e.pitch).i8(e.pitchSpread).i8(e.volume).i8(e.volumeSpread).i8(e.delay);
            w.zeros(13);
        }
        if (desc.endEventTable) w.i32(0x7FFFFFFF).zeros(24);
    }
    for (size_t i = 0; i < desc.names.size(); ++i) {
        w.text(desc.names[i]);
        if (!(desc.unterminatedLastName && i + 1 == desc.names.size())) w.u8(0);
    }
    return w.take();
}

} // namespace testsupport
