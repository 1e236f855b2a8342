/*
 * Formats a UTF-16 or 8-bit format string into a bounded wide buffer, taking the typed arguments
 * in order as directives ask for them. Output caps every write at the room left for the
 * terminator, so a result that is too long is cut short and still terminated. formatTextNarrow
 * widens its format into a 256-unit buffer and then hands over to formatText.
 */
#include "engine/format_text.h"

#include <cstdio>

namespace {

class Output {
public:
    // The room leaves one unit free for the terminator. Zero units sets ok_ to false, so nothing
    // is written at all, not even the 0.
    Output(char16_t* out, size_t units) : out_(out), room_(units ? units - 1 : 0), ok_(units != 0) {}
    void put(char16_t unit) {
        if (ok_ && n_ < room_) out_[n_++] = unit;
    }
    // Bytes widened one by one, sign-extended.
    void putBytes(const char* text) {
        for (; *text; ++text)
            put(static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(*text))));
    }
    void finish() {
        if (ok_) out_[n_] = 0;
    }

private:
    char16_t* out_;
    size_t room_;
    bool ok_;
    size_t n_ = 0;
};

// Truncation toward zero; out-of-range values give the x86 "integer indefinite" value.
int32_t truncateToInt32(double v) {
    // The negated test also sends NaN to INT32_MIN. A value such as -2147483648.9 passes the
    // bounds and truncates to INT32_MIN.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

} // namespace

int formatText(char16_t* out, size_t outUnits, const char16_t* format,
               std::initializer_list<TextArg> args) {
    Output o(out, out ? outUnits : 0);
    const TextArg* next = args.begin();
    // Arguments past kFormatTextMaxArgs are never taken. Once the arguments run out, take returns
    // null and the directive writes nothing.
    const TextArg* last = args.size() > kFormatTextMaxArgs ? args.begin() + kFormatTextMaxArgs
                                                            : args.end();
    auto take = [&]() -> const TextArg* { return next < last ? next++ : nullptr; };
    for (const char16_t* f = format; f && *f; ++f) {
        if (*f != u'%') {
            o.put(*f);
            continue;
        }
        char16_t directive = f[1];
        if (directive == 0) break;
        ++f;
        // 400 bytes holds "%.2f" of the largest double: about 309 integer digits, a sign, a point
        // and two decimals.
        char digits[400];
        switch (directive) {
        case u'%': o.put(u'%'); break;
        case u'd': {
            // An argument of the wrong kind is still used up, so later directives do not shift
            // onto it.
            const TextArg* a = take();
            if (a && a->kind == TextArg::Kind::Number) {
                std::snprintf(digits, sizeof digits, "%d", truncateToInt32(a->number));
                o.putBytes(digits);
            }
            break;
        }
        case u'c': {
            const TextArg* a = take();
            if (a && a->kind == TextArg::Kind::Number)
                o.put(static_cast<char16_t>(truncateToInt32(a->number)));
            break;
        }
        case u'f': {
            const TextArg* a = take();
            if (a && a->kind == TextArg::Kind::Number) {
                std::snprintf(digits, sizeof digits, "%.2f", a->number);
                o.putBytes(digits);
            }
            break;
        }
        case u's': {
            const TextArg* a = take();
            if (a && a->kind == TextArg::Kind::String && a->string) o.putBytes(a->string);
            break;
        }
        default: break; // an unknown directive vanishes with its '%'
        }
    }
    o.finish();
    return 0;
}

int formatTextNarrow(char16_t* out, size_t outUnits, const char* format,
                     std::initializer_list<TextArg> args) {
    char16_t wide[256];
    size_t n = 0;
    for (const char* f = format; f && *f && n + 1 < 256; ++f)
        wide[n++] = static_cast<unsigned char>(*f);
    wide[n] = 0;
    return formatText(out, outUnits, wide, args);
}
