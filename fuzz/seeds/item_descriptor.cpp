/*
 * Seeds for the item_descriptor target: plus-joined descriptor texts, among them an empty part
 * ("++"), a -1 bonus, a capitalised name, numbers too large for 32 bits and a name followed by 300
 * plus signs, each added as its bytes without a NUL and named d0 to d11.
 */
#include "tests/support/registry.h"

#include <string>

KRUX_FUZZ_SEEDS(item_descriptor) {
    const char* texts[] = {"arrows", "longsword+masterwork+1+fireburst", "ring+protection+1",
                           "warhammer+masterwork+ice+2", "icing+2", "shortbow+rusty",
                           "dagger+-1", "++", "halberd+adamantine+speed+3", "Longsword",
                           "scalemail+elven+2", "99999999999999999999+4294967296"};
    int n = 0;
    for (const char* t : texts) {
        std::string s(t);
        std::string name = "d";
        name += std::to_string(n++);
        sink.add(name, std::vector<uint8_t>(s.begin(), s.end()));
    }
    std::string longText = "longsword" + std::string(300, '+') ;
    sink.add("long", std::vector<uint8_t>(longText.begin(), longText.end()));
}
