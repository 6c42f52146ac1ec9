// The faces of a frame drawn near to far in groups (face_batches.h).
#include "render/face_batches.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "gfx/gl_extensions.h"
#include "image/tex2d.h"
#include "shader/shader.h"
#include "materials/material.h"
#include "render/static_geometry.h"
#include "render/renderer.h"

namespace {

bool DrawsNoise(const Stage& stage) {
    auto noise = [](const ColorGen& gen) {
        return gen.kind == ColorGen::kWave && gen.wave.function == Waveform::kNoise;
    };
    return ((stage.flags & Stage::kRgbGen) && noise(stage.rgbGen)) ||
           ((stage.flags & Stage::kAlphaGen) && noise(stage.alphaGen));
}

}  // namespace

namespace {

// The first stage the stage renderer draws, or none.
const Stage* FirstDrawnStage(const Renderer::Shader& shader) {
    for (const auto& stage : shader.stages)
        if (!(stage->detail && !shader.drawDetail)) return stage.get();
    return nullptr;
}

}  // namespace

bool ShaderKeepsWalkPlace(const Renderer::Shader& shader) {
    // A sky face writes depth and no colour: what was drawn behind it before
    // stays seen, what is drawn behind it after is hidden.
    if (shader.IsSky()) return true;
    // A shader whose stages were all dropped draws as a face without one.
    if (shader.DrawsAsUnbound()) return false;
    const Stage* first = FirstDrawnStage(shader);
    if (!first) return false;  // draws nothing anywhere
    const bool writesNoDepth = (first->flags & Stage::kBlend) && !(first->flags & Stage::kDepthWrite);
    // A depth test of its own leaves what it draws to what lies there.
    const bool ownTest = first->depthFunc != 0 && first->depthFunc != GL_LEQUAL;
    return writesNoDepth || ownTest;
}

bool ShaderBindsLightmap(const Renderer::Shader& shader) {
    if (shader.IsSky()) return false;
    if (shader.DrawsAsUnbound()) return true;
    for (const auto& stage : shader.stages)
        if (!(stage->detail && !shader.drawDetail) && !stage->map && (stage->flags & Stage::kLightmap)) return true;
    return false;
}

bool ShaderSharesPasses(const Renderer::Shader& shader) {
    if (shader.IsSky() || shader.DrawsAsUnbound()) return true;
    // Deformations move each face's own vertices.
    if (!shader.deforms.empty()) return false;
    for (const auto& stage : shader.stages)
        if (DrawsNoise(*stage) || StageDrawsFromCopy(*stage)) return false;
    return true;
}

void FaceBatch::Apply(int a, bool on, int8_t field, uint32_t unit) {
    switch (a) {
        case kVertex: Face::VertexArray(on); break;
        case kNormal: Face::NormalArray(on); break;
        case kColor: Face::ColorArray(on); break;
        default:
            if (field == kLightmapCoords)
                Face::LightmapCoordArray(on, unit);
            else
                Face::TexCoordArray(on, unit);
            break;
    }
    arrays_[a].on = on ? field : static_cast<int8_t>(kOff);
}

void FaceBatch::Keep(int a, bool on, int8_t field, uint32_t unit) {
    if (a < 0 || a >= kArrays) return;
    arrays_[a].wanted = on;
    if (on && arrays_[a].on != field) Apply(a, true, field, unit);
}

void FaceBatch::LightmapCoordArray(bool on, uint32_t unit) {
    Keep(kCoords + static_cast<int>(unit), on, kLightmapCoords, unit);
}

void FaceBatch::TexCoordArray(bool on, uint32_t unit) { Keep(kCoords + static_cast<int>(unit), on, kTexCoords, unit); }

void FaceBatch::Settle() {
    for (int a = 0; a < kArrays; ++a) {
        if (arrays_[a].on == kOff) continue;
        Apply(a, false, arrays_[a].on, a >= static_cast<int>(kCoords) ? static_cast<uint32_t>(a - kCoords) : 0u);
        arrays_[a].wanted = false;
    }
}

void FaceBatch::BindLightmap(bool on, uint32_t unit) {
    lightmapBound_ = on && lightmap;
    lightmapUnit_ = unit;
    Face::BindLightmap(on, unit);
}

void FaceBatch::Draw(const Vec3&) {
    if (!InBuffers() || !owner_) return;
    VertexArray(true);
    NormalArray(true);
    // Vertex colours left on would replace the pass's one colour.
    if (arrays_[kColor].on != kOff && !arrays_[kColor].wanted) Apply(kColor, false, 0, 0);
    owner_->DrawRanges(first_, ranges_, lightmapBound_, lightmapUnit_);
    NormalArray(false);
    VertexArray(false);
}

void FaceBatches::Release() {
    lightmapOf_.clear();
    walkPlace_.clear();
    lateEntry_ = kAlone;
    lateCount_ = 0;
    groups_.clear();
    lightmaps_.clear();
    visible_.clear();
    ordered_.clear();
    sequence_.clear();
    counts_.clear();
    offsets_.clear();
    collected_ = 0;
    geometry_ = nullptr;
    batch_.buffers = nullptr;
    batch_.material = nullptr;
    batch_.lightmap = nullptr;
    batch_.SetGroup(nullptr, -1, 0);
    lastGroups_ = lastAlone_ = lastSets_ = 0;
}

