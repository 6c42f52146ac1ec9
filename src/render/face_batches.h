// FaceBatches: how a frame that draws from the World's static buffers
// (static_geometry.h) draws the opaque faces the tree walk met: the walk
// collects them, then they are drawn near to far in few draw calls and
// fewer changes of state.
//
// The faces are grouped once, when the map has loaded, by what their
// drawing sets up: faces without shader by their texture, faces of a shader
// whose passes they can share (ShaderSharesPasses) by their material; and
// within a group into sets by their light map, where the drawing binds it.
// Each group is drawn as one face (a FaceBatch) through the same drawing as
// a single face (Face::Render), so that one set-up of every pass serves all
// its faces: a pass that binds the light map takes one draw call per set,
// the set's light map bound, and any other pass one draw call over the
// index ranges of the whole group. A frame then takes at most as many draw
// calls as it draws sets and passes. Every other face (a shader that must
// be drawn face by face, a billboard, a face without range) is drawn alone.
//
// Near to far: the walk meets the faces from back to front, so the frame
// goes through the collected faces backwards. The first face of a group met
// that way places the whole group in the frame's drawing order, the first
// face of a light map its light map in the group's, and each light map's
// faces follow in that same order; a face drawn alone keeps its place.
// Hidden fragments then mostly fail the depth test before they are shaded.
// Opaque faces write depth, so their order changes nothing but which of two
// fragments at exactly the same depth stays.
//
// A face whose colour does not follow from the nearest depth
// (ShaderKeepsWalkPlace: a flare added over what is behind it, which writes
// no depth; a sky face, which writes depth and no colour) is the exception:
// what the walk drew before it stays seen through it, and what the walk
// draws after it covers it or is hidden by it. It keeps its place in the
// walk's order: the faces collected before it are drawn (near to far, in
// groups) before it, those after it after it.
//
// The translucent faces drawn after everything keep their order (DrawLate):
// only faces next to each other in it that share a light map and a shader
// of one pass are drawn by one call, which draws them in that same order.
//
// Every list is sized when the map loads; a frame only fills them.
#pragma once

#include <cstdint>
#include <vector>

#include <GL/gl.h>

#include "core/math.h"
#include "render/face.h"

class FaceBatches;
class StaticGeometry;

// Whether the faces of a shader can be drawn together, one set-up of each
// pass for all of them: every pass draws the geometry as the map stores it,
// with one state for all the faces. Deformations and passes whose
// coordinates or colours the CPU computes per vertex (StageDrawsFromCopy)
// draw each face from its own copy, and a noise wave draws a value of its
// own for every face it colours: such faces are drawn one by one.
bool ShaderSharesPasses(const Renderer::Shader& shader);
// Whether a pass of the shader binds the face's light map ("map $lightmap").
bool ShaderBindsLightmap(const Renderer::Shader& shader);
// Whether the faces of a shader must be drawn where the walk meets them:
// their first pass writes no depth, or tests depth its own way, or they
// write depth and no colour (the sky's). (The faces
// of any other shader that shares its passes are drawn pass by pass for
// several at once, which leaves each later pass over a face to meet that
// face's own depth.)
bool ShaderKeepsWalkPlace(const Renderer::Shader& shader);

// The faces of one group drawn as one face: the group's material, the light
// map of its first faces, and through its owner the index ranges of all its
// faces, light map by light map.
//
// Its client arrays all point at the same places of the vertex buffer, so
// they are left on from one group to the next: an array the drawing turns
// off stays on in OpenGL (unused, or, the colour array, turned off before
// the next draw) until the same array is wanted again, which then costs
// nothing, or until Settle turns off every array left on.
class FaceBatch : public Face {
public:
    void Draw(const Vec3& arg) override;
    int32_t TriangleCount() const override { return 0; }
    bool IsListable() const override { return false; }
    // Notes the unit a pass binds the light map on, for Draw.
    void BindLightmap(bool on, uint32_t unit) override;
    void VertexArray(bool on) override { Keep(kVertex, on, 0); }
    void NormalArray(bool on) override { Keep(kNormal, on, 0); }
    void ColorArray(bool on) override { Keep(kColor, on, 0); }
    void LightmapCoordArray(bool on, uint32_t unit) override;
    void TexCoordArray(bool on, uint32_t unit) override;
    // Turns off in OpenGL every array the batches left on.
    void Settle();

