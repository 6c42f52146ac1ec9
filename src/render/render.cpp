// Drawing the map once per frame from the eye: find the eye's leaf, walk the
// tree from back to front, skip every leaf that the visibility rows or the
// view frustum rule out, draw each reachable face once (plain faces by their
// display list, shader faces through the stage renderer), keep the
// translucent shader faces for a second pass in sort order, and count what
// was drawn. The sky and the fog go after the walk and the models. Every
// input comes with the FrameView (the frustum from its clip matrix, the
// sprites' axes from its view matrix, the time the faces animate by); the
// counts go back as FrameStats, for the caller to show.
//
// Nothing here allocates: the frustum lives on the stack and the two face
// sets were sized at load time and are only zeroed.
//
// The loader has already checked every node, plane, leaf and leaf-face range
// (Renderer::CheckReferences) and every face's vertex and index ranges
// (Renderer::LoadFaces). The walk still compares each reference with its array
// and meets each node and leaf at most once (level/tree_walk.h), so that
// neither the order of the nodes, nor nodes and leafs with several parents,
// nor a World changed by other means can make it read outside an array, loop
// or walk a leaf twice. Leaf-face values are the one thing the loader leaves
// to the walk: a bad one is skipped, and logged the first time it is met.
//
// Brush models are drawn after the walk, each moved to its entity's origin;
// the walk leaves their faces to them.
//
// With the static buffers (useStaticBuffers, and buffers made at load) the
// walk, the culling and the counting are the same, but the walk only
// collects the opaque faces it would have drawn; they are drawn right after
// it, near to far and in groups (face_batches.h), and every face drawn that
// frame (models and translucent faces too) takes its geometry from the
// buffers where it has a range.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include <GL/gl.h>

#include "core/log.h"
#include "gfx/gl_extensions.h"
#include "materials/material.h"
#include "shader/shader.h"
#include "view/frustum.h"
#include "render/face.h"
#include "render/deform.h"
#include "render/face_batches.h"
#include "render/sky.h"
#include "render/static_geometry.h"
#include "render/renderer.h"

namespace {

// The leaf of a negative reference; -(ref + 1) cannot overflow for ref < 0.
int32_t LeafOf(int32_t ref) { return -(ref + 1); }

// Counters wrap instead of overflowing on absurd maps.
void AddTo(int32_t& counter, int32_t amount) {
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(amount));
}

// The shader that decides how a non-listable face is handled, if any.
const Renderer::Shader* ShaderOf(const Face& face) { return face.material ? face.material->GetShader() : nullptr; }

}  // namespace

FrameStats Renderer::Render(const FrameView& view) {
    animationClock = view.time;
    frameStats = FrameStats{};
    const Vec3 eye = view.eye;
    const int eyeLeafIndex = level_.FindLeaf(eye);
    const Leaf* eyeLeaf = eyeLeafIndex >= 0 ? &level_.leafs[eyeLeafIndex] : nullptr;
    frameStats.leaf = eyeLeafIndex;
    frameStats.cluster = eyeLeaf ? eyeLeaf->cluster : -1;
    frameStats.clustersSeen = ClustersSeen(frameStats.cluster);
    if (faceCount < 1) return frameStats;
    Face::untexturedGrey = FrameDarkening();
    SetFrameViewAxes(ViewAxesOf(view.view));
    FaceSubmitter& submitter = DrawsFromBuffers() ? static_cast<FaceSubmitter&>(buffers_) : lists_;

    Frustum frustum;
    frustum.ExtractFrom(view.viewProjection);

    drawnSet.Zero();
    deferredSet.Zero();

    glColor3f(1.0f, 1.0f, 1.0f);
    if (GlExtensions::Get().maxTextureUnits < 2) glEnable(GL_BLEND);
    // Every later pass over a face must pass the depth test of the first.
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);

    submitter.BeginFrame(*this);
    submitter_ = &submitter;
    glEnable(GL_CULL_FACE);
    RenderNode(0, eyeLeaf, eye, frustum);
    submitter.AfterWalk(*this, animationClock, eye);
    RenderModels(eye, frustum);
    // The skies over the pixels of their faces that the world left seen.
    if (sky) sky->Render(*this, frustum, animationClock, eye);

    // Fog over what the walk drew, then the faces kept for after everything
    // opaque, in sort order (shader_faces.cpp).
    FogDrawnFaces(eye);
    RenderLateFaces(eye);
    submitter.EndFrame(*this);
    submitter_ = &lists_;
    if (tools.AnyOn()) DrawMapTools(*this, eye);

    glFrontFace(GL_CCW);

    frameStats.drawn = true;
    submitter.Count(*this, frameStats);
    return frameStats;
}

