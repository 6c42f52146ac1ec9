// TexAnim: loading the frames as a volume or a frame array, choosing the
// frame from the clock when bound, and the upload of every frame.
#include "image/tex_anim.h"

#include <GL/gl.h>

#include <new>
#include <string>

#include "core/err_msg.h"
#include "core/log.h"
#include "gfx/gl_extensions.h"
#include "image/upload_batch.h"

namespace {

// Plays a sequence of images as one texture, stored either as a volume or as an array of 2D
// textures. Load picks the storage from the frame count and the driver, and after a successful
// load exactly one of frames_ and volume_ is set; the getters and the unbinding go through Inner,
// which returns whichever it is. BindAt turns a clock value into an array index or an r offset.
// Create ties the steps together: load, bind, parameters, upload, unbind, or a hand-over to the
// batch.
bool IsPowerOfTwo(int32_t n) { return n >= 0 && (n & (n - 1)) == 0; }

// Uploads one texture bound on its own, leaving it unbound and disabled.
bool ApplyBound(Texture& texture) {
    // Apply uploads to the texture that is bound, so the bind has to come first.
    texture.Enable();
    texture.Bind();
    const bool ok = texture.Apply();
    texture.Unbind();
    texture.Disable();
    return ok;
}

}  // namespace

TexAnim::~TexAnim() { TexAnim::Release(); }

Texture* TexAnim::Inner() const {
    // For an array, frame 0 answers for all frames, whose sizes may differ because each file is
    // loaded by itself.
    if (frames_) return &frames_[0];
    return volume_.get();
}

uint32_t TexAnim::GetTarget() const { return Inner() ? Inner()->GetTarget() : 0; }
uint8_t* TexAnim::GetPixels() const { return Inner() ? Inner()->GetPixels() : nullptr; }
uint32_t TexAnim::GetPixelFormat() const { return Inner() ? Inner()->GetPixelFormat() : 0; }
uint32_t TexAnim::GetType() const { return Inner() ? Inner()->GetType() : 0; }
uint32_t TexAnim::GetInternalFormat() const { return Inner() ? Inner()->GetInternalFormat() : 0; }

void TexAnim::Release() {
    frames_.reset();
    volume_.reset();
    frameCount = 0;
}

bool TexAnim::IsValid() const {
    if (frames_) {
        for (int32_t i = 0; i < frameCount; ++i)
            if (!frames_[i].IsValid()) return false;
        return frameCount > 0;
    }
    return volume_ && volume_->IsValid();
}

void TexAnim::SetRate(float frequency) {
    // The frequency is per second and the clock in milliseconds: 30 frames per second become 0.03
    // frames per millisecond.
    rate = frequency * 0.001f;
    if (!(rate >= 0.0f)) rate = 0.0f;  // also a NaN frequency
    if (rate > 100.0f) rate = 100.0f;
}

bool TexAnim::Load(const char* names, int32_t count, int32_t stride, const LoadContext& context) {
    // Frames held from an earlier load would otherwise be lost.
    Release();
    try {
        if (stride < 1) throw ErrMsg("invalid string length");
        if (count < 1) throw ErrMsg("invalid number of files");
        if (!names) throw ErrMsg("fname is NULL");
        // Six frames on a driver limited to powers of two become six Tex2D objects; eight frames,
        // or six on a driver without that limit, become one volume.
        if (!IsPowerOfTwo(count) && !GlExtensions::Get().gl_arb_texture_non_power_of_two) {
            // The nothrow form returns null, which is turned into an ErrMsg, the one exception
            // type the handler below catches.
            frames_.reset(new (std::nothrow) Tex2D[static_cast<size_t>(count)]);
            if (!frames_) throw ErrMsg("Failed to allocate the array of 2D textures");
            frameCount = count;
            for (int32_t i = 0; i < count; ++i) {
                const char* name = names + static_cast<size_t>(i) * static_cast<size_t>(stride);
                if (!frames_[i].Load(name, context)) throw ErrMsg(std::string("cannot load Tex2D ") + name);
            }
        } else {
            volume_.reset(new (std::nothrow) Tex3D);
            if (!volume_) throw ErrMsg("Failed to allocate the 3D texture");
            if (!volume_->Load(names, count, stride, context)) throw ErrMsg("Failed to read the 3D texture");
        }
        frameCount = count;
        return true;
    } catch (const ErrMsg& e) {
        Release();
        return LogFail("TexAnim::Load", e.Message());
    }
}

