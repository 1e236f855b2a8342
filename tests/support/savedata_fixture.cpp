/*
 * Builds save folders under the user folder's savedata for save-list tests. Each save writes
 * krux.sav from the save file builder into a named folder, then may stamp the folder's times with
 * utimensat. Times are set after every write into the folder, because creating a file there
 * updates the folder's modification time.
 */
#include "tests/support/savedata_fixture.h"

#include "tests/support/files.h"
#include "tests/support/save_file_builder.h"

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>

namespace testsupport {

namespace fs = std::filesystem;

SavedataFolder::SavedataFolder(fs::path userFolder) : root_(std::move(userFolder) / "savedata") {
    fs::create_directories(root_);
}

// Sets access and modification to the same whole second; AT_SYMLINK_NOFOLLOW changes a link's own
// times rather than its target's, and any failure throws.
void SavedataFolder::setTimes(const fs::path& path, int64_t seconds) {
    const timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot set the times of " + path.string());
}

fs::path SavedataFolder::save(const std::string& name, const std::vector<uint8_t>& file,
                              int64_t time) {
    const fs::path dir = root_ / name;
    writeFile(dir / "krux.sav", file);
    // A time of 0 leaves the times that the write gave.
    if (time) setTimes(dir, time);
    return dir;
}

fs::path SavedataFolder::validSave(const std::string& name, int64_t time, const std::string& level,
                                   int32_t playSeconds) {
    SaveFileImage image = sampleSaveImage(level, 1);
    image.playSeconds = playSeconds;
    return save(name, buildSaveFile(image), time);
}

void SavedataFolder::numberedSaves(int first, int last, int64_t time) {
    // The file is built once and written to every folder; with first 1 and time T, save0001 gets T
    // and save0002 gets T + 1.
    const std::vector<uint8_t> file = buildSaveFile(sampleSaveImage("town", 1));
    for (int n = first; n <= last; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "save%04d", n);
        save(name, file, time + (n - first));
    }
}

fs::path SavedataFolder::linkedFolder(const std::string& name, const fs::path& target) {
    const fs::path link = root_ / name;
    fs::create_directory_symlink(target, link);
    return link;
}

fs::path SavedataFolder::folderWithSubfolder(const std::string& name, int64_t time) {
    // Written without a time, since writing the inner file would move the folder's time anyway.
    const fs::path dir = validSave(name, 0);
    writeFile(dir / "inner" / "note.txt", {'x'});
    if (time) setTimes(dir, time);
    return dir;
}

} // namespace testsupport