int32_t Renderer::ClustersSeen(int32_t cluster) {
    if (cluster < 0) return 0;
    if (cluster != countedCluster) {
        countedClustersSeen = 0;
        for (int32_t c = 0; c < level_.visClusterCount; ++c)
            countedClustersSeen += level_.IsClusterVisible(cluster, c) ? 1 : 0;
        countedCluster = cluster;
    }
    return countedClustersSeen;
}

void Renderer::RenderNode(int32_t ref, const Leaf* eyeLeaf, const Vec3& eye, const Frustum& frustum) {
    // The far side of each plane first, then the near side, so faces are
    // submitted from back to front: the near child goes on the stack below
    // the far one, which is then walked to the end before the near one.
    const Node* const nodes = level_.nodes.data();
    const Plane* const planes = level_.planes.data();
    const int32_t nodeCount = Count(level_.nodes), planeCount = Count(level_.planes);
    const NodeBox* const boxes = nodeBoxes.data();
    const bool culled = Count(nodeBoxes) == nodeCount;
    walk.BeginWalk();
    walk.Push(ref);
    while (!walk.Empty()) {
        const int32_t r = walk.Pop();
        if (r < 0) {
            RenderLeaf(LeafOf(r), eyeLeaf, eye, frustum);
            continue;
        }
        if (r >= nodeCount) continue;
        const Node& node = nodes[r];
        if (node.plane < 0 || node.plane >= planeCount) continue;
        if (culled && !frustum.IsBoxVisible(boxes[r].min, boxes[r].max)) continue;
        const bool eyeInFront = planes[node.plane].PlaneValue(eye) > 0;
        walk.Push(eyeInFront ? node.children[0] : node.children[1]);  // near
        walk.Push(eyeInFront ? node.children[1] : node.children[0]);  // far
    }
}

void Renderer::MakeNodeBoxes() {
    const int32_t nodeCount = Count(level_.nodes), leafCount = Count(level_.leafs);
    const float inf = std::numeric_limits<float>::infinity();
    nodeBoxes.assign(static_cast<size_t>(nodeCount), NodeBox{Vec3(inf, inf, inf), Vec3(-inf, -inf, -inf)});
    if (nodeCount < 1) return;
    // Depth first from the root: a node is closed once both children are;
    // 0 not met, 1 open (its children below it on the stack), 2 closed.
    std::vector<uint8_t> state(static_cast<size_t>(nodeCount), 0);
    std::vector<int32_t> stack;
    stack.reserve(2 * static_cast<size_t>(nodeCount) + 1);
    stack.push_back(0);
    const auto grow = [](NodeBox& box, const Vec3& min, const Vec3& max) {
        box.min = Vec3(std::min(box.min.x, min.x), std::min(box.min.y, min.y), std::min(box.min.z, min.z));
        box.max = Vec3(std::max(box.max.x, max.x), std::max(box.max.y, max.y), std::max(box.max.z, max.z));
    };
    while (!stack.empty()) {
        const int32_t r = stack.back();
        if (state[r] == 2) {
            stack.pop_back();
            continue;
        }
        const Node& node = level_.nodes[r];
        if (state[r] == 0) {
            state[r] = 1;
            for (const int32_t child : node.children)
                if (child >= 0 && child < nodeCount && state[child] == 0) stack.push_back(child);
            continue;
        }
        stack.pop_back();
        state[r] = 2;
        NodeBox& box = nodeBoxes[r];
        for (const int32_t child : node.children) {
            if (child < 0) {
                const int32_t leaf = LeafOf(child);
                if (leaf >= leafCount) continue;
                const Leaf& l = level_.leafs[leaf];
                grow(box,
                     Vec3(static_cast<float>(l.mins[0]), static_cast<float>(l.mins[1]), static_cast<float>(l.mins[2])),
                     Vec3(static_cast<float>(l.maxs[0]), static_cast<float>(l.maxs[1]), static_cast<float>(l.maxs[2])));
            } else if (child < nodeCount && state[child] == 2) {
                grow(box, nodeBoxes[child].min, nodeBoxes[child].max);
            }
        }
    }
}