void TexAnim::Bind() { BindAt(0); }

void TexAnim::UseAt(uint32_t clock, uint32_t unit) {
    // Enabling, the binding and the texture matrix all belong to a texture unit, so the unit is
    // chosen first.
    SetUnit(unit);
    Enable();
    BindAt(clock);
}

void TexAnim::BindAt(uint32_t clock) {
    Texture* inner = Inner();
    if (!inner) return;
    inner->Enable();
    // Formed in single precision, like the rate itself.
    const float frames = static_cast<float>(clock) * rate;
    if (frames_) {
        // At 0.03 frames per millisecond and clock 1050, frames is 31.5; it is cut to 31, and with
        // six frames the remainder picks frame 1.
        const uint64_t frame = static_cast<uint64_t>(frames) % static_cast<uint64_t>(frameCount);
        frames_[frame].Bind();
    } else {
        // The same 31.5 in a volume of eight gives r = 3.9375. With a repeating r wrap only 0.9375
        // counts, the centre of slice 7.
        const float r = frames / static_cast<float>(frameCount);
        volume_->Bind();
        glMatrixMode(GL_TEXTURE);
        // Starting from the identity keeps the offsets of successive binds from adding up.
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, r);
        glMatrixMode(GL_MODELVIEW);
    }
}

bool TexAnim::Apply() {
    try {
        if (!IsValid()) throw ErrMsg("invalid texture");
        if (frames_) {
            for (int32_t i = 0; i < frameCount; ++i)
                if (!ApplyBound(frames_[i])) throw ErrMsg("Cannot apply a 2d texture");
        } else {
            if (!ApplyBound(*volume_)) throw ErrMsg("Cannot apply 3d texture");
        }
        return true;
    } catch (const ErrMsg& e) {
        // One failed frame drops the whole animation, including frames already uploaded.
        Release();
        return LogFail("TexAnim::Apply", e.Message());
    }
}

void TexAnim::UnbindFrames() {
    Texture* inner = Inner();
    if (!inner) return;
    // Bind moved the r coordinate of a volume through the texture matrix;
    // leaving that translation behind would shift the next texture drawn
    // on this unit.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    inner->Unbind();
}

bool TexAnim::Create(const char* names, int32_t count, int32_t stride, int32_t wrapS, int32_t wrapT, int32_t wrapR,
                     int32_t minFilter, int32_t magFilter, const LoadContext& context) {
    if (!Load(names, count, stride, context)) return false;
    // Without the glTexImage3D entry point a volume takes the direct path below, where its upload
    // fails with a log entry.
    if (context.batch && volume_ && glx::TexImage3D) {
        context.batch->AddVolume(*volume_, wrapS, wrapT, wrapR, minFilter, magFilter);
        return true;
    }
    // Read before Apply, because a failed Apply empties the object and GetTarget would then return
    // 0.
    const uint32_t target = GetTarget();
    Inner()->Enable();
    // Filters and wraps act on the bound texture, so this must precede them.
    Bind();
    SetFilters(minFilter, magFilter);
    TexParameteri(GL_TEXTURE_WRAP_S, wrapS);
    TexParameteri(GL_TEXTURE_WRAP_T, wrapT);
    TexParameteri(GL_TEXTURE_WRAP_R, wrapR);
    const bool ok = Apply();
    // A failed Apply has released the frames; the target is still enabled.
    UnbindFrames();
    glDisable(target);
    return ok;
}
