// Fixed-function shader cache files: validation of every kind, names, and the writers.
#include "gfx/fixed/shader_cache_files.h"
#include "port/mem/heap.h"
#include "tests/support/files.h"
#include "tests/support/shader_cache_builder.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Each helper runs one reader over a whole buffer and returns only whether it accepted it,
// throwing away the parsed result.
bool acceptsVertex(const std::vector<uint8_t>& b) {
    FixedShaderFile t;
    return readVertexShaderFile(b.data(), b.size(), &t);
}
bool acceptsPixel(const std::vector<uint8_t>& b) {
    FixedShaderFile t;
    return readPixelShaderFile(b.data(), b.size(), &t);
}
bool acceptsLink(const std::vector<uint8_t>& b) {
    uint32_t v, p;
    return readLinkFile(b.data(), b.size(), &v, &p);
}

// Each builder makes a well-formed file, and the reader must return what went in. The vertex text
// comes back with its length (13 for "void main(){}") and its output mask, and the link file
// returns both keys. An ops file carries a four-byte count, and 0xFFFFFFFF comes back whole.
TEST(ShaderCacheFiles, WholeFilesAreRead) {
    const std::vector<uint8_t> vertex = vertexShaderFile("void main(){}", 0x1234540);
    FixedShaderFile text;
    ASSERT_TRUE(readVertexShaderFile(vertex.data(), vertex.size(), &text));
    EXPECT_STREQ(text.text, "void main(){}");
    EXPECT_EQ(text.length, 13u);
    EXPECT_EQ(text.outputMask, 0x1234540u);

    const std::vector<uint8_t> pixel = pixelShaderFile("p");
    ASSERT_TRUE(readPixelShaderFile(pixel.data(), pixel.size(), &text));
    EXPECT_STREQ(text.text, "p");

    const std::vector<uint8_t> link = shaderLinkFile(0x01020304, 0xA0B0C0D0);
    uint32_t v = 0, p = 0;
    ASSERT_TRUE(readLinkFile(link.data(), link.size(), &v, &p));
    EXPECT_EQ(v, 0x01020304u);
    EXPECT_EQ(p, 0xA0B0C0D0u);

    uint32_t count = 0;
    const std::vector<uint8_t> ops = opsFile(0xFFFFFFFF);
    EXPECT_TRUE(parseOpsFile(ops.data(), ops.size(), &count));
    EXPECT_EQ(count, 0xFFFFFFFFu);
    EXPECT_FALSE(parseOpsFile(ops.data(), 3, &count)); // under four bytes: missing
}

// Every kind of damage must make the vertex reader refuse the file. The link and pixel readers are
// checked against every kind except the one the comment below excludes.
TEST(ShaderCacheFiles, DamagedFilesAreRefused) {
    const CacheDamage damages[] = {CacheDamage::CutShort, CacheDamage::NoZeroByte, CacheDamage::Tiny,
                                   CacheDamage::Oversize};
    for (CacheDamage d : damages) {
        // SCOPED_TRACE adds the damage value to any failure in this iteration.
        SCOPED_TRACE(int(d));
        EXPECT_FALSE(acceptsVertex(damagedCacheFile("xvu", d)));
        // A link has no text to lose its zero byte; a four-byte text is a valid pixel file.
        if (d != CacheDamage::NoZeroByte) {
            EXPECT_FALSE(acceptsLink(damagedCacheFile("lnk", d)));
        }
        if (d != CacheDamage::Tiny) {
            EXPECT_FALSE(acceptsPixel(damagedCacheFile("xpu", d)));
        }
    }
    // A text with a zero byte inside, and empty texts.
    std::vector<uint8_t> inner = pixelShaderFile("ab");
    // A zero at index 1 ends the text inside the file, and the reader must refuse that too.
    inner[1] = 0;
    EXPECT_FALSE(acceptsPixel(inner));
    // A lone zero byte and an empty buffer both mean an empty text, as does a vertex file built
    // from "".
    EXPECT_FALSE(acceptsPixel({0}));
    EXPECT_FALSE(acceptsVertex(vertexShaderFile("", 0x40)));
    EXPECT_FALSE(acceptsPixel({}));
    // Texts up to the bound are fine; one more is refused.
    EXPECT_TRUE(acceptsPixel(pixelShaderFile(std::string(kMaxCachedTextBytes, 'a'))));
    EXPECT_FALSE(acceptsPixel(pixelShaderFile(std::string(kMaxCachedTextBytes + 1, 'a'))));
    EXPECT_TRUE(acceptsVertex(vertexShaderFile(std::string(kMaxCachedTextBytes, 'a'), 0)));
}

