#pragma once
// The sample installation's text lumps: res/gtext.lmp and res/add_text.lmp, each with one
// ".uni" entry per language (our own short texts).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct SampleLanguage {
    const char* suffix; // "" English, "_ge", "_fr", "_sp", "_it", "_ja"
    int8_t language;    // the game's language number
};
const std::vector<SampleLanguage>& sampleLanguages();

// The text of `key` in the language with that suffix, as the sample lumps hold it (UTF-8).
std::string sampleText(const std::string& key, const char* suffix);
// Keys of each lump.
const std::vector<std::string>& sampleTextKeys(const std::string& lumpBase);

// "gtext" or "add_text".
std::vector<uint8_t> sampleTextLump(const std::string& lumpBase);
void writeSampleTexts(const std::filesystem::path& installFolder);

} // namespace testsupport
