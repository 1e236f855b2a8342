#pragma once
// A temporary installation folder (the working directory) and per-user folder for one test.
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class TempInstall {
public:
    TempInstall();
    ~TempInstall();
    TempInstall(const TempInstall&) = delete;
    TempInstall& operator=(const TempInstall&) = delete;

    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& install() const { return install_; } // working directory
    const std::filesystem::path& user() const { return user_; }       // per-user folder

    // Relative path under the installation or the per-user folder.
    void writeInstall(const std::string& rel, const std::vector<unsigned char>& bytes) const;
    void writeInstallText(const std::string& rel, const std::string& text) const;
    void writeUser(const std::string& rel, const std::vector<unsigned char>& bytes) const;
    void writeUserText(const std::string& rel, const std::string& text) const;

private:
    std::filesystem::path root_, install_, user_, oldCwd_;
    std::string oldLocalAppData_, oldTz_;
    bool hadLocalAppData_ = false, hadTz_ = false;
};

} // namespace testsupport