void FaceBatches::Build(const Renderer& world, const StaticGeometry& geometry) {
    Release();
    const size_t n = world.faceCount > 0 ? static_cast<size_t>(world.faceCount) : 0;
    lightmapOf_.assign(n, kAlone);
    walkPlace_.assign(n, 0);
    // What a face's drawing sets up: its texture without shader (kind 0),
    // its material with one (kind 1), and whether it binds a light map; then,
    // within the group, which light map.
    using GroupKey = std::tuple<int, const void*, bool>;
    std::map<GroupKey, int32_t> groupIds;
    std::map<std::pair<int32_t, Tex2D*>, int32_t> lightmapIds;
    for (size_t i = 0; i < n; ++i) {
        const Face* face = world.faces[i];
        if (!face) continue;
        const Renderer::Shader* shader = face->material ? face->material->GetShader() : nullptr;
        if (!face->IsListable() && shader && ShaderKeepsWalkPlace(*shader)) walkPlace_[i] = 1;
        if (face->buffers != &geometry || face->bufferCount <= 0) continue;
        GroupKey key;
        Material* drawn = nullptr;
        Tex2D* lightmap = nullptr;
        if (face->IsListable()) {
            Tex2D* texture = face->material ? face->material->GetTexture() : nullptr;
            lightmap = face->lightmap;
            drawn = texture ? face->material : nullptr;
            key = GroupKey(0, texture, lightmap != nullptr);
        } else {
            if (!shader || !ShaderSharesPasses(*shader)) continue;
            // Faces whose passes never bind the light map differ in nothing.
            if (ShaderBindsLightmap(*shader)) lightmap = face->lightmap;
            drawn = face->material;
            key = GroupKey(1, face->material, lightmap != nullptr);
        }
        const auto [group, newGroup] = groupIds.emplace(key, static_cast<int32_t>(groups_.size()));
        if (newGroup) {
            Group g;
            g.material = drawn;
            g.lightmapped = lightmap != nullptr;
            g.onePass = face->IsListable() || shader->stages.size() <= 1;
            groups_.push_back(g);
        }
        const auto [entry, newEntry] =
            lightmapIds.emplace(std::make_pair(group->second, lightmap), static_cast<int32_t>(lightmaps_.size()));
        if (newEntry) {
            Lightmap l;
            l.texture = lightmap;
            l.group = group->second;
            lightmaps_.push_back(l);
        }
        lightmapOf_[i] = entry->second;
    }
    visible_.assign(n, 0);
    ordered_.assign(n, 0);
    sequence_.assign(n, 0);
    counts_.assign(n, 0);
    offsets_.assign(n, nullptr);
    geometry_ = &geometry;
    batch_.buffers = &geometry;
}

void FaceBatches::Draw(Renderer& world, uint32_t clock, const Vec3& eye) {
    const int32_t n = collected_;
    collected_ = 0;
    lastGroups_ = lastAlone_ = lastSets_ = 0;
    // Runs of faces between those that keep their place in the walk.
    int32_t first = 0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t f = visible_[static_cast<size_t>(k)];
        if (!walkPlace_[static_cast<size_t>(f)]) continue;
        DrawRun(world, first, k, clock, eye);
        batch_.Settle();
        world.faces[f]->Render(clock, eye);
        ++lastAlone_;
        first = k + 1;
    }
    DrawRun(world, first, n, clock, eye);
    batch_.Settle();
}

void FaceBatches::DrawRun(Renderer& world, int32_t first, int32_t end, uint32_t clock, const Vec3& eye) {
    // The drawing order, near to far: each group where its nearest face is,
    // each light map of a group where its nearest face is.
    int32_t steps = 0;
    for (int32_t k = end - 1; k >= first; --k) {
        const int32_t f = visible_[static_cast<size_t>(k)];
        const int32_t e = lightmapOf_[static_cast<size_t>(f)];
        if (e < 0) {
            sequence_[static_cast<size_t>(steps++)] = -(f + 1);
            continue;
        }
        Lightmap& l = lightmaps_[static_cast<size_t>(e)];
        Group& g = groups_[static_cast<size_t>(l.group)];
        if (g.size++ == 0) {
            sequence_[static_cast<size_t>(steps++)] = l.group;
            g.first = g.last = -1;
        }
        if (l.size++ == 0) {
            l.next = -1;
            if (g.last < 0)
                g.first = e;
            else
                lightmaps_[static_cast<size_t>(g.last)].next = e;
            g.last = e;
        }
    }
    // Each light map's faces side by side, near to far.
    int32_t at = 0;
    for (int32_t s = 0; s < steps; ++s) {
        const int32_t g = sequence_[static_cast<size_t>(s)];
        if (g < 0) continue;
        for (int32_t e = groups_[static_cast<size_t>(g)].first; e >= 0; e = lightmaps_[static_cast<size_t>(e)].next) {
            Lightmap& l = lightmaps_[static_cast<size_t>(e)];
            l.start = l.fill = at;
            at += l.size;
        }
    }
    for (int32_t k = end - 1; k >= first; --k) {
        const int32_t f = visible_[static_cast<size_t>(k)];
        const int32_t e = lightmapOf_[static_cast<size_t>(f)];
        if (e >= 0) ordered_[static_cast<size_t>(lightmaps_[static_cast<size_t>(e)].fill++)] = f;
    }

    for (int32_t s = 0; s < steps; ++s) {
        const int32_t g = sequence_[static_cast<size_t>(s)];
        if (g < 0) {
            batch_.Settle();
            world.faces[-(g + 1)]->Render(clock, eye);
            ++lastAlone_;
        } else {
            DrawGroup(world, groups_[static_cast<size_t>(g)], clock, eye);
            ++lastGroups_;
        }
    }
}

