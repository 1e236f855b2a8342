// Item names: the word orders of the six languages over the text table.
#include "player/item_names.h"

#include "engine/engine_state.h"
#include "engine/text_table.h"

#include <cstdio>

char16_t itemNameBuffer[kItemNameUnits];
int32_t germanJoinState = 0;

namespace {

// joinGermanPhrase returns this buffer, so each joined phrase overwrites the previous one; callers
// append it at once.
char16_t germanJoinBuffer[kGermanJoinUnits];

// Bounded appends into a caller's buffer.
struct NameText {
    char16_t* out;
    // Capacity in units including the terminator; append stops at size - 1, so the text is always
    // terminated.
    int32_t size;
    int32_t length = 0;

    void clear() {
        // Writes out[0], so size must be at least 1.
        length = 0;
        out[0] = 0;
    }
    void append(const char16_t* text) {
        // A null text appends nothing; a long text is cut silently at the capacity.
        for (int i = 0; text && text[i] && length < size - 1; ++i) out[length++] = text[i];
        out[length] = 0;
    }
    // A "_x" ending comes off; its letter gives the gender.
    int32_t stripGender() {
        // Example: "Schwert_n" becomes "Schwert" and returns 0, "épée_f" returns -1, and a text
        // without "_x" is left as is.
        if (length < 2 || out[length - 2] != u'_') return 0;
        const char16_t g = out[length - 1];
        length -= 2;
        out[length] = 0;
        if (g == u'm' || g == u'M') return 1;
        if (g == u'f' || g == u'F') return -1;
        return 0;
    }
};

const char16_t* nounText(const ItemType& type) {
    char key[96];
    // Key is "<type name>_name", for example "longsword_name"; snprintf cuts names that do not fit
    // in 96 bytes.
    std::snprintf(key, sizeof key, "%s_name", type.name);
    return lookupText(key);
}

// The order matters: kMembers is indexed by these values, and formatItemName prints ranges of
// them. Keen..MithralDarkwood are the words that can go before the noun, and Speed..Mana follow
// it.
enum Member {
    Keen, Elven, Jeweled, Flaming, FlameBurst, Frost, FrostBurst, Shock, ShockBurst, Wounding,
    SerratedSpiked, Fine, RustyWorn, Masterwork, AdamantineOak, MithralDarkwood,
    Speed, Superhaste, Disruption, Defense, Protection, Dexterity, Constitution, Strength,
    Intellect, Health, Mana, MemberCount
};

struct MemberRow {
    uint64_t bit;
    const char* key;      // plain key, or the key with metal / without blunt
    const char* otherKey; // the key without metal / with blunt; null when none
};

// Rows must stay in Member order because memberKey indexes this table by the enum value.
constexpr MemberRow kMembers[MemberCount] = {
    {ItemMod::Keen, "it_keen", nullptr},
    {ItemMod::Elven, "it_elven", nullptr},
    {ItemMod::Jeweled, "it_jeweled", nullptr},
    {ItemMod::Flaming, "it_flaming", nullptr},
    {ItemMod::FlameBurst, "it_flameburst", nullptr},
    {ItemMod::Frost, "it_frost", nullptr},
    {ItemMod::FrostBurst, "it_frostburst", nullptr},
    {ItemMod::Shock, "it_shock", nullptr},
    {ItemMod::ShockBurst, "it_shockburst", nullptr},
    {ItemMod::Wounding, "it_wounding", nullptr},
    {ItemMod::MaximisedDamage, "it_serrated", "it_spiked"},
    {ItemMod::Fine, "it_fine", nullptr},
    {ItemMod::Rusty, "it_rusty", "it_worn"},
    {ItemMod::Masterwork, "it_masterwork", nullptr},
    {ItemMod::Adamantine, "it_adamantine", "it_oak"},
    {ItemMod::Mithril, "it_mithral", "it_darkwood"},
    {ItemMod::Speed, "it_speed", nullptr},
    {ItemMod::Superhaste, "it_superhaste", nullptr},
    {ItemMod::Disruption, "it_disruption", nullptr},
    {ItemMod::Defense, "it_defense", nullptr},
    {ItemMod::Protection, "it_protection", nullptr},
    {ItemMod::Dexterity, "it_dexterity", nullptr},
    {ItemMod::Constitution, "it_constitution", nullptr},
    {ItemMod::Strength, "it_strength", nullptr},
    {ItemMod::Intelligence, "it_intellect", nullptr},
    {ItemMod::HealthRegeneration, "it_health", nullptr},
    {ItemMod::MagicRegeneration, "it_mana", nullptr},
};

// The key a member shows for this item, or null when it is absent.
const char* memberKey(int m, const ItemInstance& item, const ItemType& type) {
    const MemberRow& row = kMembers[m];
    if (!(item.modifiers & row.bit)) return nullptr;
    if (!row.otherKey) return row.key;
    // Example: a rusty item with the Metal bit shows "it_rusty" and one without shows "it_worn".
    // Adamantine shows "it_oak" without Metal, while serrated shows "it_spiked" for blunt damage
    // kinds.
    if (m == SerratedSpiked) return (type.damageKind & DamageBlunt) ? row.otherKey : row.key;
    return (item.modifiers & ItemMod::Metal) ? row.key : row.otherKey;
}

struct Builder {
    NameText& text;
    const ItemInstance& item;
    const ItemType& type;
    int32_t gender;

