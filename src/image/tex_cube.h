// TexCube: a cube map of six square faces, used for sky boxes. The faces
// are read from six image files, brought to one common square size (files
// that differ are rescaled into their slot) and one common pixel format
// (the widest of theirs: a grey or RGB face among RGBA ones is widened), and
// kept one after another in the pixel block, in the order +X, -X, +Y, -Y,
// +Z, -Z.
//
// The upload is that of a 2D texture, six times: each face's levels are
// prepared on the CPU (texture_prep.h: mipmap chain, brightness,
// compression), in an UploadBatch (AddCube) by a job on a load thread, and
// the GL thread hands the finished levels to the driver. In a batch, a
// cube drawn without smaller levels (a sky box) gets level 0 alone,
// uncompressed RGBA (PrepareBaseLevel).
#pragma once

#include <cstddef>

#include "image/tex2d.h"

class JobLog;
struct PreparedTexture;
struct TexturePrepOptions;

class TexCube : public Tex2D {
public:
    // Characters per name slot of the name-list loader.
    static constexpr int kNameSize = 4096;
    static constexpr int kFaces = 6;

    uint32_t GetTarget() const override { return GL_TEXTURE_CUBE_MAP_ARB; }
    // Reads the six faces from a ZIP texture archive (texture_archives.cpp).
    bool Load(const char* fname, const LoadContext& context = {}) override;
    // Reads face i from names[i]. The targets must be the six distinct face
    // targets; they do not reorder anything (file i is face i).
    bool Load(const char (*names)[kNameSize], const uint32_t targets[kFaces], const LoadContext& context = {});
    // Prepares the faces and uploads their mipmap chains into the bound cube
    // map, brightened by the pixel-transfer scale in force.
    bool Apply() override;
    // Pixels and format set, square and not empty.
    bool IsValid() const override;
    void Release() override;
    // Its upload goes to a batch through UploadBatch::AddCube.
    Tex2D* PlainTex2D() override { return nullptr; }

    // The levels of face (0 to 5) from the pixel block; reads nothing but
    // this cube's pixels and writes only out, so load threads may prepare
    // the faces side by side. False after an entry in log when the face
    // cannot be prepared.
    bool PrepareFace(int face, const TexturePrepOptions& options, PreparedTexture& out, JobLog& log) const;
    // The pixels of face (0 to 5) in the pixel block.
    const uint8_t* FacePixels(int face) const {
        return pixels + static_cast<size_t>(face) * GetComponents() * width * height;
    }
    // Uploads six prepared faces into the bound cube map (GL thread); false
    // when the cube is invalid or a face was not prepared, after an entry.
    bool Upload(const PreparedTexture* faces);
    // Whether Upload would take the faces, without an entry.
    bool CanUpload(const PreparedTexture* faces) const;
    // Uploaded: it can be drawn, whether or not it still holds its pixels.
    bool IsReady() const { return ready_; }

    // True when every target lies within the six face targets and none is
    // repeated (a repeat is logged).
    static bool CheckPos(const uint32_t targets[kFaces]);
    // "GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB" ... for face 0 to 5.
    static const char* FaceName(int face);

private:
    bool ready_ = false;
};
