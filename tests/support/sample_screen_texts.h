#pragma once
// The sample's texts of the hero screens and the hero changer (English; the other languages
// copy them as sample_texts.h does): class names, feats, abilities, the character sheet's
// lines, spell names and damage lines, the party changer, the export's messages and the
// place names of the save browser.
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

const std::vector<std::pair<std::string, std::string>>& sampleScreenTexts();

} // namespace testsupport
