#pragma once
// The movie player and the movie loop on the started renderer (real device, render thread,
// shader texts) in an 854 x 480 window (or one of the size a test sets before SetUp), with
// movies written into the installation's "res" folder or into its "mainmenu.lmp".
#include "tests/render/started_renderer.h"
#include "tests/support/xmv_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace movietest {

class MovieTest : public rendertest::StartedRenderer {
public:
    // A 64 x 48 movie of `frames` pattern pictures, 4 frames a packet.
    static std::vector<uint8_t> movie(int frames);

protected:
    void SetUp() override;
    void TearDown() override;

    void writeMovie(const std::string& name, const std::vector<uint8_t>& bytes);
    // "mainmenu.lmp" holding these entries.
    void writeMenuLump(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries);
    // Hands frames over until the render thread has run every command written so far.
    void finish();
    // Free entries of the device's handle table (textures come back to it).
    int32_t freeHandles() const;
};

} // namespace movietest
