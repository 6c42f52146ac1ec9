// The two renderers of the World over the maps of the run-time tree (the
// default map, and Foundry, written the way other compilers write maps) and
// a map of every shader effect: from every spawn point (or a few points of
// the effects map), looking four ways, the frame drawn face by face
// and the same frame drawn from the static buffers count the same faces,
// triangles and patches, handle the same faces, leave the same depth buffer,
// and show the same pixels, except where two faces meet the final depth of
// a pixel exactly (faces side by side whose edges share a pixel, faces laid
// over each other in one plane).
//
// There the fragment drawn last stays (the depth test passes on equal
// depth), and the buffers draw the opaque faces in another order (near to
// far, in groups) than the walk does. Those pixels are found by drawing an
// identity colour for every depth-writing face of the frame against its
// depth buffer (equal depth only), once in face order and once backwards:
// a pixel that two faces reach shows one face one way and another the other
// way. Every pixel in which the two frames differ must be one of them. (Noise
// waves draw from the same seed in both frames.)
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/random.h"
#include "gfx/gl_extensions.h"
#include "render_scene.h"
#include "shader/shader.h"
#include "support/effects_map.h"
#include "render/deform.h"
#include "render/face.h"
#include "render/face_batches.h"
#include "render/face_scratch.h"
#include "render/fog.h"
#include "render/sky.h"
#include "materials/material.h"

namespace rendertest {
namespace {

struct Picture {
    std::vector<uint8_t> rgba;
    std::vector<uint32_t> depth;
    int32_t faces = 0, triangles = 0, patches = 0;
    std::vector<uint8_t> drawn, deferred;
};

class RendererMatchTest : public RenderTest {
protected:
    static constexpr uint32_t kSeed = 46;

    // Loads a map of the build's run-time tree; false when it is not there.
    bool LoadFromData(const char* map) {
        const char* build = std::getenv("ORV_BUILD_DIR");
        const std::filesystem::path data =
            (build ? std::filesystem::path(build) : std::filesystem::current_path()) / "data";
        if (!std::filesystem::exists(data / map)) return false;
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(data);
        frameClock = 0;
        const bool loaded = world.Load(map);
        std::filesystem::current_path(previous);
        EXPECT_TRUE(loaded) << map;
        return loaded;
    }

    // A frame by one renderer, the random values of noise waves drawn from
    // the same seed each time.
    Picture Draw(bool buffers, uint32_t ms) {
        world.SetUseStaticBuffers(buffers);
        SeedRandom(kSeed);
        Frame(ms);
        DropText();
        Picture p;
        p.rgba = ReadPixelsRGBA(0, 0, width_, height_);
        p.depth.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
        glReadPixels(0, 0, width_, height_, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, p.depth.data());
        p.faces = stats.faces;
        p.triangles = stats.triangles;
        p.patches = stats.patches;
        p.drawn.assign(world.MutableRenderer().drawnSet.Bits(),
                       world.MutableRenderer().drawnSet.Bits() + world.MutableRenderer().drawnSet.Size());
        p.deferred.assign(world.MutableRenderer().deferredSet.Bits(),
                          world.MutableRenderer().deferredSet.Bits() + world.MutableRenderer().deferredSet.Size());
        return p;
    }

    // Whether face i wrote depth in the frame just drawn: handled, not
    // deferred, and a sky face or drawn by a first pass that writes depth.
    bool WroteDepth(int32_t i) {
        if (!world.renderer().drawnSet.IsSet(i) || world.renderer().deferredSet.IsSet(i)) return false;
        const Face& face = *world.renderer().faces[i];
        const World::Shader* shader = face.material ? face.material->GetShader() : nullptr;
        if (face.IsListable() || !shader) return true;
        if (shader->IsSky()) return true;
        return !(shader->surfaceFlags & World::Shader::kNoDraw) && !shader->stages.empty() &&
               !ShaderKeepsWalkPlace(*shader);
    }

