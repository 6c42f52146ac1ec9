// What the frames need of the map's shaders, made once when the map has
// loaded, and the two per-frame steps that use it after the tree walk: the
// faces drawn late, in sort order, and the fog passes.
//
// Faces drawn late are those whose shader is "trans" or sorts after opaque
// (Renderer::Shader::DrawnLate). They are drawn after every other face, by
// ascending sort key (the sort directive's order, or additive for a "trans"
// shader without one), faces of one key in face index order; each is fogged
// right after it is drawn, the faces of the walk before the first of them.
#include <algorithm>
#include <cstddef>

#include "shader/shader.h"
#include "render/face.h"
#include "render/face_batches.h"
#include "render/face_scratch.h"
#include "render/fog.h"
#include "materials/material.h"
#include "render/sky.h"
#include "render/static_geometry.h"
#include "render/renderer.h"

namespace {

const Renderer::Shader* ShaderOf(const Face* face) {
    return face && face->material ? face->material->GetShader() : nullptr;
}

}  // namespace

void Renderer::PrepareShaderFaces() {
    for (int32_t i = 0; i < materials_.materialCount; ++i)
        if (Renderer::Shader* shader = materials_.materials[i].GetShader()) shader->drawDetail = drawDetail;

    lateFaces.clear();
    size_t span = 0;
    for (int32_t i = 0; i < faceCount; ++i) {
        if (!faces[i]) continue;
        span = std::max(span, VertexSpan(*faces[i]));
        const Renderer::Shader* shader = ShaderOf(faces[i]);
        if (shader && !(shader->surfaceFlags & Renderer::Shader::kNoDraw) && shader->DrawnLate())
            lateFaces.push_back(i);
    }
    std::stable_sort(lateFaces.begin(), lateFaces.end(), [this](int32_t a, int32_t b) {
        return ShaderOf(faces[a])->SortKey() < ShaderOf(faces[b])->SortKey();
    });
    // Every face fits the per-frame copies; the skies' domes fit too.
    sky = Sky::Build(*this);
    FaceScratch::Get().Reserve(std::max(span, sky ? sky->LargestDome() : size_t{0}));
    fog = FogVolumes::Build(*this);
}

void Renderer::RenderLateFaces(const Vec3& eye) {
    // From the static buffers, neighbours in this order that share their
    // drawing go together (face_batches.h), unless fog follows each face.
    const bool together = !fog && staticGeometry && staticGeometry->InUse() && faceBatches;
    for (int32_t i : lateFaces) {
        if (!deferredSet.IsSet(i)) continue;
        if (together) {
            faceBatches->DrawLate(*this, i, animationClock, eye);
            continue;
        }
        faces[i]->Render(animationClock, eye);
        if (fog) fog->Apply(*faces[i], i, animationClock, eye);
    }
    if (together) faceBatches->FlushLate(*this, animationClock, eye);
}

void Renderer::FogDrawnFaces(const Vec3& eye) {
    if (!fog) return;
    fog->BeginFrame(eye);
    // First the faces that own the depth where they are seen, fogged
    // together, then those that leave it to what lies behind them, in face
    // order over them: the same order whichever renderer drew the frame.
    const uint8_t* drawn = drawnSet.Bits();
    const int32_t bytes = drawnSet.Size();
    for (const bool together : {true, false}) {
        // Whole bytes of the drawn set are skipped while they are clear.
        for (int32_t byte = 0; drawn && byte < bytes; ++byte) {
            if (drawn[byte] == 0) continue;
            for (int32_t bit = 0; bit < 8; ++bit) {
                const int32_t i = byte * 8 + bit;
                if (i >= faceCount) break;
                if (!(drawn[byte] & (1u << bit)) || !faces[i]) continue;
                const Renderer::Shader* shader = ShaderOf(faces[i]);
                if (shader && (shader->surfaceFlags & Renderer::Shader::kNoDraw)) continue;  // counted, never drawn
                if (FogVolumes::FoggedTogether(*faces[i]) != together) continue;
                if (together)
                    fog->Gather(*faces[i], i, animationClock, eye);
                else
                    fog->Apply(*faces[i], i, animationClock, eye);
            }
        }
        if (together) fog->DrawGathered();
    }
}
