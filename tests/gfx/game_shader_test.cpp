// The game's shader texts (data/shaders/) on real OpenGL: every text compiles, every pair the
// renderer draws with links with empty logs, and a quad through normal.xvu lands where its
// matrix and the screen constant put it.
#include "gfx/render_states.h"
#include "gfx/state_cache.h"
#include "tests/gfx/shader_gl_fixture.h"

#include <cstring>
#include <map>
#include <string>

namespace {

std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(length > 0 ? length : 0), '\0');
    if (length > 0) {
        if (program) glGetProgramInfoLog(object, length, nullptr, log.data());
        else glGetShaderInfoLog(object, length, nullptr, log.data());
    }
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n' || log.back() == ' '))
        log.pop_back();
    return log;
}

GLint status(GLuint object, GLenum which, bool program) {
    GLint ok = GL_FALSE;
    if (program) glGetProgramiv(object, which, &ok);
    else glGetShaderiv(object, which, &ok);
    return ok;
}

class GameShaders : public ShaderGl {
protected:
    void SetUp() override {
        ShaderGl::SetUp();
        texts = testsupport::gameShaderFiles();
    }
    VertexStageShader* vs(const char* name) { return vertex(texts.at(name)); }
    PixelShaderRecord* ps(const char* name) { return pixel(texts.at(name)); }
    std::map<std::string, std::string> texts;
};

TEST_F(GameShaders, ThirteenTextsCompileAndTheirPairsLink) {
    ASSERT_EQ(texts.size(), 13u);
    const std::map<std::string, std::vector<const char*>> pairs = {
        {"skin.xvu", {"normal.xpu", "reflect.xpu", "notexture.xpu"}},
        {"halo.xvu", {"notexture.xpu", "normal.xpu"}},
        {"flat.xvu", {"normal.xpu", "notexture.xpu"}},
        {"world.xvu", {"world.xpu", "normal.xpu", "refworld.xpu"}},
        {"shadow.xvu", {"notexture.xpu", "point.xpu"}},
        {"normal.xvu", {"normal.xpu", "notexture.xpu"}},
        {"particle.xvu", {"point.xpu", "notexture.xpu"}},
    };
    for (const auto& [vertexName, pixelNames] : pairs) {
        VertexStageShader* v = vs(vertexName.c_str());
        ASSERT_NE(v->glName, 0u) << vertexName;
        EXPECT_EQ(status(v->glName, GL_COMPILE_STATUS, false), GL_TRUE)
            << vertexName << ": " << infoLog(v->glName, false);
        for (const char* pixelName : pixelNames) {
            SCOPED_TRACE(vertexName + " + " + pixelName);
            PixelShaderRecord* p = ps(pixelName);
            ASSERT_NE(p->mainStage, nullptr);
            EXPECT_EQ(status(p->mainStage->glName, GL_COMPILE_STATUS, false), GL_TRUE)
                << infoLog(p->mainStage->glName, false);
            ProgramEntry* entry = findOrLinkProgram(d(), v, p->mainStage);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(status(entry->glName, GL_LINK_STATUS, true), GL_TRUE);
            EXPECT_EQ(infoLog(entry->glName, true), "");
            // The alpha-testing variant exists and links too.
            ASSERT_NE(p->alphaVariant, nullptr);
            ProgramEntry* alpha = findOrLinkProgram(d(), v, p->alphaVariant);
            ASSERT_NE(alpha, nullptr);
            EXPECT_EQ(status(alpha->glName, GL_LINK_STATUS, true), GL_TRUE);
            EXPECT_EQ(infoLog(alpha->glName, true), "");
        }
    }
}

// A quad at depth 50 through a viewProjection-shaped matrix (x, y times 496, depth 4..3000
// to 0..1) and the screen constant of a 64 x 64 target covers the pixels its corners give.
TEST_F(GameShaders, NormalQuadLandsAtItsProjectedPixels) {
    VertexStageShader* v = vs("normal.xvu");
    PixelShaderRecord* p = ps("notexture.xpu");
    float constants[101][4] = {};
    constants[0][0] = 32;
    constants[0][1] = 32;
    constants[0][3] = 1;
    const float rows[4][4] = {{496, 0, 0, 0}, {0, 496, 0, 0}, {0, 0, 1.0013351f, 1}, {0, 0, -4.0053406f, 0}};
    std::memcpy(constants[97], rows, sizeof rows);
    setVertexShaderConstants(0, constants, 101);
    run();
    ProgramEntry* entry = findOrLinkProgram(d(), v, p->mainStage);
    ASSERT_NE(entry, nullptr);
    entry->upload(entry, p, v, p->mainStage);
    // x from -0.5 to 0.25 -> pixels 32 - 4.96 .. 32 + 2.48; y from 0.5 to 1 -> 36.96 .. 41.92.
    const float quad[] = {-0.5f, 0.5f, 50, 0.25f, 0.5f, 50, 0.25f, 1.0f, 50, -0.5f, 1.0f, 50};
    clearQuadTarget(d()->cache);
    const GLuint position = GLuint(attributeSlotOf("v0"));
    const GLuint colour = GLuint(attributeSlotOf("v2"));
    glEnableVertexAttribArray(position);
    glVertexAttribPointer(position, 3, GL_FLOAT, GL_FALSE, 0, quad);
    glVertexAttrib4f(colour, 1, 1, 1, 1);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableVertexAttribArray(position);
    // Pixel rows counted from the top: GL reads from the bottom.
    auto lit = [](int x, int yTop) {
        uint8_t px[4] = {};
        glReadPixels(x, 63 - yTop, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return px[0] == 255;
    };
    for (int x : {28, 30, 33}) {
        for (int y : {38, 40}) EXPECT_TRUE(lit(x, y)) << x << "," << y;
    }
    EXPECT_FALSE(lit(26, 39));
    EXPECT_FALSE(lit(35, 39));
    EXPECT_FALSE(lit(30, 35));
    EXPECT_FALSE(lit(30, 43));
    EXPECT_FALSE(lit(30, 24)); // not mirrored to the top half
}

} // namespace
