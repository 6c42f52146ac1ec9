// The skies of a map (sky.h): gathering their faces, building their domes
// once, and drawing each over the pixels of its own faces every frame.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <GL/gl.h>
#include <GL/glext.h>

#include "gfx/gl_extensions.h"
#include "image/tex_cube.h"
#include "shader/shader.h"
#include "render/face_scratch.h"
#include "materials/material.h"
#include "render/sky.h"
#include "render/static_geometry.h"
#include "view/frustum.h"

namespace {

// Rings of the dome, from a little below the horizon up to the top, and the
// segments around it.
constexpr float kRingElevations[] = {-15, 0, 8, 18, 30, 45, 60, 75, 90};
constexpr int kRings = sizeof kRingElevations / sizeof kRingElevations[0];
constexpr int kSegments = 16;

// The six faces of the box as quads of corner directions, the World's
// direction in the box's cube-map frame beside each (turned half a turn
// about x, see Shader::FileParser::ComputeSkyBoxFilenames), and the corners
// at half the drawing distance.
struct BoxArrays {
    float position[24][3];
    float direction[24][3];
};

BoxArrays MakeBox() {
    constexpr float kCorners[6][4][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}, {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}, {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}, {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
    };
    BoxArrays box{};
    for (int f = 0; f < 6; ++f)
        for (int c = 0; c < 4; ++c) {
            const float* d = kCorners[f][c];
            float* p = box.position[f * 4 + c];
            float* t = box.direction[f * 4 + c];
            for (int a = 0; a < 3; ++a) p[a] = d[a] * Sky::kDrawDistance * 0.5f;
            t[0] = d[0];
            t[1] = -d[1];
            t[2] = -d[2];
        }
    return box;
}

const BoxArrays kBox = MakeBox();

// The box's quads in the current colour, with the cube map's directions
// when textured.
void DrawBoxQuads(bool textured) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, kBox.position);
    if (textured) {
        if (glx::ClientActiveTexture) glx::ClientActiveTexture(GL_TEXTURE0);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(3, GL_FLOAT, 0, kBox.direction);
    }
    glDrawArrays(GL_QUADS, 0, 24);
    if (textured) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// A box of the sky, its colour darkened by darken; blended over what is
// there (a near box) or not.
void DrawBox(TexCube& box, bool blended, float darken) {
    if (blended) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    box.Use(true, 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // The directions go to the cube map as they are.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glColor4f(darken, darken, darken, 1.0f);
    DrawBoxQuads(true);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    box.Use(false, 0);
    if (blended) glDisable(GL_BLEND);
}

bool Drawable(const TexCube* box) { return box && box->IsReady(); }

}  // namespace

