/*
 * Loads the sample texts of one language into the game's text table and records every key the game
 * looks up that they lack. The constructor empties the table, builds one blob per base with
 * UniBuilder, inserts both, then installs the missing-key hook; the destructor removes the hook
 * before emptying the table.
 */
#include "tests/support/testing/sample_text_table.h"

#include "engine/text_table.h"
#include "tests/support/sample_texts.h"
#include "tests/support/uni_builder.h"

namespace testsupport {

namespace {

// File-scope so that noteMissing, a plain function used as the hook, can reach it.
std::set<std::string> missingKeys;

void noteMissing(const char* key) { missingKeys.insert(key); }

} // namespace

SampleTextTable::SampleTextTable(const char* languageSuffix) {
    clearTextTable();
    for (const char* base : {"gtext", "add_text"}) {
        UniBuilder uni;
        for (const std::string& key : sampleTextKeys(base)) uni.add(key, sampleText(key, languageSuffix));
        entries_.push_back(uni.build());
    }
    for (std::vector<uint8_t>& entry : entries_) insertTexts(entry.data(), int32_t(entry.size()));
    // Cleared here so that keys noted by an earlier instance do not show up in this one.
    missingKeys.clear();
    missingTextHook = noteMissing;
}

SampleTextTable::~SampleTextTable() {
    missingTextHook = nullptr;
    missingKeys.clear();
    clearTextTable();
}

const std::set<std::string>& SampleTextTable::missing() const { return missingKeys; }

void SampleTextTable::clearMissing() { missingKeys.clear(); }

std::string keyLines(const std::set<std::string>& keys) {
    std::string lines;
    for (const std::string& key : keys) lines += "  \"" + key + "\"\n";
    return lines;
}

} // namespace testsupport
