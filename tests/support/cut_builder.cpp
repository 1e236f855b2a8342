/*
 * Serializes a CutBuilder's flags, names, events and actors into one ".cut" item. Offsets come
 * from the fixed record sizes, and at most one chosen damage is applied to a header field, the
 * first record, a name field or the item's length.
 */
#include "tests/support/cut_builder.h"

#include "tests/support/byte_writer.h"

#include <limits>

namespace testsupport {

namespace {
// The header holds five int32 fields, 12 zero bytes, three 40-byte names and the int32 light
// scale, so 20 + 12 + 120 + 4 = 156. An event is 4 + 2 + 2 + 12 = 20 bytes, and an actor is 8 + 20
// + 12 + 2 + 1 + 1 = 44 bytes.
constexpr size_t kHeader = 156;
constexpr size_t kEvent = 20;
constexpr size_t kActor = 44;
constexpr size_t kRoomEvents = 6;
} // namespace

CutBuilder& CutBuilder::event(float time, int16_t kind, int16_t type, int32_t a, int32_t b,
                              int32_t c) {
    events_.push_back(Event{time, kind, type, a, b, c});
    return *this;
}

CutBuilder& CutBuilder::actor(std::string className, float x, float y, float z,
                              uint16_t heading, uint8_t create, uint8_t aiSerial) {
    actors_.push_back(Actor{std::move(className), x, y, z, heading, create, aiSerial});
    return *this;
}

std::vector<uint8_t> CutBuilder::build() const {
    // For example, two events and one actor give eventOffset 156, actorOffset 156 + 40 + 120 = 316
    // and total 360; NoRoom removes the 120 spare bytes.
    const size_t room = damage_ == Damage::NoRoom ? 0 : kRoomEvents * kEvent;
    const size_t eventOffset = kHeader;
    const size_t actorOffset = eventOffset + events_.size() * kEvent + room;
    const size_t total = actorOffset + actors_.size() * kActor;

    ByteWriter w;
    w.i32(flags_);
    int32_t storedEventOffset = int32_t(eventOffset);
    int32_t eventCount = int32_t(events_.size());
    int32_t storedActorOffset = int32_t(actorOffset);
    if (damage_ == Damage::EventsOutside) storedEventOffset = int32_t(total + 4);
    if (damage_ == Damage::EventCountTooLarge) eventCount = int32_t(events_.size() + 100);
    if (damage_ == Damage::NegativeCount) eventCount = -1;
    // Starting the table 22 bytes before the end makes even a single 44-byte row run 22 bytes past
    // the item.
    if (damage_ == Damage::ActorsOutside) storedActorOffset = int32_t(total - kActor / 2);
    w.i32(storedEventOffset).i32(eventCount).i32(storedActorOffset).i32(int32_t(actors_.size()));
    w.zeros(12);
    // When unterminated, the lambda writes 40 'x' characters in place of the given text.
    auto name = [&](const std::string& text, bool unterminated) {
        if (unterminated)
            w.fixedText(std::string(40, 'x'), 40);
        else
            w.fixedText(text, 40);
    };
    name(subtitles_, damage_ == Damage::UnterminatedSubtitle);
    name(voice_, damage_ == Damage::UnterminatedVoice);
    // The light scale sits between the voice and music names, so this write order is the header
    // layout.
    w.i32(light_);
    name(music_, damage_ == Damage::UnterminatedMusic);

    for (size_t i = 0; i < events_.size(); ++i) {
        const Event& e = events_[i];
        float time = e.time;
        // Time damage touches only the first event, so the rest of the list stays well formed.
        if (i == 0 && damage_ == Damage::NanTime) time = std::numeric_limits<float>::quiet_NaN();
        if (i == 0 && damage_ == Damage::HugeTime) time = 1.0e9f;
        w.f32(time).i16(e.kind).i16(e.type).i32(e.a).i32(e.b).i32(e.c);
    }
    // These zeros reserve the room for six camera events that a set-up may append; actorOffset
    // already counts them.
    w.zeros(room);
    for (size_t i = 0; i < actors_.size(); ++i) {
        const Actor& a = actors_[i];
        w.u32(0xDEADBEEF).u32(0xDEADBEEF); // handle fields: never read
        if (i == 0 && damage_ == Damage::UnterminatedClass)
            w.fixedText(std::string(20, 'C'), 20);
        else
            w.fixedText(a.className, 20);
        float x = a.x, y = a.y, z = a.z;
        if (i == 0 && damage_ == Damage::NanPosition) x = std::numeric_limits<float>::quiet_NaN();
        if (i == 0 && damage_ == Damage::InfinitePosition) y = std::numeric_limits<float>::infinity();
        if (i == 0 && damage_ == Damage::NegativeInfinitePosition)
            z = -std::numeric_limits<float>::infinity();
        // aiSerial is written before create, the reverse of the parameter order.
        w.f32(x).f32(y).f32(z).u16(a.heading).u8(a.aiSerial).u8(a.create);
    }
    std::vector<uint8_t> out = w.take();
    // Truncated keeps only 100 bytes, which stops the item inside its 156-byte header.
    if (damage_ == Damage::Truncated) out.resize(100);
    return out;
}

} // namespace testsupport