void FaceBatches::DrawGroup(Renderer& world, Group& group, uint32_t clock, const Vec3& eye) {
    // The index ranges of each light map's faces; ranges that follow each
    // other in the index buffer become one.
    int32_t ranges = 0;
    for (int32_t e = group.first; e >= 0; e = lightmaps_[static_cast<size_t>(e)].next) {
        Lightmap& l = lightmaps_[static_cast<size_t>(e)];
        l.firstRange = ranges;
        int64_t end = -1;
        for (int32_t k = l.start; k < l.start + l.size; ++k) {
            Face& face = *world.faces[ordered_[static_cast<size_t>(k)]];
            if (!face.InBuffers()) {
                batch_.Settle();
                face.Render(clock, eye);
                continue;
            }
            if (ranges > l.firstRange && face.bufferFirst == end) {
                counts_[static_cast<size_t>(ranges - 1)] += face.bufferCount;
            } else {
                counts_[static_cast<size_t>(ranges)] = face.bufferCount;
                offsets_[static_cast<size_t>(ranges)] = StaticGeometry::IndexOffset(face.bufferFirst);
                ++ranges;
            }
            end = static_cast<int64_t>(face.bufferFirst) + face.bufferCount;
        }
        l.ranges = ranges - l.firstRange;
        if (l.ranges > 0) ++lastSets_;
        l.size = 0;  // ready for the next run
    }
    const int32_t first = group.first;
    group.size = 0;
    if (ranges == 0) return;
    batch_.material = group.material;
    batch_.lightmap = group.lightmapped ? lightmaps_[static_cast<size_t>(first)].texture : nullptr;
    batch_.SetGroup(this, first, ranges);
    batch_.Render(clock, eye);
}

void FaceBatches::DrawRanges(int32_t firstLightmap, int32_t ranges, bool lightmaps, uint32_t unit) const {
    if (firstLightmap < 0) return;
    const Lightmap& first = lightmaps_[static_cast<size_t>(firstLightmap)];
    if (!lightmaps) {
        // A pass without the light map draws the ranges of all in one call.
        geometry_->DrawRanges(&counts_[static_cast<size_t>(first.firstRange)],
                              &offsets_[static_cast<size_t>(first.firstRange)], ranges);
        return;
    }
    // The light maps' unit stays active after the loop: whoever draws next
    // selects the unit it works on (Texture::Use; a shader's passes keep
    // unit 0 active and bind their light map there, and the lit pair
    // selects unit 0 itself once the drawing is done).
    for (int32_t e = firstLightmap; e >= 0; e = lightmaps_[static_cast<size_t>(e)].next) {
        const Lightmap& l = lightmaps_[static_cast<size_t>(e)];
        if (l.ranges <= 0) continue;
        if (l.texture) {
            l.texture->SetUnit(unit);
            l.texture->Bind();
        }
        geometry_->DrawRanges(&counts_[static_cast<size_t>(l.firstRange)], &offsets_[static_cast<size_t>(l.firstRange)],
                              l.ranges);
    }
}

void FaceBatches::DrawLate(Renderer& world, int32_t face, uint32_t clock, const Vec3& eye) {
    const int32_t e =
        face >= 0 && face < static_cast<int32_t>(lightmapOf_.size()) ? lightmapOf_[static_cast<size_t>(face)] : kAlone;
    const bool together = e >= 0 && groups_[static_cast<size_t>(lightmaps_[static_cast<size_t>(e)].group)].onePass;
    if (lateCount_ > 0 && (!together || e != lateEntry_)) FlushLate(world, clock, eye);
    if (!together) {
        batch_.Settle();
        world.faces[face]->Render(clock, eye);
        return;
    }
    lateEntry_ = e;
    ordered_[static_cast<size_t>(lateCount_++)] = face;
}

void FaceBatches::FlushLate(Renderer& world, uint32_t clock, const Vec3& eye) {
    if (lateCount_ > 0) {
        Lightmap& l = lightmaps_[static_cast<size_t>(lateEntry_)];
        Group& g = groups_[static_cast<size_t>(l.group)];
        l.start = 0;
        l.size = lateCount_;
        l.next = -1;
        g.first = g.last = lateEntry_;
        DrawGroup(world, g, clock, eye);
    }
    lateCount_ = 0;
    lateEntry_ = kAlone;
    batch_.Settle();
}
