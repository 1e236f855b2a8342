#include "port/startup/app_info.h"

#include <cstring>

namespace {
char g_title[kAppTitleSize];
}

void AppInfoTitleReader::feed(uint8_t byte) {
    bool lineEnd = byte == '\r' || byte == '\n';
    if (!inTitle_) {
        inTitle_ = lineEnd; // the first line runs up to its first line-end character
        return;
    }
    if (lineEnd || length_ + 1 >= kAppTitleSize) return;
    title_[length_++] = char(byte);
    title_[length_] = '\0';
}

const char* appTitle() { return g_title; }

void setAppTitle(const char* title) {
    size_t n = title ? strnlen(title, kAppTitleSize - 1) : 0;
    std::memcpy(g_title, title ? title : "", n);
    g_title[n] = '\0';
}
