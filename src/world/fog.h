// FogVolumes: the fog volumes of a map and the fog passes that show them.
//
// A fog volume is a record of the map's effects lump (a shader name, a brush
// and the brush's visible side) whose brush carries a shader with fogParms
// (the brush's own material, else a material of the same name). Every point
// seen through the volume, from inside it or from outside, is fogged by the
// length of the line of sight that lies within the brush: with d that
// length and D the shader's distance to opaque, the fog colour covers the
// point by min(1, d / D). A face is fogged by one more pass over it, after
// it is drawn: the fog colour, blended by that cover, depth tested against
// the face itself (pulled a little toward the eye) and writing no depth.
// The cover is computed at the corners of the face's triangles cut into
// smaller ones, at most kStep apart (kMaxCuts pieces along an edge), and
// interpolated between them.
//
// Which faces a volume can touch is decided per face by boxes: the box of
// the face's vertices and the eye together must meet the volume's box, or
// the eye must be inside the volume; the cover is computed only for those.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.h"
#include "world/world.h"

class Face;

class FogVolumes {
public:
    struct Box {
        Vec3 mins, maxs;
    };
    struct Volume {
        std::vector<Plane> planes;  // the brush's sides; inside, every plane value is 0 or below
        Box box;
        Vec3 color;
        float distance = 1;  // distance to opaque
    };

    // The fog volumes of a loaded World, with the box of every face; null
    // when the map has none. Records of other effects are skipped; a fog
    // record that names a brush the map does not have is logged and skipped.
    static std::unique_ptr<FogVolumes> Build(const World& world);

    // Which volumes hold the eye, once per frame before any fog pass.
    void BeginFrame(const Vec3& eye);
    // The fog passes of face index (the face as it is drawn, deformed by
    // its shader for the time).
    void Apply(Face& face, int32_t index, uint32_t clock, const Vec3& eye) const;

    // The length of the segment from a to b that lies inside the volume.
    static float LengthInside(const Volume& volume, const Vec3& a, const Vec3& b);

    const std::vector<Volume>& Volumes() const { return volumes_; }

    static constexpr float kStep = 64;
    static constexpr int kMaxCuts = 8;
    // Vertices of the cut triangles of one face at most; a face that would
    // need more is cut less.
    static constexpr size_t kMaxVertices = 1 << 15;

    struct FogVertex {
        float position[3];
        uint8_t color[4];
    };

private:
    void Pass(Face& face, const Volume& volume, const Vec3& eye) const;

    std::vector<Volume> volumes_;
    std::vector<uint8_t> eyeInside_;           // per volume, this frame
    std::vector<Box> faceBoxes_;               // per face index
    mutable std::vector<FogVertex> vertices_;  // the cut triangles of the face being fogged, sized at load
};
