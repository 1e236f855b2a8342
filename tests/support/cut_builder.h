#pragma once
// ".cut" items: the 156-byte header (flags, event list and actor table offsets and counts,
// subtitle block, voice clip, light scale, music clip), 20-byte events and 44-byte actor rows.
// By default the events follow the header, then room for the six camera events a set-up may
// add, then the actors. Switches damage one thing each for the refusal tests.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class CutBuilder {
public:
    enum class Damage {
        None,
        EventsOutside,      // the event list's offset points past the item
        ActorsOutside,      // the actor table ends past the item
        EventCountTooLarge, // the count runs the list past the item
        NegativeCount,      // the event count is -1
        NoRoom,             // no room after the events (the item ends with the actors)
        UnterminatedSubtitle,
        UnterminatedVoice,
        UnterminatedMusic,
        UnterminatedClass,  // the first actor's class name fills its 20 bytes
        NanTime,            // the first event's time is a NaN
        HugeTime,           // the first event's time is 1e9 s
        NanPosition,        // the first actor's x is a NaN
        InfinitePosition,   // the first actor's y is +infinity
        NegativeInfinitePosition, // the first actor's z is -infinity
        Truncated,          // the item stops inside its header
    };

    CutBuilder& flags(int32_t value) { flags_ = value; return *this; }
    CutBuilder& event(float time, int16_t kind, int16_t type, int32_t a = 0, int32_t b = 0,
                      int32_t c = 0);
    CutBuilder& camera(float time, int16_t track, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
        return event(time, -100, track, a, b, c);
    }
    CutBuilder& command(float time, int16_t type) { return event(time, -99, type); }
    // An actor row: create 1 makes the object, 0 claims the nearest one.
    CutBuilder& actor(std::string className, float x, float y, float z, uint16_t heading,
                      uint8_t create, uint8_t aiSerial = 0);
    CutBuilder& subtitles(std::string name) { subtitles_ = std::move(name); return *this; }
    CutBuilder& voice(std::string name) { voice_ = std::move(name); return *this; }
    CutBuilder& music(std::string name) { music_ = std::move(name); return *this; }
    CutBuilder& lightScale(int32_t tenths) { light_ = tenths; return *this; }
    CutBuilder& damage(Damage d) { damage_ = d; return *this; }

    std::vector<uint8_t> build() const;

private:
    struct Event {
        float time;
        int16_t kind, type;
        int32_t a, b, c;
    };
    struct Actor {
        std::string className;
        float x, y, z;
        uint16_t heading;
        uint8_t create, aiSerial;
    };
    int32_t flags_ = 0;
    std::vector<Event> events_;
    std::vector<Actor> actors_;
    std::string subtitles_, voice_, music_;
    int32_t light_ = 10;
    Damage damage_ = Damage::None;
};

} // namespace testsupport
