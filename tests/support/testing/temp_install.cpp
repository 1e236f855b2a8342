/*
 * Gives each test a fresh temporary root holding an installation folder and a per-user folder. The
 * constructor makes the installation folder the working directory, points LOCALAPPDATA and the
 * game's user folder into the root and forces TZ to UTC. The destructor restores each of these,
 * then deletes the whole tree.
 */
#include "tests/support/testing/temp_install.h"

#include "port/userfolder.h"
#include "tests/support/files.h"

#include <cstdlib>
#include <stdexcept>
#include <time.h>

namespace fs = std::filesystem;

namespace testsupport {

TempInstall::TempInstall() {
    std::string tmpl = (fs::temp_directory_path() / "krux-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, which is why the string's own buffer is passed; on
    // failure it throws before anything else changes.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    install_ = root_ / "install";
    user_ = root_ / "local" / "krux";
    fs::create_directories(install_);
    fs::create_directories(user_);
    oldCwd_ = fs::current_path();
    fs::current_path(install_);
    // Earlier values are kept so that the destructor can restore them, or unset variables that
    // were absent.
    if (const char* v = std::getenv("LOCALAPPDATA")) { hadLocalAppData_ = true; oldLocalAppData_ = v; }
    if (const char* v = std::getenv("TZ")) { hadTz_ = true; oldTz_ = v; }
    setenv("LOCALAPPDATA", (root_ / "local").c_str(), 1);
    setenv("TZ", "UTC", 1);
    // tzset makes the C library reread TZ, so local time functions report UTC.
    tzset();
    setUserFolder(user_.c_str());
}

// The error_code overloads keep the destructor from throwing when the old directory or the tree is
// already gone.
TempInstall::~TempInstall() {
    setUserFolder("");
    std::error_code ec;
    fs::current_path(oldCwd_, ec);
    if (hadLocalAppData_) setenv("LOCALAPPDATA", oldLocalAppData_.c_str(), 1);
    else unsetenv("LOCALAPPDATA");
    if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    fs::remove_all(root_, ec);
}

void TempInstall::writeInstall(const std::string& rel, const std::vector<unsigned char>& b) const {
    writeFile(install_ / rel, b);
}
void TempInstall::writeInstallText(const std::string& rel, const std::string& t) const {
    writeText(install_ / rel, t);
}
void TempInstall::writeUser(const std::string& rel, const std::vector<unsigned char>& b) const {
    writeFile(user_ / rel, b);
}
void TempInstall::writeUserText(const std::string& rel, const std::string& t) const {
    writeText(user_ / rel, t);
}

} // namespace testsupport
