// Shared pieces of the cube-map, volume and animated texture tests: images
// with a known pattern (as the pixel block the loader must produce, and as
// the TGA file that holds it), numbered image files, extension flags restored
// after a test, and a read-back of what the driver holds.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "gfx/gl_extensions.h"
#include "image/extract_root.h"
#include "image/tex2d.h"
#include "support/gl_context.h"
#include "support/tga_bytes.h"

namespace multitex {

// Lets a test change extension flags and the 3D entry point, and puts the
// driver's values back. Made once the context exists (the registry is filled
// then).
class FlagGuard {
public:
    FlagGuard() : saved_(GlExtensions::Get()), tex3d_(glx::TexImage3D) {}
    ~FlagGuard() {
        GlExtensions::Get() = saved_;
        glx::TexImage3D = tex3d_;
    }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    GlExtensions saved_;
    PFNGLTEXIMAGE3DPROC tex3d_;
};

// A w x h image of `components` bytes per pixel whose bytes depend on the
// position, the component and the seed.
struct Picture {
    uint16_t w = 0, h = 0;
    int components = 3;
    std::string block;  // the pixel block a loader makes: bottom row first, R G B (A)

    static Picture Pattern(uint16_t w, uint16_t h, int components, int seed) {
        Picture p{w, h, components, std::string(size_t{w} * h * components, '\0')};
        for (size_t i = 0; i < p.block.size(); ++i) {
            size_t px = i / components, c = i % components;
            p.block[i] = static_cast<char>((seed * 37 + (px % w) * 5 + (px / w) * 11 + c * 71) & 0xFF);
        }
        return p;
    }
    static Picture Solid(uint16_t w, uint16_t h, int components, const std::string& pixel) {
        Picture p{w, h, components, ""};
        for (size_t i = 0; i < size_t{w} * h; ++i) p.block += pixel;
        return p;
    }
    // The TGA file: uncompressed, bottom row first, B G R (A) for colour.
    std::string File() const {
        TgaHeader t;
        t.type = components >= 3 ? 2 : 3;
        t.width = w;
        t.height = h;
        t.depth = static_cast<uint8_t>(components * 8);
        std::string data = block;
        if (components >= 3)
            for (size_t i = 0; i < data.size(); i += components) std::swap(data[i], data[i + 2]);
        return Tga(t, data);
    }
};

// Reads level 0 of `target` (bound) back as bytes of `format`.
inline std::string ReadBack(GLenum target, GLenum format, size_t bytes) {
    std::string out(bytes, '\0');
    GLint pack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, 0, format, GL_UNSIGNED_BYTE, out.data());
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    return out;
}

// A fixture with a GL context, a fresh working directory, an extraction root
// inside it, and uncompressed uploads so that read-backs are exact.
class MultiTexTest : public ziptest::ExtractRootTest {
protected:
    void SetUp() override {
        Log();
        ASSERT_TRUE(EnsureGlContext());
        flags = std::make_unique<FlagGuard>();
        while (glGetError() != GL_NO_ERROR) {}
        GlExtensions::Get().gl_arb_texture_compression = false;
        GlExtensions::Get().gl_ext_texture_compression_s3tc = false;
        ExtractRootTest::SetUp();
    }
    void TearDown() override {
        ExtractRootTest::TearDown();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        flags.reset();
    }
    void SetNpot(bool on) { GlExtensions::Get().gl_arb_texture_non_power_of_two = on; }
    void Put(const std::string& name, const Picture& p) { dir.Write(name, p.File()); }
    // Writes picture i as "<stem><i>.tga"; returns the names.
    std::vector<std::string> PutNumbered(const std::string& stem, const std::vector<Picture>& pictures) {
        std::vector<std::string> names;
        for (size_t i = 0; i < pictures.size(); ++i) {
            names.push_back(stem + std::to_string(i) + ".tga");
            Put(names.back(), pictures[i]);
        }
        return names;
    }
    // Writes count 8 x 8 RGB patterns as "<stem><i>.tga", except that file
    // `bad` holds `content` instead, or is missing when content is empty.
    std::vector<std::string> PutWithOneBad(const std::string& stem, int count, int bad, const std::string& content) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            names.push_back(stem + std::to_string(i) + ".tga");
            std::filesystem::remove(names.back());
            if (i != bad)
                Put(names.back(), Picture::Pattern(8, 8, 3, i));
            else if (!content.empty())
                dir.Write(names.back(), content);
        }
        return names;
    }
    // Slot i of a block of equal images (a cube face, a volume slice).
    static std::string Slot(const Tex2D& t, size_t i) {
        const size_t bytes = size_t{t.width} * t.height * t.GetComponents();
        return std::string(reinterpret_cast<const char*>(t.pixels) + i * bytes, bytes);
    }

    std::unique_ptr<FlagGuard> flags;
};

// A buffer of names in slots of `stride` characters.
inline std::vector<char> NameSlots(const std::vector<std::string>& names, size_t stride) {
    std::vector<char> buf(names.size() * stride + 1, '\0');
    for (size_t i = 0; i < names.size(); ++i) names[i].copy(buf.data() + i * stride, stride - 1);
    return buf;
}

}  // namespace multitex