// A valid name is eight hex digits, a dot and the extension of the requested kind. Case does not
// matter in either part, so DEADBEEF.XPU parses. A wrong extension, seven or nine digits, a
// non-hex digit, a sign, a trailing suffix or an empty name is refused.
TEST(ShaderCacheFiles, NamesAreHexKeys) {
    struct Row {
        const char* name;
        int kind;
        bool ok;
        uint32_t key;
    };
    const Row rows[] = {
        {"0123abcd.xvu", kCacheVertex, true, 0x0123abcd}, {"DEADBEEF.XPU", kCachePixel, true, 0xdeadbeef},
        {"00000000.lnk", kCacheLink, true, 0},            {"0123abcd.xpu", kCacheVertex, false, 0},
        {"0123abc.xvu", kCacheVertex, false, 0},          {"0123abcde.xvu", kCacheVertex, false, 0},
        {"0123abcg.xvu", kCacheVertex, false, 0},         {"shader-1.xvu", kCacheVertex, false, 0},
        {"0123abcd.xvu.tmp", kCacheVertex, false, 0},     {"+123abcd.xvu", kCacheVertex, false, 0},
        {"", kCacheLink, false, 0},
    };
    for (const Row& row : rows) {
        uint32_t key = 0;
        EXPECT_EQ(parseCacheFileName(row.name, row.kind, &key), row.ok) << row.name;
        if (row.ok) {
            EXPECT_EQ(key, row.key) << row.name;
        }
    }
    // The key is written as eight lower-case digits under the given folder, so 0xab becomes
    // 000000ab.
    EXPECT_EQ(cacheFilePath(kUserCacheFolder, kCacheVertex, 0xab), "xdk_fixedfunc_gen_1/000000ab.xvu");
    EXPECT_EQ(cacheFilePath("f", kCacheLink, 0xFFFFFFFF), "f/ffffffff.lnk");
}

// Writers name each file by its key in lower-case hex: 42 becomes 0000002a.xvu, 0xFEDCBA98 becomes
// fedcba98.xpu and 7 becomes 00000007.lnk. The damaged file planted under key 42 must end up
// replaced, and the folder then holds exactly these three files.
TEST(ShaderCacheFiles, WritersReplaceWholeFilesUnderTheKey) {
    TempInstall install;
    const auto folder = install.user() / kUserCacheFolder;
    // A file cut short by a crash is replaced, not kept.
    writeCacheFile(folder, "0000002a.xvu", damagedCacheFile("xvu", CacheDamage::CutShort));
    const uint32_t mask = 0x340;
    // The vertex writer receives the mask through a pointer, and the stored file must match the
    // builder's output with mask 0x340. The pixel writer passes no mask.
    ASSERT_TRUE(writeShaderCacheFile('v', 42, "vertex text", &mask, 4));
    ASSERT_TRUE(writeShaderCacheFile('p', 0xFEDCBA98, "pixel text", nullptr, 0));
    ASSERT_TRUE(writeShaderLinkFile(7, 42, 0xFEDCBA98));
    EXPECT_EQ(listCacheFolder(folder),
              (std::vector<std::string>{"00000007.lnk", "0000002a.xvu", "fedcba98.xpu"}));
    EXPECT_EQ(readFileBytes(folder / "0000002a.xvu"), vertexShaderFile("vertex text", 0x340));
    EXPECT_EQ(readFileBytes(folder / "fedcba98.xpu"), pixelShaderFile("pixel text"));
    EXPECT_EQ(readFileBytes(folder / "00000007.lnk"), shaderLinkFile(42, 0xFEDCBA98));

    // readCacheFile takes a path under the per-user folder and a size bound, and returns heap
    // bytes that the caller frees with memFree. "pixel text" plus its zero byte is 11 bytes, so a
    // bound of 10 refuses it. A key with no file also returns null.
    size_t size = 0;
    uint8_t* bytes = readCacheFile("xdk_fixedfunc_gen_1/fedcba98.xpu", kMaxCachedTextBytes + 1, &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 11u);
    memFree(bytes);
    EXPECT_EQ(readCacheFile("xdk_fixedfunc_gen_1/fedcba98.xpu", 10, &size), nullptr); // over the bound
    EXPECT_EQ(readCacheFile("xdk_fixedfunc_gen_1/00000000.xpu", 100, &size), nullptr);
}

// The per-user folder is removed and a plain file is written at its path. ensureUserCacheFolder
// must then fail, and the link writer must fail as well.
TEST(ShaderCacheFiles, NothingIsWrittenWithoutAPerUserFolder) {
    TempInstall install;
    std::filesystem::remove_all(install.user());
    std::filesystem::create_directories(install.user().parent_path());
    // A plain file where the per-user folder should be: the cache folder cannot be made.
    writeText(install.user(), "not a folder");
    EXPECT_FALSE(ensureUserCacheFolder());
    EXPECT_FALSE(writeShaderLinkFile(1, 2, 3));
}

} // namespace
