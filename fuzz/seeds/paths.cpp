// Seeds for fuzz/paths.cpp: console paths of the game, search patterns and container names.
#include "tests/support/byte_writer.h"
#include "tests/support/registry.h"

#include <string>

namespace {

// Copies the characters as bytes with no terminating zero, so "x\n***" becomes five bytes.
std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// Writes each char16_t through ByteWriter::u16 and then one zero unit. So u"Slot1" becomes six
// units: five letters and the terminator.
std::vector<uint8_t> wideName(const std::u16string& s) {
    testsupport::ByteWriter w;
    for (char16_t c : s)
        w.u16(uint16_t(c));
    w.u16(0);
    return w.data();
}

} // namespace

KRUX_FUZZ_SEEDS(paths) {
    // The pattern entries hold a name, a newline and then a search pattern, as in "abc\nb*".
    const std::pair<const char*, const char*> paths[] = {
        {"data_drive", "d:\\data\\x.gob"},
        {"leading_backslash", "\\data/x.gob"},
        {"relative", "data\\x.gob"},
        {"doubled_backslash", "d:\\data\\\\x.gob"},
        {"slashes_kept", "x:/a//b"},
        {"user_config", "U:\\krux.cfg"},
        {"res_lump", "d:\\res\\fx.lmp"},
        {"host_path", "d:\\./tweekvalues.h"},
        {"save_path", "U:\\savedata\\Slot1\\krux.sav"},
        {"parent", "d:\\res\\..\\..\\etc\\passwd"},
        {"pattern_sav", "a.sav.sav\n*.sav"},
        {"pattern_b", "abc\nb*"},
        {"pattern_stars", "x\n***"},
    };
    for (const auto& [name, text] : paths)
        sink.add(name, bytesOf(text));
    // "d:\\" followed by 300 'a' characters gives 303 bytes.
    sink.add("overlong", bytesOf("d:\\" + std::string(300, 'a')));
    sink.add("container_slot1", wideName(u"Slot1"));
    // U+012F is one code unit above 0xFF whose low byte 0x2F is the ASCII slash.
    sink.add("container_narrowed_slash", wideName(u"a\u012Fb"));
    sink.add("container_dotdot", wideName(u".."));
    // 200 units plus the zero terminator, 201 units in all.
    sink.add("container_long", wideName(std::u16string(200, u'n')));
}
