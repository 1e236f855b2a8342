/*
 * Builds ".uni" entries. add converts each text to UTF-16 as it is added and keeps the records in
 * order. build writes them through ByteWriter and, depending on the chosen Damage, stops inside
 * the last record or leaves off the closing empty key.
 */
#include "tests/support/uni_builder.h"

#include "tests/support/byte_writer.h"

namespace testsupport {

// Lead bytes choose 1- to 4-byte sequences. Code points above U+FFFF become surrogate pairs:
// U+1F600 becomes 0xF600 after subtracting 0x10000, which gives D83D and DE00.
std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        size_t n;
        if (b < 0x80) cp = b, n = 1;
        else if ((b >> 5) == 6) cp = b & 0x1F, n = 2;
        else if ((b >> 4) == 14) cp = b & 0x0F, n = 3;
        else if ((b >> 3) == 30) cp = b & 0x07, n = 4;
        else cp = 0xFFFD, n = 1;
        if (i + n > s.size()) {
            cp = 0xFFFD;
            // A sequence cut off by the end of the input consumes the rest as one U+FFFD.
            n = s.size() - i;
        } else {
            for (size_t k = 1; k < n; ++k) {
                auto c = static_cast<unsigned char>(s[i + k]);
                if ((c >> 6) != 2) {
                    cp = 0xFFFD;
                    // Setting n = k lets the byte that broke the sequence start the next one.
                    n = k;
                    break;
                }
                cp = (cp << 6) | (c & 0x3F);
            }
        }
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

UniBuilder& UniBuilder::add(std::string key, std::string_view utf8Text) {
    records_.emplace_back(std::move(key), utf8ToUtf16(utf8Text));
    return *this;
}

std::vector<uint8_t> UniBuilder::build() const {
    ByteWriter w;
    for (size_t r = 0; r < records_.size(); ++r) {
        const auto& [key, text] = records_[r];
        bool last = r + 1 == records_.size();
        w.text(key);
        if (last && damage_ == Damage::UnterminatedKey) return w.take();
        // The key's 0 byte, then padding to an even offset so that the 16-bit text units line up,
        // given that the entry starts at an even offset.
        w.u8(0).alignTo(2);
        for (char16_t unit : text) w.u16(unit);
        if (last && damage_ == Damage::UnterminatedText) return w.take();
        w.u16(0);
    }
    // This single 0 byte is the empty key that ends the records.
    if (damage_ != Damage::NoEndKey) w.u8(0);
    return w.take();
}

} // namespace testsupport
