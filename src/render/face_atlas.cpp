// The faces' light-map coordinates moved into their page's cell of the
// light-map atlases (materials/lightmap_atlas.cpp), so that the faces of
// many pages draw with one light map bound.
//
// A face stays on its page when its coordinates must stay the page's (a
// pass that lays another image over the light-map coordinates, or moves
// them by a tcMod), and the whole map stays on its pages when one vertex
// serves faces that would move it differently. Only the pages that faces
// keep are uploaded (UploadLightmapPages).
#include <algorithm>
#include <functional>
#include <vector>

#include "image/tex2d.h"
#include "materials/material.h"
#include "shader/shader.h"
#include "render/face.h"
#include "render/renderer.h"

namespace {

// Whether a pass of the face's shader needs the page's own light-map
// coordinates: for an image of its own, or moved by a tcMod, whose offsets
// and scales are in pages.
bool ReadsPageCoordinates(const Face& face) {
    const Renderer::Shader* shader = face.material ? face.material->GetShader() : nullptr;
    if (!shader) return false;
    for (const auto& stage : shader->stages) {
        const bool generated = stage->tcGen == Stage::kTcGenEnvironment || stage->tcGen == Stage::kTcGenVector;
        const bool lightmapImage = (stage->flags & Stage::kLightmap) && !stage->map;
        if (stage->tcGen == Stage::kTcGenLightmap && !lightmapImage) return true;
        const bool lightmapCoords = !generated && (stage->tcGen == Stage::kTcGenLightmap || lightmapImage);
        if (lightmapCoords && (!stage->tcMods.empty() || stage->tcMod.kinds != 0)) return true;
    }
    return false;
}

}  // namespace

void Renderer::PlaceFacesInAtlases(const bsp::FaceRecord* records) {
    const int32_t vertexCount = Count(level_.vertices);
    if (!materials_.lightmapAtlases || !materials_.lightmaps || vertexCount <= 0) return;
    // What each vertex's light-map coordinates are to be: a page's cell, or
    // the page's own (kStay); unclaimed vertices are left alone.
    constexpr int32_t kFree = -1, kStay = -2;
    std::vector<int32_t> claim(static_cast<size_t>(vertexCount), kFree);
    std::vector<int32_t> pageOf(static_cast<size_t>(std::max(faceCount, 0)), kStay);
    for (int32_t i = 0; i < faceCount; ++i) {
        Face* face = faces[i];
        // A mesh's count is its indices': its vertices are the record's.
        const bsp::FaceRecord& r = records[i];
        if (!face || !face->vertices || r.vertexCount <= 0) continue;
        int32_t want = kStay;
        if (face->lightmap && !ReadsPageCoordinates(*face))
            want = static_cast<int32_t>(face->lightmap - &materials_.lightmaps[0]);
        pageOf[static_cast<size_t>(i)] = want;
        for (int32_t v = 0; v < r.vertexCount; ++v) {
            int32_t& c = claim[static_cast<size_t>(r.vertex) + static_cast<size_t>(v)];
            if (c == kFree)
                c = want;
            else if (c != want)
                return;  // a vertex two faces would move differently
        }
    }
    const int32_t perAtlas = materials_.atlasColumns * materials_.atlasRows;
    for (int32_t v = 0; v < vertexCount; ++v) {
        const int32_t page = claim[static_cast<size_t>(v)];
        if (page < 0) continue;
        const int32_t cell = page % perAtlas;
        float* l = level_.vertices[static_cast<size_t>(v)].lightmapCoord;
        l[0] =
            (static_cast<float>(cell % materials_.atlasColumns) + l[0]) / static_cast<float>(materials_.atlasColumns);
        l[1] = (static_cast<float>(cell / materials_.atlasColumns) + l[1]) / static_cast<float>(materials_.atlasRows);
    }
    for (int32_t i = 0; i < faceCount; ++i) {
        const int32_t page = pageOf[static_cast<size_t>(i)];
        if (page >= 0) faces[i]->lightmap = &materials_.lightmapAtlases[page / perAtlas];
    }
}

void Renderer::UploadLightmapPages() {
    const Materials& m = materials_;
    const size_t count = m.lightmaps ? static_cast<size_t>(m.lightmapCount) : 0;
    std::vector<bool> kept(count, false);
    const std::less_equal<const Tex2D*> notAfter;
    for (int32_t i = 0; i < faceCount; ++i) {
        const Tex2D* map = faces[i] ? faces[i]->lightmap : nullptr;
        if (map && count > 0 && notAfter(&m.lightmaps[0], map) && notAfter(map, &m.lightmaps[count - 1]))
            kept[static_cast<size_t>(map - &m.lightmaps[0])] = true;
    }
    materials_.UploadLightmapPages(kept);
}