    // Appends the member when present, with the blanks asked for; true when appended.
    bool member(int m, const char16_t* before = nullptr, const char16_t* after = nullptr) {
        // The blanks are added only when the member is present, so absent modifiers leave no
        // doubled spaces.
        const char* key = memberKey(m, item, type);
        if (!key) return false;
        text.append(before);
        // Looks the member up in the noun's gender so that adjectives agree with the noun.
        text.append(lookupGenderedText(gender, key));
        text.append(after);
        return true;
    }
    void members(int first, int last, const char16_t* before, const char16_t* after,
                 int skip = -1) {
        for (int m = first; m <= last; ++m)
            if (m != skip) member(m, before, after);
    }
    void noun() {
        text.append(nounText(type));
        // Removes the noun's "_x" gender ending from the output. The gender was already read from
        // the probe.
        text.stripGender();
    }
};

} // namespace

const char16_t* joinGermanPhrase(const char16_t* text) {
    // Only texts whose first two units are 'd','e' and whose fourth is a space are joined; the
    // text[2] test stops the read at short texts. Everything passes unchanged while joining is
    // off.
    if (germanJoinState == 0 || !text || text[0] != u'd' || text[1] != u'e' || text[2] == 0 ||
        text[3] != u' ')
        return text;
    // The first matching phrase after arming stands alone and moves to state 2; every later one is
    // returned as "und " plus the text in the shared buffer.
    if (germanJoinState == 1) {
        germanJoinState = 2;
        return text;
    }
    NameText joined{germanJoinBuffer, kGermanJoinUnits};
    joined.clear();
    joined.append(u"und ");
    joined.append(text);
    return germanJoinBuffer;
}

const char16_t* lookupGenderedText(int32_t gender, const char* key) {
    static const char* const lower[3] = {"%s_f", "%s_n", "%s_m"};
    static const char* const upper[3] = {"%s_F", "%s_N", "%s_M"};
    // Maps masculine to the "_m" index 2, feminine to "_f" index 0, and anything else to neuter.
    const int g = gender == 1 ? 2 : gender == -1 ? 0 : 1;
    char formatted[96];
    std::snprintf(formatted, sizeof formatted, lower[g], key);
    const char16_t* text = findText(formatted);
    if (!text) {
        std::snprintf(formatted, sizeof formatted, upper[g], key);
        text = findText(formatted);
    }
    // With no gendered form in either case, the plain key's text is used.
    if (!text) text = lookupText(key);
    return joinGermanPhrase(text);
}

