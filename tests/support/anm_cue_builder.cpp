/*
 * Builds test .anm clips byte by byte from a description: a 68-byte header, then either the
 * skeleton before the name, event and string tables, or the tables first and the skeleton last
 * when there is no closing step. Per-bone slope keys are merged into one time-ordered delta
 * stream, and AnmCueLayout reports where each part landed. anmTrackValue integrates the same keys
 * on its own, giving the value a decoder should produce.
 */
#include "tests/support/anm_cue_builder.h"

#include "tests/support/byte_writer.h"

#include <algorithm>

namespace testsupport {

namespace {

struct DeltaRecord {
    int32_t time;
    uint8_t bone;
    bool rotation;
    std::array<int16_t, 4> slope;
};

// Only the components a record carries are checked (three for position, four for rotation), so the
// unused fourth position slope never forces the long form.
bool fitsInt8(const DeltaRecord& r) {
    for (int k = 0; k < (r.rotation ? 4 : 3); ++k)
        if (r.slope[size_t(k)] < -128 || r.slope[size_t(k)] > 127) return false;
    return true;
}

// Record: a step byte (frames since the previous record), a flags byte (0x80 rotation, 0x40 short
// form, bone in the low six bits), then the components as int8 or int16.
void writeRecord(ByteWriter& w, uint8_t step, const DeltaRecord& r, bool longForm) {
    const bool shortForm = !longForm && fitsInt8(r);
    w.u8(step).u8(uint8_t((r.rotation ? 0x80 : 0) | (shortForm ? 0x40 : 0) | (r.bone & 0x3F)));
    for (int k = 0; k < (r.rotation ? 4 : 3); ++k) {
        if (shortForm)
            w.i8(int8_t(r.slope[size_t(k)]));
        else
            w.i16(r.slope[size_t(k)]);
    }
}

// Every slope change in time order (bone order, then position before rotation, at one time),
// gaps above 255 frames bridged by repeating the slope last set, and the closing step.
void writeDeltaStream(ByteWriter& w, const AnmCueDesc& desc) {
    std::vector<DeltaRecord> records;
    for (size_t b = 0; b < desc.bones.size(); ++b) {
        for (const AnmSlopeKey& k : desc.bones[b].positionSlopes)
            records.push_back({k.time, uint8_t(b), false, k.slope});
        for (const AnmSlopeKey& k : desc.bones[b].rotationSlopes)
            records.push_back({k.time, uint8_t(b), true, k.slope});
    }
    // stable_sort keeps push order among equal times, which gives bone order and position before
    // rotation.
    std::stable_sort(records.begin(), records.end(),
                     [](const DeltaRecord& a, const DeltaRecord& b) { return a.time < b.time; });
    DeltaRecord last{0, 0, false, {}};
    int32_t now = 0;
    // A step must fit in one byte, so wider gaps get 255-frame records repeating the last slope (a
    // zero position slope on bone 0 before any record). A first key at frame 600 writes two
    // bridges (now 255, then 510) and then a record with step 90.
    auto bridge = [&](int32_t to) {
        while (to - now > 255) {
            writeRecord(w, 255, last, desc.longForm);
            now += 255;
        }
    };
    for (const DeltaRecord& r : records) {
        bridge(r.time);
        writeRecord(w, uint8_t(r.time - now), r, desc.longForm);
        now = r.time;
        last = r;
    }
    if (!desc.closingStep) return;
    // The closing step reaches length + 1: with length 60 and the last record at frame 10 it is
    // the single byte 51; max stops it going negative when a record lies beyond that frame.
    bridge(desc.length + 1);
    w.u8(uint8_t(std::max(0, desc.length + 1 - now)));
}

} // namespace

double anmTrackValue(const AnmBoneDesc& bone, bool rotation, int component, double t) {
    const size_t c = size_t(component);
    // Starts from the initial key in units and adds, for each key before t, its slope times the
    // frames it held, up to the next key or t; a position slope of 512 from frame 0 gives 10 units
    // at t = 10.
    double value = rotation ? bone.rotation[c] / 4096.0 : bone.position[c] / 64.0;
    const double scale = rotation ? 1.0 / 131072.0 : 1.0 / 512.0;
    const std::vector<AnmSlopeKey>& keys = rotation ? bone.rotationSlopes : bone.positionSlopes;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (t <= keys[i].time) break;
        const double until = i + 1 < keys.size() ? std::min(t, double(keys[i + 1].time)) : t;
        value += keys[i].slope[c] * (until - keys[i].time) * scale;
    }
    return value;
}

