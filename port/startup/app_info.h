#pragma once
// The application information file "kotappinfo": its first line is skipped, the rest with
// every line-end character removed is the window title (at most 127 characters).
#include <cstddef>
#include <cstdint>

constexpr size_t kAppTitleSize = 128;

// Builds the title from the file's bytes, fed one at a time.
class AppInfoTitleReader {
public:
    void feed(uint8_t byte);
    const char* title() const { return title_; }

private:
    bool inTitle_ = false;
    size_t length_ = 0;
    char title_[kAppTitleSize] = {};
};

// The title read by start-up (empty before, or when the file is missing).
const char* appTitle();
void setAppTitle(const char* title);