int32_t stripNameGender() {
    int32_t length = 0;
    while (length < kItemNameUnits - 1 && itemNameBuffer[length]) ++length;
    NameText text{itemNameBuffer, kItemNameUnits, length};
    return text.stripGender();
}

// Returns 0 with an empty out for an unknown type. Unique items show their noun alone, without
// modifiers or level.
int32_t formatItemName(const ItemInstance& item, char16_t* out, int32_t size) {
    if (!out || size <= 0) return 0;
    NameText text{out, size};
    text.clear();
    const ItemType* type = itemTypeOf(&item);
    if (!type) return 0;
    if (item.modifiers & ItemMod::Unique) {
        text.append(nounText(*type));
        text.stripGender();
        return text.length;
    }
    // The gender is read from the noun's whole text, so a name cut short keeps it.
    char16_t probe[kItemNameUnits];
    // A separate full-size buffer is used so the gender is read even when out is too small to hold
    // the noun's ending.
    NameText noun{probe, kItemNameUnits};
    noun.append(nounText(*type));
    Builder b{text, item, *type, noun.stripGender()};

    switch (currentLanguage) {
    case kLanguageFrench:
        // French puts Fine before the noun and all other members after it, so Fine is skipped in
        // the range.
        b.member(Fine, nullptr, u" ");
        b.noun();
        b.members(Keen, MithralDarkwood, u" ", nullptr, Fine);
        b.members(Speed, Mana, u" ", nullptr);
        break;
    case kLanguageSpanish:
    case kLanguageItalian:
        b.noun();
        b.members(Keen, Mana, u" ", nullptr);
        break;
    case kLanguageGerman: {
        for (int m : {SerratedSpiked, Fine, RustyWorn, Keen, Elven, Jeweled}) b.member(m, nullptr, u" ");
        // Both material members are tried; putting the call before || keeps a found adamantine
        // word from short-circuiting the mithral call.
        bool material = b.member(AdamantineOak);
        material = b.member(MithralDarkwood) || material;
        const int32_t nounAt = text.length;
        b.noun();
        // After a material word the noun's first letter is lowered, but only for A..Z; other
        // letters are left as they are.
        if (material && text.length > nounAt && out[nounAt] >= u'A' && out[nounAt] <= u'Z')
            out[nounAt] = char16_t(out[nounAt] - u'A' + u'a');
        // Arms joining only for the phrases after the noun, and is reset before Masterwork and
        // before any later call in other languages.
        germanJoinState = 1;
        b.members(Flaming, Wounding, u" ", nullptr);
        b.members(Speed, Mana, u" ", nullptr);
        germanJoinState = 0;
        b.member(Masterwork, u" ");
        break;
    }
    case kLanguageJapanese:
        // Japanese joins every member and then the noun with no blanks at all.
        b.members(Keen, Mana, nullptr, nullptr);
        b.noun();
        break;
    default:
        // Each word before the noun is followed by a blank, and each word after it is preceded by
        // one.
        b.members(Keen, MithralDarkwood, nullptr, u" ");
        b.noun();
        b.members(Speed, Mana, u" ", nullptr);
        break;
    }
    // Level 0 adds nothing; level 3 appends " +3", widened unit by unit from ASCII.
    if (const int level = itemLevel(item)) {
        char plus[16];
        std::snprintf(plus, sizeof plus, " +%d", level);
        char16_t wide[16];
        int i = 0;
        for (; plus[i]; ++i) wide[i] = char16_t(plus[i]);
        wide[i] = 0;
        text.append(wide);
    }
    return text.length;
}

const char16_t* formatItemName(const ItemInstance& item) {
    // Every call overwrites the shared buffer, so a caller must copy the name before the next
    // call.
    formatItemName(item, itemNameBuffer, kItemNameUnits);
    return itemNameBuffer;
}
