// Scenes for the rendering tests: a map (compiled from a description, or
// written record by record where a test needs exact leafs and face order) is
// loaded into a World in a fresh working directory, a camera is placed, and
// frames are drawn the way the running viewer draws them, on the headless
// context; the test then reads the framebuffer, the depth buffer, the
// counters and the queued statistics text.
//
// Positions in the descriptions are in the map file's frame (z up); a file
// point (x, y, z) is the World point (x, z, -y). A camera at the World
// origin with yaw 0 looks along the file's +y axis, with file x to the right
// and file z up on the screen.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/err_msg.h"
#include "engine/win_mgr.h"
#include "gfx/gl_extensions.h"
#include "engine/frame_brightness.h"
#include "engine/ogl_mgr.h"
#include "mapc/bsp_writer.h"
#include "mapc/compiler.h"
#include "platform/headless.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "support/tga_bytes.h"
#include "text/text_mgr.h"
#include "view/camera.h"
#include "world/world.h"

namespace rendertest {

struct Rgb {
    int r, g, b;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// An uncompressed 24-bit TGA of w x h pixels: the left half of the columns
// one colour, the right half another.
inline std::string SplitTga(Rgb left, Rgb right, int w = 8, int h = 8) {
    TgaHeader header;
    header.width = static_cast<uint16_t>(w);
    header.height = static_cast<uint16_t>(h);
    std::string pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb& c = x < w / 2 ? left : right;
            pixels += Bytes({c.b, c.g, c.r});
        }
    return Tga(header, pixels);
}
inline std::string SolidTga(Rgb c) { return SplitTga(c, c); }

// A file-frame point as the World holds it.
inline Vec3 FromFile(float x, float y, float z) { return Vec3(x, z, -y); }

// ---------------------------------------------------------------- record maps

// A quad facing the camera at the file origin: x and z from -half to half,
// at file depth y, shifted by dx. Wound clockwise on screen (its front, as
// the renderer sees it) unless frontFacing is false.
struct Quad {
    float y = 100;
    float half = 400;
    int32_t texture = 0;
    bool frontFacing = true;
    float dx = 0;
};

inline bsp::Vertex QuadVertex(float x, float y, float z, float s, float t) {
    bsp::Vertex v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.texCoord[0] = s;
    v.texCoord[1] = -t;  // the loader flips t back
    v.lightmapCoord[0] = v.lightmapCoord[1] = 0.5f;
    v.normal[1] = -1;
    for (uint8_t& c : v.color) c = 255;
    return v;
}

// Appends a quad as a polygon face without light map; returns its index.
inline int32_t AddQuad(mapc::BspFile& f, const Quad& q) {
    const int32_t first = f.Count<bsp::Vertex>(bsp::kVertices);
    const float h = q.half;
    // Screen corners: left-bottom, left-top, right-top, right-bottom.
    float corners[4][2] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
    if (!q.frontFacing) std::swap(corners[1], corners[3]);
    for (const auto& c : corners)
        f.AddVertex(QuadVertex(c[0] + q.dx, q.y, c[1], (c[0] + h) / (2 * h), (c[1] + h) / (2 * h)));
    bsp::FaceRecord face{};
    face.type = 1;
    face.texture = q.texture;
    face.effect = -1;
    face.vertex = first;
    face.vertexCount = 4;
    face.lightmap = -1;
    face.normal[1] = -1;
    return f.AddFace(face);
}

// Leaf record with a box around everything the tests draw.
inline bsp::Leaf BigLeaf(int32_t cluster, int32_t firstFace, int32_t faceCount) {
    bsp::Leaf l{};
    l.cluster = cluster;
    for (int a = 0; a < 3; ++a) {
        l.mins[a] = -2000;
        l.maxs[a] = 2000;
    }
    l.leafFace = firstFace;
    l.leafFaceCount = faceCount;
    l.leafBrush = 0;
    l.leafBrushCount = 1;
    return l;
}

// The tree of the record maps: one node on the plane x = 0 whose front
// (x >= 0, where the camera stands) is leaf 0 and whose back is leaf 1; each
// leaf lists the given faces in the given order. Both leafs are cluster 0
// and there is no visibility data. Textures are added by the caller before;
// faces too. One light-map page and one brush, since a map needs them.
inline void FinishRecordMap(mapc::BspFile& f, const std::vector<int32_t>& front, const std::vector<int32_t>& back) {
    f.SetEntities("{\n\"classname\" \"worldspawn\"\n}\n");
    if (f.Count<bsp::TexInfo>(bsp::kTextures) == 0) f.AddTexture("test/none", 0, 1);
    f.AddLightmapFilled(128, 128, 128);
    if (f.Count<int32_t>(bsp::kMeshVerts) == 0) f.AddMeshVert(0);
    f.AddPlane(1, 0, 0, 0);
    bsp::Node node{};
    node.plane = 0;
    node.children[0] = -1;
    node.children[1] = -2;
    f.AddNode(node);
    f.AddLeaf(BigLeaf(0, 0, static_cast<int32_t>(front.size())));
    f.AddLeaf(BigLeaf(0, static_cast<int32_t>(front.size()), static_cast<int32_t>(back.size())));
    for (int32_t i : front) f.AddLeafFace(i);
    for (int32_t i : back) f.AddLeafFace(i);
    f.AddLeafBrush(0);
    f.AddBrush(0, 1, 0);
    f.AddBrushSide(0, 0);
}

// ---------------------------------------------------------------- compiled maps

// A sealed room, inside from lo to hi (file frame), walls 16 thick. Every
// wall uses `walls` except the one at y = hi (straight ahead of a camera
// with yaw 0), which uses `ahead`.
inline mapc::MapDesc Room(Vec3 lo, Vec3 hi, const std::string& walls, const std::string& ahead) {
    mapc::MapDesc d;
    const float t = 16;
    auto box = [&](Vec3 a, Vec3 b, const std::string& tex) {
        mapc::BoxBrush br;
        br.min = a;
        br.max = b;
        br.texture = tex;
        d.brushes.push_back(br);
    };
    box({lo.x - t, lo.y - t, lo.z - t}, {hi.x + t, hi.y + t, lo.z}, walls);  // floor
    box({lo.x - t, lo.y - t, hi.z}, {hi.x + t, hi.y + t, hi.z + t}, walls);  // ceiling
    box({lo.x - t, lo.y - t, lo.z}, {lo.x, hi.y + t, hi.z}, walls);          // x = lo
    box({hi.x, lo.y - t, lo.z}, {hi.x + t, hi.y + t, hi.z}, walls);          // x = hi
    box({lo.x, lo.y - t, lo.z}, {hi.x, lo.y, hi.z}, walls);                  // behind
    box({lo.x, hi.y, lo.z}, {hi.x, hi.y + t, hi.z}, ahead);                  // ahead
    mapc::Entity start;
    const Vec3 c = (lo + hi) * 0.5f;
    start.keys = {
        {"classname", "info_player_start"},
        {"origin", std::to_string(int(c.x)) + " " + std::to_string(int(lo.y + 32)) + " " + std::to_string(int(c.z))}};
    d.entities.push_back(start);
    d.ambient = 1.0f;  // full light: a texture shows at its loaded brightness
    return d;
}

// ---------------------------------------------------------------- fixture

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGlContext());
        // Exact colours: no lossy texture compression.
        GlExtensions& ext = GlExtensions::Get();
        savedArb_ = ext.gl_arb_texture_compression;
        savedS3tc_ = ext.gl_ext_texture_compression_s3tc;
        savedUnits_ = ext.maxTextureUnits;
        ext.gl_arb_texture_compression = false;
        ext.gl_ext_texture_compression_s3tc = false;
        width_ = plat::headless::ClientWidth();
        height_ = plat::headless::ClientHeight();
        DropText();
    }
    void TearDown() override {
        DropText();
        world.Clear();
        GlExtensions& ext = GlExtensions::Get();
        ext.gl_arb_texture_compression = savedArb_;
        ext.gl_ext_texture_compression_s3tc = savedS3tc_;
        ext.maxTextureUnits = savedUnits_;
        glDisable(GL_BLEND);
    }

    // Writes the map as m.bsp in the working directory and loads it.
    ::testing::AssertionResult LoadRecords(const mapc::BspFile& file) {
        if (!file.WriteFile("m.bsp")) return ::testing::AssertionFailure() << "cannot write the map";
        frameClock = 0;  // the map's frame clock starts at its load
        if (!world.Load("m.bsp")) return ::testing::AssertionFailure() << "World::Load failed";
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult LoadCompiled(const mapc::MapDesc& desc) {
        try {
            mapc::CompileOptions options;
            options.threads = 2;
            return LoadRecords(mapc::Compile(desc, options));
        } catch (const ErrMsg& e) {
            return ::testing::AssertionFailure() << "compile: " << e.Message();
        }
    }

    // Camera at a World position with the given angles (radians).
    void Look(Vec3 eye, float pitch = 0, float yaw = 0) {
        camera.SetAngles(pitch, yaw, 0);
        camera.SetPosition(eye);
        camera.UpdateVectors();
    }

    // One running frame of the viewer: clear, projection of the window,
    // the camera's view matrix, World::Render at the clock advanced by ms
    // (its counts kept in stats), the frame's brightening.
    void Frame(uint32_t ms) {
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        OglMgr::Get().SetPerspective(width_, height_, static_cast<float>(width_) / static_cast<float>(height_));
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        frameClock += ms;
        const FrameView view = ViewOf(camera, OglMgr::Get().projection, frameClock);
        glLoadMatrixf(view.view.Data());
        stats = world.Render(view);
        glPopMatrix();
        BrightenFrame(world.FrameBrightness());
    }

    // The pixel at a fraction of the window (0, 0 bottom-left).
    Rgb Pixel(float fx = 0.5f, float fy = 0.5f) const {
        const std::vector<uint8_t> p = ReadPixelsRGBA(X(fx), Y(fy), 1, 1);
        return {p[0], p[1], p[2]};
    }
    float Depth(float fx = 0.5f, float fy = 0.5f) const {
        float depth = -1;
        glReadPixels(X(fx), Y(fy), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return depth;
    }

    // The text of the last queued overlay item, or "(none)".
    static std::string LastText() {
        const TextMgr& text = TextMgr::Get();
        if (text.ItemCount() == 0) return "(none)";
        return std::string(text.Item(text.ItemCount() - 1).text.View());
    }
    // Draws (no fonts: nothing) and drops the queued overlay items.
    static void DropText() { TextMgr::Get().Render(0); }

    // Faces flagged in a set.
    static int CountSet(BitFlagMgr& set) {
        int n = 0;
        for (int32_t i = 0; i < set.Size(); ++i)
            for (int b = 0; b < 8; ++b) n += (set.Bits()[i] >> b) & 1;
        return n;
    }

    static void ExpectNear(Rgb got, Rgb want, int tolerance, const std::string& label) {
        EXPECT_NEAR(got.r, want.r, tolerance) << label << ": got " << got << ", want " << want;
        EXPECT_NEAR(got.g, want.g, tolerance) << label << ": got " << got << ", want " << want;
        EXPECT_NEAR(got.b, want.b, tolerance) << label << ": got " << got << ", want " << want;
    }

    int X(float fx) const { return static_cast<int>(fx * static_cast<float>(width_ - 1)); }
    int Y(float fy) const { return static_cast<int>(fy * static_cast<float>(height_ - 1)); }

    TempDir dir;
    World world;
    Camera camera;
    uint32_t frameClock = 0;  // ms since the load
    FrameStats stats;         // what the last Frame drew
    int width_ = 0, height_ = 0;
    bool savedArb_ = false, savedS3tc_ = false;
    int savedUnits_ = 0;
};

}  // namespace rendertest
