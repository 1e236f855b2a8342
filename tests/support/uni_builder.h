#pragma once
// ".uni" text entries: records {ASCII key, 0, padding to even, UTF-16 text, 0 unit}, ended
// by an empty key. The entry is assumed to start at an even offset of its lump.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

// UTF-8 to UTF-16 (invalid bytes become U+FFFD).
std::u16string utf8ToUtf16(std::string_view utf8);

class UniBuilder {
public:
    enum class Damage {
        None,
        UnterminatedText, // the last text runs to the entry's end without its 0 unit
        UnterminatedKey,  // the entry ends inside a key
        NoEndKey,         // the records stop without the empty key
    };

    UniBuilder& add(std::string key, std::string_view utf8Text);
    UniBuilder& damage(Damage d) {
        damage_ = d;
        return *this;
    }
    std::vector<uint8_t> build() const;

private:
    std::vector<std::pair<std::string, std::u16string>> records_;
    Damage damage_ = Damage::None;
};

} // namespace testsupport