std::unique_ptr<Sky> Sky::Build(Renderer& world) {
    auto sky = std::make_unique<Sky>();
    std::unordered_map<const Renderer::Shader*, size_t> index;
    size_t faceTotal = 0;
    for (int32_t i = 0; world.faces && i < world.faceCount; ++i) {
        const Face* face = world.faces[i];
        if (!face || !face->material || face->GetType() == Face::kBillboard) continue;
        if (world.level().modelFaces.Size() > 0 && world.level().modelFaces.IsSet(i))
            continue;  // drawn where its model stands
        const Renderer::Shader* shader = face->material->GetShader();
        if (!shader || !shader->IsSky() || (shader->surfaceFlags & Renderer::Shader::kNoDraw)) continue;
        auto at = index.find(shader);
        if (at == index.end()) {
            if (sky->skies_.size() < static_cast<size_t>(kMaxSkies)) {
                auto entry = std::make_unique<Entry>();
                entry->shader = shader;
                BuildDome(*entry, shader->cloudHeight > 0 ? shader->cloudHeight : kDefaultCloudHeight);
                entry->dome.material = face->material;
                sky->skies_.push_back(std::move(entry));
            }
            at = index.emplace(shader, sky->skies_.size() - 1).first;
        }
        Entry& entry = *sky->skies_[at->second];
        entry.faces.push_back(i);
        // The face's bounds, from the vertices it draws.
        Vec3 lo(0, 0, 0), hi(0, 0, 0);
        const size_t span = VertexSpan(*face);
        for (size_t v = 0; v < span; ++v) {
            const Vec3 p(face->vertices[v].position[0], face->vertices[v].position[1], face->vertices[v].position[2]);
            lo = v == 0 ? p : Vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = v == 0 ? p : Vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        entry.bounds.push_back(lo);
        entry.bounds.push_back(hi);
        ++faceTotal;
    }
    if (sky->skies_.empty()) return nullptr;
    for (auto& entry : sky->skies_) entry->seen.reserve(entry->faces.size());
    sky->counts_.resize(faceTotal);
    sky->offsets_.resize(faceTotal);
    return sky;
}

size_t Sky::LargestDome() const {
    size_t largest = 0;
    for (const auto& entry : skies_) largest = std::max(largest, VertexSpan(entry->dome));
    return largest;
}

void Sky::BuildDome(Entry& entry, float h) {
    const float r = h * kDomeRatio;
    entry.domeVertices.reserve(kRings * (kSegments + 1));
    for (int ring = 0; ring < kRings; ++ring) {
        const float elevation = kRingElevations[ring] * (kPi / 180.0f);
        for (int seg = 0; seg <= kSegments; ++seg) {
            const float azimuth = 2.0f * kPi * static_cast<float>(seg) / kSegments;
            const Vec3 d(std::cos(elevation) * std::cos(azimuth), std::sin(elevation),
                         std::cos(elevation) * std::sin(azimuth));
            // Where d meets the sphere of radius r centred r - h below the top.
            const float b = d.y * (h - r);
            const float t = b + std::sqrt(b * b - h * h + 2.0f * h * r);
            Vertex v{};
            v.position[0] = d.x * kDrawDistance;
            v.position[1] = d.y * kDrawDistance;
            v.position[2] = d.z * kDrawDistance;
            v.texCoord[0] = d.x * t / kCloudRepeat;
            v.texCoord[1] = d.z * t / kCloudRepeat;
            v.normal[2] = -1;  // toward the eye, in the map file's frame
            for (uint8_t& c : v.color) c = 255;
            entry.domeVertices.push_back(v);
        }
    }
    for (int ring = 0; ring + 1 < kRings; ++ring)
        for (int seg = 0; seg < kSegments; ++seg) {
            const int32_t a = ring * (kSegments + 1) + seg, b = a + 1, c = a + kSegments + 1, d = c + 1;
            for (int32_t i : {a, c, b, b, c, d}) entry.domeIndices.push_back(i);
        }
    entry.dome.vertices = entry.domeVertices.data();
    entry.dome.count = static_cast<int32_t>(entry.domeIndices.size());
    entry.dome.indices = entry.domeIndices.data();
    entry.dome.lightmap = nullptr;
}

void Sky::FindSeen(const Renderer& world, Entry& entry, const Frustum& frustum) {
    entry.seen.clear();
    for (size_t k = 0; k < entry.faces.size(); ++k) {
        const int32_t i = entry.faces[k];
        if (world.drawnSet.IsSet(i) && frustum.IsBoxVisible(entry.bounds[2 * k], entry.bounds[2 * k + 1]))
            entry.seen.push_back(i);
    }
}

void Sky::DrawFaces(Renderer& world, const Entry& entry) {
    // The faces in the static buffers in one call, the others one by one.
    const Face* first = nullptr;
    int32_t ranges = 0;
    for (int32_t i : entry.seen) {
        Face& face = *world.faces[i];
        ++facesMarked_;
        if (face.InBuffers()) {
            if (!first) first = &face;
            counts_[static_cast<size_t>(ranges)] = face.bufferCount;
            offsets_[static_cast<size_t>(ranges)] = StaticGeometry::IndexOffset(face.bufferFirst);
            ++ranges;
        } else {
            face.Draw(Vec3(0, 0, 0));
        }
    }
    if (ranges == 0) return;
    Face& face = const_cast<Face&>(*first);
    face.VertexArray(true);
    face.buffers->DrawRanges(counts_.data(), offsets_.data(), ranges);
    face.VertexArray(false);
}

void Sky::DrawSky(Entry& entry, uint32_t clock, float darken) {
    const Renderer::Shader& shader = *entry.shader;
    const bool layers = !shader.stages.empty();
    // With layers the sky is composed at its images' brightness and
    // darkened as a whole at the end; without, each box is darkened.
    const float boxDarken = layers ? 1.0f : darken;
    TexCube* far = Drawable(shader.farBox.get()) ? shader.farBox.get() : nullptr;
    TexCube* near = Drawable(shader.nearBox.get()) ? shader.nearBox.get() : nullptr;
    // The last pass over the sky's pixels clears their marks.
    const int passes = 1 + (near ? 1 : 0) + (layers ? 1 : 0);
    int pass = 0;
    auto next = [&] {
        if (++pass == passes) glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    };

    next();
    if (far) {
        DrawBox(*far, false, boxDarken);
    } else {
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        DrawBoxQuads(false);
    }
    // The stage renderer draws the layers; the eye is the dome's centre.
    if (layers) entry.dome.RenderShader(clock, Vec3(0, 0, 0));
    if (near) {
        next();
        DrawBox(*near, true, boxDarken);
    }
    if (layers) {
        next();
        glEnable(GL_BLEND);
        glBlendFunc(GL_ZERO, GL_SRC_COLOR);
        glColor4f(darken, darken, darken, 1.0f);
        DrawBoxQuads(false);
        glDisable(GL_BLEND);
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void Sky::Render(Renderer& world, const Frustum& frustum, uint32_t clock, const Vec3& eye) {
    skiesDrawn_ = facesMarked_ = 0;
    for (auto& entry : skies_) {
        FindSeen(world, *entry, frustum);
        if (!entry->seen.empty()) ++skiesDrawn_;
    }
    if (skiesDrawn_ == 0) return;

    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    if (!stencilCleared_) {
        // Once: from then on every frame leaves the marks it made at 0.
        glClearStencil(0);
        glStencilMask(0xFF);
        glClear(GL_STENCIL_BUFFER_BIT);
        stencilCleared_ = true;
    }
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);

    // The marks: each sky's faces where they are the nearest surface.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    for (size_t k = 0; k < skies_.size(); ++k) {
        const Entry& entry = *skies_[k];
        if (entry.seen.empty()) continue;
        if (entry.shader->cullMode == 0)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        glStencilFunc(GL_ALWAYS, static_cast<GLint>(k + 1), 0xFF);
        DrawFaces(world, entry);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // Each sky around the eye, over its marks alone; nothing it draws
    // changes the depth the faces wrote.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    const float darken = world.frameBrightness > 0 ? 1.0f / world.frameBrightness : 1.0f;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(eye.x, eye.y, eye.z);
    for (size_t k = 0; k < skies_.size(); ++k) {
        Entry& entry = *skies_[k];
        if (entry.seen.empty()) continue;
        glStencilFunc(GL_EQUAL, static_cast<GLint>(k + 1), 0xFF);
        DrawSky(entry, clock, std::min(darken, 1.0f));
    }
    glPopMatrix();
    glPopAttrib();
}