    // The identity of the depth-writing face drawn at each pixel at the
    // depth the frame left, drawing them in face order or backwards (the
    // last drawn stays). The view and the depth buffer are the frame's.
    std::vector<uint8_t> Identities(bool forward) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT);
        for (int unit = 0; unit < std::max(1, GlExtensions::Get().maxTextureUnits); ++unit) {
            if (glx::ActiveTexture) glx::ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glDisable(GL_TEXTURE_2D);
        }
        if (glx::ActiveTexture) glx::ActiveTexture(GL_TEXTURE0);
        glDisable(GL_BLEND);
        glDisable(GL_DITHER);
        glDepthFunc(GL_EQUAL);
        glDepthMask(GL_FALSE);
        glFrontFace(GL_CW);  // the World's winding
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        Mat4 view;
        glLoadMatrixf(camera.GetViewMatrix(view).Data());
        // Where each face stands: the brush models' faces moved by their origin.
        std::vector<Vec3> offset(static_cast<size_t>(world.renderer().faceCount), Vec3(0, 0, 0));
        for (const BrushModel& m : world.level().brushModels)
            for (int32_t i = m.firstFace; i < m.firstFace + m.faceCount; ++i) offset[static_cast<size_t>(i)] = m.origin;
        for (int32_t k = 0; k < world.renderer().faceCount; ++k) {
            const int32_t i = forward ? k : world.renderer().faceCount - 1 - k;
            if (!WroteDepth(i)) continue;
            Face& face = *world.renderer().faces[i];
            const World::Shader* shader = face.material ? face.material->GetShader() : nullptr;
            if (shader && shader->cullMode == 0) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(shader ? shader->cullMode : GL_BACK);
            }
            const uint32_t id = static_cast<uint32_t>(i) + 1;
            glColor3ub(static_cast<GLubyte>(id), static_cast<GLubyte>(id >> 8), static_cast<GLubyte>(id >> 16));
            const Vec3& at = offset[static_cast<size_t>(i)];
            glPushMatrix();
            glTranslatef(at.x, at.y, at.z);
            // A deformed face where the frame drew it.
            Vertex* deformed =
                shader ? DeformFace(*shader, face, world.renderer().animationClock, camera.position - at) : nullptr;
            const VertexSwap moved(face, deformed ? deformed : face.vertices);
            face.Draw(camera.position - at);
            glPopMatrix();
        }
        glPopMatrix();
        glPopAttrib();
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        glColor4f(1, 1, 1, 1);
        return ReadPixelsRGBA(0, 0, width_, height_);
    }

    // Compares both renderers from every spawn point (at eye height), or
    // from the given points, looking four ways.
    void CompareViews(const char* map, std::vector<Vec3> eyes = {}) {
        if (eyes.empty())
            for (const SpawnPoint& spawn : world.level().spawnPoints)
                eyes.push_back(spawn.origin + Vec3(0, World::kPlayerExtents.y, 0));
        ASSERT_FALSE(eyes.empty());
        int64_t differing = 0, ambiguous = 0, pixels = 0;
        for (const Vec3& eye : eyes) {
            for (float turn : {0.0f, 1.57f, 3.14f, 4.71f}) {
                SCOPED_TRACE(std::string(map) + " from " + std::to_string(eye.x) + " " + std::to_string(eye.z) +
                             " turned " + std::to_string(turn));
                Look(eye, -0.1f, turn);
                // Both at the same animation clock.
                const Picture faceByFace = Draw(false, 16);
                const Picture fromBuffers = Draw(true, 0);
                // A draw call per light-map set of a pass that binds it, one
                // for each other pass of every group and face, fog included.
                EXPECT_LE(world.renderer().staticGeometry->DrawCalls(),
                          world.renderer().staticGeometry->Passes() + world.renderer().faceBatches->LastSetsDrawn());
                EXPECT_GT(world.renderer().staticGeometry->DrawCalls(), 0);
                EXPECT_EQ(fromBuffers.faces, faceByFace.faces);
                EXPECT_EQ(fromBuffers.triangles, faceByFace.triangles);
                EXPECT_EQ(fromBuffers.patches, faceByFace.patches);
                EXPECT_TRUE(fromBuffers.drawn == faceByFace.drawn);
                EXPECT_TRUE(fromBuffers.deferred == faceByFace.deferred);
                EXPECT_GT(faceByFace.faces, 0);
                int64_t depths = 0;
                for (size_t p = 0; p < faceByFace.depth.size(); ++p)
                    depths += faceByFace.depth[p] != fromBuffers.depth[p];
                EXPECT_EQ(depths, 0) << "pixels of another depth";

                const std::vector<uint8_t> last = Identities(true);
                const std::vector<uint8_t> first = Identities(false);
                int64_t unexplained = 0;
                for (size_t p = 0; p < faceByFace.depth.size(); ++p) {
                    const uint8_t* a = &faceByFace.rgba[4 * p];
                    const uint8_t* b = &fromBuffers.rgba[4 * p];
                    const bool twoFaces = !std::equal(&last[4 * p], &last[4 * p] + 3, &first[4 * p]);
                    ambiguous += twoFaces;
                    if (std::equal(a, a + 3, b)) continue;
                    ++differing;
                    unexplained += !twoFaces;
                }
                EXPECT_EQ(unexplained, 0) << "pixels that differ where one face alone meets the depth";
                pixels += static_cast<int64_t>(faceByFace.depth.size());
            }
        }
        // Few pixels anywhere have two faces at their depth.
        EXPECT_LT(ambiguous, pixels / 100);
        RecordProperty(std::string(map) + "_differing_pixels", std::to_string(differing));
        RecordProperty(std::string(map) + "_pixels_of_two_faces", std::to_string(ambiguous));
        RecordProperty(std::string(map) + "_pixels", std::to_string(pixels));
    }
};

TEST_F(RendererMatchTest, DefaultMap) {
    if (!LoadFromData("map/T8dm6.bsp")) GTEST_SKIP() << "no default map in the run-time tree";
    ASSERT_TRUE(world.DrawsFromBuffers());
    CompareViews("T8dm6");
}

// Every shader effect: deformed faces and passes computed per vertex drawn
// one by one, alpha and depth tests, polygon offset, sort orders, the sky
// and fog, from outside the fog and from inside it.
TEST_F(RendererMatchTest, MapOfEveryShaderEffect) {
    ASSERT_TRUE(LoadRecords(
        effects::Scene([this](const std::string& path, const std::string& bytes) { dir.Write(path, bytes); })));
    ASSERT_TRUE(world.DrawsFromBuffers());
    ASSERT_NE(world.renderer().sky, nullptr);
    ASSERT_NE(world.renderer().fog, nullptr);
    ASSERT_NE(world.renderer().sky, nullptr);
    ASSERT_NE(world.renderer().fog, nullptr);
    CompareViews("effects", {FromFile(512, 200, 64), FromFile(512, 800, 100), FromFile(200, 700, 300)});
}

TEST_F(RendererMatchTest, MapInOtherCompilersLayout) {
    if (!LoadFromData("map/Foundry.bsp")) GTEST_SKIP() << "no Foundry map in the run-time tree";
    ASSERT_TRUE(world.DrawsFromBuffers());
    ASSERT_FALSE(world.level().brushModels.empty());
    ASSERT_GT(world.renderer().billboardCount, 0);
    CompareViews("Foundry");
}

}  // namespace
}  // namespace rendertest
