#pragma once
// Wide-text formatting for translated formats. Arguments are typed (a number or an 8-bit
// string) because formats come from translated texts: a directive whose argument has the
// wrong kind writes nothing instead of reading a number as an address.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

struct TextArg {
    enum class Kind : uint8_t { Number, String };

    template <class T>
        requires std::is_arithmetic_v<T>
    TextArg(T value) : kind(Kind::Number), number(static_cast<double>(value)) {}
    TextArg(const char* text) : kind(Kind::String), string(text) {}

    Kind kind;
    double number = 0.0;
    const char* string = nullptr;
};

inline constexpr int kFormatTextMaxArgs = 7;

// Directives, each taking the next argument: "%d" (truncated to int32), "%c" (one UTF-16
// unit), "%s" (8-bit string, bytes sign-extended), "%f" (two decimals); "%%" writes one '%'.
// Any other unit after '%' makes both vanish; a '%' that ends the format ends the output.
// Writes at most outUnits units, the terminating 0 included. Returns 0.
int formatText(char16_t* out, size_t outUnits, const char16_t* format,
               std::initializer_list<TextArg> args = {});
// The same for an 8-bit format (bytes widened as unsigned, at most 255 of them).
int formatTextNarrow(char16_t* out, size_t outUnits, const char* format,
                     std::initializer_list<TextArg> args = {});
