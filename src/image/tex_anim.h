// TexAnim: a texture whose image changes with time. The frames are held as
// one volume texture (a Tex3D whose slices are the frames, picked by moving
// the r coordinate through the texture matrix) or, where the driver cannot
// take a volume of that depth, as an array of Tex2D of which one is bound at
// a time. It keeps no clock: whoever draws it hands down the time the frame
// is picked for (the renderer's animation clock, the sum of the frame times
// the shell measured).
#pragma once

#include <memory>

#include "image/tex2d.h"
#include "image/tex3d.h"

class TexAnim : public Texture {
public:
    TexAnim() = default;
    ~TexAnim() override;

    float rate = 12.0f;  // frames per millisecond
    int32_t frameCount = 0;

    // Kind value that tells the stage renderer a texture is animated.
    static constexpr uint32_t kKindAnimated = 5;

    uint32_t GetTarget() const override;
    // Reads the frames from a ZIP texture archive (texture_archives.cpp).
    bool Load(const char* fname, const LoadContext& context = {}) override;
    // Reads count frames; name i starts at names + i * stride.
    bool Load(const char* names, int32_t count, int32_t stride, const LoadContext& context = {});
    bool Apply() override;
    bool IsValid() const override;
    // Binds the first frame (the one Create gives the filters and wraps).
    void Bind() override;
    // Binds the frame that clock (milliseconds) selects.
    void BindAt(uint32_t clock);
    // Texture::Use(true, unit) for the frame that clock selects.
    void UseAt(uint32_t clock, uint32_t unit);
    uint8_t* GetPixels() const override;
    uint32_t GetPixelFormat() const override;
    uint32_t GetType() const override;
    void Release() override;
    uint32_t GetInternalFormat() const override;
    uint32_t GetKind() const override { return kKindAnimated; }

    // Load; bind the current frame; filters and the three wrap modes (they
    // reach the bound frame only); Apply; UnbindFrames. With the context's
    // batch a volume is handed to the batch after the load instead.
    bool Create(const char* names, int32_t count, int32_t stride, int32_t wrapS, int32_t wrapT, int32_t wrapR,
                int32_t minFilter, int32_t magFilter, const LoadContext& context = {});
    using Texture::Create;
    // Frequency in frames per second; the rate is kept within 0 to 100
    // frames per millisecond.
    void SetRate(float frequency);
    // Unbinds the frame array or the volume and resets the texture matrix.
    void UnbindFrames();

    // The inner texture: the first frame of the array, or the volume; null
    // when empty.
    Texture* Inner() const;
    Tex2D* Frames() const { return frames_.get(); }
    Tex3D* Volume() const { return volume_.get(); }

private:
    std::unique_ptr<Tex2D[]> frames_;  // frame array, frameCount entries
    std::unique_ptr<Tex3D> volume_;
};
