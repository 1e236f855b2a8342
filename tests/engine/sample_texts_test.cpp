/*
 * Writes the sample text lumps into the test install, then for each sample language loads both
 * lumps through the lump manager, checks every key's text against the builder's UTF-8 sample
 * converted to UTF-16, and frees them again. No read errors may be counted across all the
 * languages.
 */
#include "tests/engine/lump_fixture.h"

#include "tests/support/sample_texts.h"
#include "tests/support/uni_builder.h"

namespace {

class SampleTextsTest : public lumptest::LumpTest {};

TEST_F(SampleTextsTest, EveryLanguageLoadsThroughTheLumpManager) {
    testsupport::writeSampleTexts(install->install());
    for (const auto& language : testsupport::sampleLanguages()) {
        currentLanguage = language.language;
        ASSERT_NE(requireLump("gtext.lmp"), nullptr) << language.suffix;
        ASSERT_NE(requireLump("add_text.lmp"), nullptr) << language.suffix;
        // The frees below depend on this level: freeing down to 99 keeps both lumps, down to 100
        // drops them.
        raiseLumpLevels(100);
        for (const char* base : {"gtext", "add_text"}) {
            uint8_t* lump = findLoadedLump((std::string(base) + ".lmp").c_str());
            EXPECT_EQ(lumpEntryCount(lump), 1) << base << language.suffix;
            for (const std::string& key : testsupport::sampleTextKeys(base))
                EXPECT_EQ(std::u16string(lookupText(key.c_str())),
                          testsupport::utf8ToUtf16(testsupport::sampleText(key, language.suffix)))
                    << key << language.suffix;
        }
        // Permanent lumps leave only when everything goes.
        freeLumpsDownTo(99);
        EXPECT_EQ(loadedLumps.count, 2);
        freeLumpsDownTo(100);
        EXPECT_EQ(loadedLumps.count, 0);
        // Once the lumps are gone, their texts must be gone from the text table too.
        EXPECT_EQ(findText("diskErrorMessage"), nullptr);
    }
    EXPECT_EQ(readErrors(), 0);
}

} // namespace
