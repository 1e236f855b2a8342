#pragma once
// The sample installation's texts of one language in the game's text table, and every key the
// game looks up that they lack (through the text table's missing-key hook), for as long as the
// object lives. The table is emptied when it goes.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

class SampleTextTable {
public:
    explicit SampleTextTable(const char* languageSuffix = "");
    ~SampleTextTable();
    SampleTextTable(const SampleTextTable&) = delete;
    SampleTextTable& operator=(const SampleTextTable&) = delete;

    // Keys looked up since the start (or the last clear) that the sample lacks.
    const std::set<std::string>& missing() const;
    void clearMissing();

private:
    std::vector<std::vector<uint8_t>> entries_;
};

// The keys of a set, one a line, for a failure message.
std::string keyLines(const std::set<std::string>& keys);

} // namespace testsupport