void Renderer::RenderLeaf(int32_t index, const Leaf* eyeLeaf, const Vec3& eye, const Frustum& frustum) {
    if (index < 0 || index >= Count(level_.leafs) || !eyeLeaf) return;
    const Leaf& leaf = level_.leafs[index];
    const Vec3 min(static_cast<float>(leaf.mins[0]), static_cast<float>(leaf.mins[1]),
                   static_cast<float>(leaf.mins[2]));
    const Vec3 max(static_cast<float>(leaf.maxs[0]), static_cast<float>(leaf.maxs[1]),
                   static_cast<float>(leaf.maxs[2]));

    if (!level_.IsClusterVisible(eyeLeaf->cluster, leaf.cluster)) return;
    if (!frustum.IsBoxVisible(min, max)) return;
    if (leaf.leafFace < 0 || leaf.leafFaceCount < 0 ||
        static_cast<int64_t>(leaf.leafFace) + leaf.leafFaceCount > Count(level_.leafFaces))
        return;

    const int32_t* const leafFaces = level_.leafFaces.data();
    const BitFlagMgr& modelFaces = level_.modelFaces;
    for (int32_t k = 0; k < leaf.leafFaceCount; ++k) {
        const int32_t entry = leaf.leafFace + k;
        const int32_t i = leafFaces[entry];
        if (i < 0 || i >= faceCount || !faces[i]) {
            // Once per entry, not every frame: the log of a bad map would
            // otherwise grow for as long as it is viewed.
            if (entry < 8 * loggedLeafFaces.Size() && loggedLeafFaces.Insert(entry))
                LogEntry("[World::RenderLeaf] idx is invalid");
            continue;
        }
        if (drawnSet.IsSet(i)) continue;
        if (modelFaces.Size() > 0 && modelFaces.IsSet(i)) continue;  // drawn where its model stands
        DrawFace(i, eye, true);
    }
}

bool Renderer::DrawsFromBuffers() const { return BufferSubmitter::Ready(*this); }

void Renderer::DrawFace(int32_t i, const Vec3& eye, bool inWalk) {
    Face& face = *faces[i];
    // Hidden by its entry's flags: neither drawn nor counted, by either renderer.
    if (face.material && face.material->IsNoDraw()) return;
    if (face.GetType() == Face::kPatch) AddTo(frameStats.patches, 1);
    AddTo(frameStats.triangles, face.TriangleCount());
    // A face of the walk may be kept by the frame's submitter for later;
    // any other is drawn at once.
    if (face.IsListable()) {
        if (!inWalk || !submitter_->Collect(i)) {
            if (displayListBase != 0)
                glCallList(displayListBase + static_cast<GLuint>(i));
            else
                face.DrawDefault(Vec3(0, 0, 0));  // what its list would hold
        }
        drawnSet.Insert(i);
    } else {
        const Renderer::Shader* shader = ShaderOf(face);
        if (shader && (shader->surfaceFlags & Renderer::Shader::kNoDraw)) {
            drawnSet.Insert(i);  // counted, never drawn
        } else if (inWalk && shader && sky && shader->IsSky()) {
            drawnSet.Insert(i);  // drawn by its sky (sky.h), after the opaque world
        } else if (inWalk && shader && shader->DrawnLate()) {
            deferredSet.Insert(i);  // drawn once, in the second pass
        } else {
            if (!inWalk || !submitter_->Collect(i)) face.Render(animationClock, eye);
            drawnSet.Insert(i);
        }
    }
    AddTo(frameStats.faces, 1);
}

void Renderer::RenderModels(const Vec3& eye, const Frustum& frustum) {
    for (const BrushModel& model : level_.brushModels) {
        if (!frustum.IsBoxVisible(model.mins, model.maxs)) continue;
        glPushMatrix();
        glTranslatef(model.origin.x, model.origin.y, model.origin.z);
        // Faces turned to the eye (billboards) see it from the model's frame.
        const Vec3 modelEye = eye - model.origin;
        // The model's translucent faces follow its opaque ones here, while
        // its offset is in place, instead of waiting for the second pass.
        for (bool translucent : {false, true}) {
            for (int32_t i = model.firstFace; i < model.firstFace + model.faceCount; ++i) {
                if (!faces[i] || drawnSet.IsSet(i)) continue;
                const Renderer::Shader* shader = faces[i]->IsListable() ? nullptr : ShaderOf(*faces[i]);
                const bool isTranslucent = shader && shader->DrawnLate();
                if (isTranslucent == translucent) DrawFace(i, modelEye, false);
            }
        }
        glPopMatrix();
    }
}