    // The group drawn next: its first light map's faces, and its index
    // ranges, by the owner.
    void SetGroup(const FaceBatches* owner, int32_t firstLightmap, int32_t ranges) {
        owner_ = owner;
        first_ = firstLightmap;
        ranges_ = ranges;
    }

private:
    enum : int { kVertex, kNormal, kColor, kCoords };  // kCoords + client unit
    static constexpr int kArrays = kCoords + 8;
    enum : int8_t { kOff = -1, kLightmapCoords = 1, kTexCoords = 2 };
    struct ArrayState {
        int8_t on = kOff;     // what OpenGL has: off, or the field it points at
        bool wanted = false;  // what the drawing asked for last
    };
    // Array a on with field (0 for the arrays with only one), or off.
    void Keep(int a, bool on, int8_t field, uint32_t unit = 0);
    void Apply(int a, bool on, int8_t field, uint32_t unit);

    const FaceBatches* owner_ = nullptr;
    int32_t first_ = -1;
    int32_t ranges_ = 0;
    bool lightmapBound_ = false;
    uint32_t lightmapUnit_ = 0;
    ArrayState arrays_[kArrays];
};

class FaceBatches {
public:
    // Groups the World's faces and sizes the lists of a frame.
    void Build(const Renderer& world, const StaticGeometry& geometry);
    void Release();

    // During the walk: face i, counted and marked handled, is drawn by Draw.
    void Collect(int32_t face) {
        if (collected_ < static_cast<int32_t>(visible_.size())) visible_[static_cast<size_t>(collected_++)] = face;
    }
    // After the walk: draws the collected faces near to far, and empties the
    // list.
    void Draw(Renderer& world, uint32_t clock, const Vec3& eye);
    // Draws face i after the faces handed before it (the translucent pass),
    // keeping back a face that the next one may be drawn with; FlushLate
    // draws what is kept back.
    void DrawLate(Renderer& world, int32_t face, uint32_t clock, const Vec3& eye);
    void FlushLate(Renderer& world, uint32_t clock, const Vec3& eye);

    // For FaceBatch::Draw: the index ranges of a group, light map after
    // light map from the first, each light map bound on unit first when
    // lightmaps is set; otherwise all of them in one call.
    void DrawRanges(int32_t firstLightmap, int32_t ranges, bool lightmaps, uint32_t unit) const;

    // For tests and benchmarks: groups made at load, and of the last frame
    // the groups drawn after the walk, the sets of one group's faces with
    // one light map drawn (the translucent ones included), and the faces
    // drawn alone.
    int32_t GroupCount() const { return static_cast<int32_t>(groups_.size()); }
    int32_t LastGroupsDrawn() const { return lastGroups_; }
    int32_t LastSetsDrawn() const { return lastSets_; }
    int32_t LastFacesAlone() const { return lastAlone_; }

private:
    static constexpr int32_t kAlone = -1;  // no entry: drawn by itself

    struct Group {
        Material* material = nullptr;  // the drawing's material (none for faces without texture)
        bool lightmapped = false;      // its faces have light maps
        bool onePass = false;          // drawn in one pass: without shader, or a shader of one stage
        // Of a frame's run: faces met (0 between runs), the light maps met,
        // first to last, linked through Lightmap::next.
        int32_t size = 0;
        int32_t first = -1, last = -1;
    };
    // The faces of a group that have one light map.
    struct Lightmap {
        Tex2D* texture = nullptr;
        int32_t group = 0;
        // Of a frame's run: faces met (0 between runs), where they are in
        // ordered_, the next light map of the group, and where its index
        // ranges are in counts_ and offsets_.
        int32_t size = 0;
        int32_t start = 0, fill = 0;
        int32_t next = -1;
        int32_t firstRange = 0, ranges = 0;
    };

    // The collected faces from first to end - 1 (in the walk's order), near
    // to far.
    void DrawRun(Renderer& world, int32_t first, int32_t end, uint32_t clock, const Vec3& eye);
    void DrawGroup(Renderer& world, Group& group, uint32_t clock, const Vec3& eye);

    std::vector<int32_t> lightmapOf_;  // per face: its entry of lightmaps_, or kAlone
    std::vector<uint8_t> walkPlace_;   // per face: drawn where the walk met it
    std::vector<Group> groups_;
    std::vector<Lightmap> lightmaps_;
    std::vector<int32_t> visible_;  // the walk's faces, back to front
    int32_t collected_ = 0;
    std::vector<int32_t> ordered_;   // a run's grouped faces, light map after light map
    std::vector<int32_t> sequence_;  // drawing order: group g as g, face f alone as -(f + 1)
    std::vector<GLsizei> counts_;    // index ranges of one group's draws
    std::vector<const void*> offsets_;
    const StaticGeometry* geometry_ = nullptr;
    FaceBatch batch_;
    int32_t lateEntry_ = kAlone;  // the light-map entry of the faces DrawLate kept back
    int32_t lateCount_ = 0;       // how many, at the start of ordered_
    int32_t lastGroups_ = 0, lastAlone_ = 0, lastSets_ = 0;
};
