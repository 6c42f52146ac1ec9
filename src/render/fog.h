// FogVolumes: the fog volumes of a map and the fog passes that show them.
//
// A fog volume is a record of the map's effects lump (a shader name, a brush
// and the brush's visible side) whose brush carries a shader with fogParms
// (the brush's own material, else a material of the same name). A point
// seen through the volume is fogged by the length d of the line of sight
// that lies within it: with D the shader's distance to opaque, the fog
// colour covers the point by min(1, d / D). A face is fogged by one more
// pass over its own triangles after it is drawn: the fog colour, blended by
// that cover, depth tested against the face itself and writing no depth.
//
// OpenGL computes the cover at every pixel from two generated texture
// coordinates and a ramp texture made at load: s, the point's depth in
// front of the eye, and t, the point's side of one plane of the volume (the
// surface the eye looks through), in units of the eye's own distance to that
// plane. The part of the line of sight within the volume is the part beyond
// that plane: with the eye outside at height h above it, a point at depth
// u h below it has u / (1 + u) of its line inside; with the eye inside at
// depth h, a point inside has all of it, one at height w h above the plane
// 1 / (1 + w). Two ramps hold min(1, s f) for those two fractions f; a frame
// only sets the coordinates' planes. The cover at the distance along the
// line of sight is that at the depth times the ratio of the distance to the
// depth, which depends on the direction alone: a second texture unit
// multiplies the cover by that ratio, from a cube map made at load looked
// up by the fragment's position in the eye's frame, and OpenGL's clamp to 1
// keeps min(1, ...). Without a second unit or cube maps the depth stands
// for the distance, as in OpenGL's own fog.
//
// The plane: with the eye outside the volume, the side the eye lies
// farthest in front of; with the eye inside, the record's visible side.
//
// Which faces a volume can touch is decided per face by boxes: the box of
// the face's vertices and the eye together must meet the volume's box, or
// the eye must be inside the volume. The faces drawn from the World's static
// buffers are fogged together, one draw call per volume and face state
// (cull mode, polygon offset); every other face alone.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.h"
#include "render/renderer.h"

class Face;
class StaticGeometry;

class FogVolumes {
public:
    struct Box {
        Vec3 mins, maxs;
    };
    struct Volume {
        std::vector<Plane> planes;  // the brush's sides; inside, every plane value is 0 or below
        int32_t visibleSide = 0;    // of planes
        Box box;
        Vec3 color;
        float distance = 1;  // distance to opaque
    };

    FogVolumes() = default;
    // Deletes the ramps; the context they were made in must be current.
    ~FogVolumes();
    FogVolumes(const FogVolumes&) = delete;
    FogVolumes& operator=(const FogVolumes&) = delete;

    // The fog volumes of a loaded World, with the box of every face and the
    // ramps; null when the map has none. Records of other effects are
    // skipped; a fog record that names a brush the map does not have is
    // logged and skipped.
    static std::unique_ptr<FogVolumes> Build(const Renderer& world);

    // Which volumes hold the eye, and the planes of their coordinates, once
    // per frame before any fog pass.
    void BeginFrame(const Vec3& eye);
    // The fog passes of face index (the face as it is drawn, deformed by
    // its shader for the time), drawn now.
    void Apply(Face& face, int32_t index, uint32_t clock, const Vec3& eye);
    // Whether a face is fogged with others (Gather): it has a range in the
    // static buffers, its shader moves no vertex, and it owns the depth
    // where it is seen, so that its pass covers no other face's.
    static bool FoggedTogether(const Face& face);
    // Like Apply, but a face fogged together that is drawn from the static
    // buffers as stored waits for DrawGathered, which fogs all of them.
    void Gather(Face& face, int32_t index, uint32_t clock, const Vec3& eye);
    void DrawGathered();

    // The length of the segment from a to b that lies inside the volume.
    static float LengthInside(const Volume& volume, const Vec3& a, const Vec3& b);

    const std::vector<Volume>& Volumes() const { return volumes_; }

    // The ramps: kRampDepth columns of s over kRampReach distances to
    // opaque, kRampRows rows of t over kRampHeights eye distances.
    static constexpr int kRampDepth = 128;
    static constexpr int kRampRows = 256;
    static constexpr float kRampReach = 8;
    static constexpr float kRampHeights = 16;
    // The cube map of the ratio of distance to depth: kRadialSize texels a
    // side, holding the ratio over kRadialScale, which the pass scales back.
    static constexpr int kRadialSize = 32;
    static constexpr float kRadialScale = 2;

private:
    // A face state of the gathered faces: cull mode (back, front, none)
    // times polygon offset.
    static constexpr int kStates = 6;
    struct Frame {
        bool eyeInside = false;
        Plane t;  // t's plane, in the World's frame
    };
    struct Gathered {
        std::vector<GLsizei> counts;
        std::vector<const void*> offsets;
        int32_t ranges = 0;
        int64_t end = -1;  // where the last range ends, to join the next
    };

    bool Touches(int32_t index, size_t volume, const Vec3& eye) const;
    void SetUp(size_t volume, int state) const;
    void TearDown() const;

    std::vector<Volume> volumes_;
    std::vector<Frame> frame_;        // per volume, this frame
    std::vector<Box> faceBoxes_;      // per face index
    std::vector<Gathered> gathered_;  // per volume and state, sized at load
    const StaticGeometry* geometry_ = nullptr;
    GLuint ramps_[2] = {0, 0};  // eye outside, eye inside
    GLuint radial_ = 0;         // the ratio's cube map, or none
};