std::vector<uint8_t> buildAnmCue(const AnmCueDesc& desc, AnmCueLayout* layoutOut) {
    // Header: bone count, length, three skeleton offsets, four 8-byte timed events, two table
    // offsets, group, version and six zero bytes.
    constexpr size_t kHeader = 68;
    const bool hasNames = !desc.names.empty() || desc.forceNameTable;
    const bool hasEvents = !desc.events.empty() || desc.forceEventTable;

    // The skeleton follows the header: keys, the delta stream, rest offsets, depths. Without
    // a closing step it comes last (rest offsets, depths, keys, stream), so that the stream
    // runs into the end of the entry rather than into other tables.
    const bool skeletonLast = !desc.closingStep;
    ByteWriter keysAndStream, restAndDepths;
    size_t streamAt = 0, depthsAt = 0;
    // Each bone gives 14 bytes of keys and 8 of rest offset plus padding; depths, one byte per
    // bone, follow all rest entries.
    if (!desc.bones.empty()) {
        for (const AnmBoneDesc& b : desc.bones) {
            for (int16_t v : b.position) keysAndStream.i16(v);
            for (int16_t v : b.rotation) keysAndStream.i16(v);
        }
        streamAt = keysAndStream.size();
        writeDeltaStream(keysAndStream, desc);
        for (const AnmBoneDesc& b : desc.bones) {
            for (int16_t v : b.rest) restAndDepths.i16(v);
            restAndDepths.u16(0);
        }
        depthsAt = restAndDepths.size();
        for (const AnmBoneDesc& b : desc.bones) restAndDepths.i8(b.depth);
    }
    const int32_t boneCount = desc.boneCountOverride.value_or(int32_t(desc.bones.size()));
    const size_t skeletonBytes = keysAndStream.size() + restAndDepths.size();

    const size_t nameTable = kHeader + (skeletonLast ? 0 : skeletonBytes);
    // Name rows are 8 bytes with one extra zero row ending the table; event rows are 28 bytes, the
    // optional end row included.
    const size_t nameTableBytes = hasNames ? (desc.names.size() + 1) * 8 : 0;
    const size_t eventTable = nameTable + nameTableBytes;
    const size_t eventRows = desc.events.size() + (desc.endEventTable ? 1 : 0);
    const size_t eventTableBytes = hasEvents ? eventRows * 28 : 0;
    size_t stringAt = eventTable + eventTableBytes;
    size_t stringBytes = 0;
    for (const std::string& n : desc.names) stringBytes += n.size() + 1;
    if (desc.unterminatedLastName && !desc.names.empty()) --stringBytes;

    AnmCueLayout layout;
    const size_t skeletonAt = skeletonLast ? stringAt + stringBytes : kHeader;
    if (skeletonLast) {
        layout.rest = skeletonAt;
        layout.depths = skeletonAt + depthsAt;
        layout.keys = skeletonAt + restAndDepths.size();
    } else {
        layout.keys = skeletonAt;
        layout.rest = skeletonAt + keysAndStream.size();
        layout.depths = layout.rest + depthsAt;
    }
    layout.stream = layout.keys + streamAt;
    layout.streamEnd = layout.keys + keysAndStream.size();
    // With no bones, every skeleton offset points just past the header.
    if (desc.bones.empty()) layout.keys = layout.stream = layout.streamEnd = layout.rest = layout.depths = kHeader;

    ByteWriter w;
    w.i32(boneCount).i32(desc.length);
    w.i32(desc.keysOffset.value_or(int32_t(layout.keys)));
    w.i32(desc.restOffset.value_or(int32_t(layout.rest)));
    w.i32(desc.depthOffset.value_or(int32_t(layout.depths)));
    for (const auto& t : desc.timed) w.f32(t.seconds).i32(t.flags);
    w.i32(desc.nameTableOffset.value_or(hasNames ? int32_t(nameTable) : 0));
    w.i32(desc.eventTableOffset.value_or(hasEvents ? int32_t(eventTable) : 0));
    w.u8(desc.group).u8(desc.version).u16(0).i32(0);
    if (!skeletonLast) w.bytes(keysAndStream.data()).bytes(restAndDepths.data());

    if (hasNames) {
        for (size_t i = 0; i < desc.names.size(); ++i) {
            // The override changes only the written offset; stringAt still advances by each real
            // name, so later names keep their true offsets.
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
    if (skeletonLast) w.bytes(restAndDepths.data()).bytes(keysAndStream.data());
    layout.size = w.size();
    if (layoutOut) *layoutOut = layout;
    return w.take();
}

} // namespace testsupport
