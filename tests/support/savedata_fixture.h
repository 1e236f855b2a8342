#pragma once
// Save folders under a per-user folder's "savedata", as the save list finds them: saves from
// the save file builder with set folder times, folders of every kind the list must survive
// (a symbolic link to a folder elsewhere, a folder holding a folder, names that cannot be
// save folders), and whole series of numbered saves.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class SavedataFolder {
  public:
    explicit SavedataFolder(std::filesystem::path userFolder);

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path folder(const std::string& name) const { return root_ / name; }

    // savedata/<name>/krux.sav holding the bytes; the folder's times set when given (seconds
    // since 1970, the same for access and modification).
    std::filesystem::path save(const std::string& name, const std::vector<uint8_t>& file,
                               int64_t time = 0);
    // A valid one-hero save of the level at that time.
    std::filesystem::path validSave(const std::string& name, int64_t time,
                                    const std::string& level = "town", int32_t playSeconds = 0);
    // saveNNNN for every number of the range (valid saves, times one second apart from `time`).
    void numberedSaves(int first, int last, int64_t time);
    // savedata/<name> as a symbolic link to `target` (a folder outside savedata).
    std::filesystem::path linkedFolder(const std::string& name,
                                       const std::filesystem::path& target);
    // A valid save whose folder also holds a folder with a file in it.
    std::filesystem::path folderWithSubfolder(const std::string& name, int64_t time);
    // Sets a folder's access and modification times (seconds since 1970).
    static void setTimes(const std::filesystem::path& path, int64_t seconds);

  private:
    std::filesystem::path root_;
};

} // namespace testsupport
