// GlExtensions: reads the driver's version and extension strings once and
// fetches the entry points beyond OpenGL 1.1 that the engine calls.
//
// Only the entry points the engine uses are fetched (glTexImage3D with the
// 1.2 family, glActiveTexture, glClientActiveTexture and
// glCompressedTexImage2D with the 1.3 family, the last one also from
// GL_ARB_texture_compression, glMultiDrawElements with the 1.4 family, the
// buffer-object calls with the 1.5 family or GL_ARB_vertex_buffer_object);
// the families nothing calls are left alone.
#include "gfx/gl_extensions.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace glx {
// Turns the driver's version and extension strings into flags on one shared object, then lets
// those flags decide which function pointers are fetched into the glx globals. Load clears both,
// has SetFromStrings compute the flags, and then fetches the entry points and queries the limits,
// so it needs a current context. Version flags come from a numeric comparison, extension flags
// from a lower-case substring search. A pointer whose flags are not set stays null, which is what
// HasBufferObjects relies on.
PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
PFNGLCLIENTACTIVETEXTUREPROC ClientActiveTexture = nullptr;
PFNGLTEXIMAGE3DPROC TexImage3D = nullptr;
PFNGLCOMPRESSEDTEXIMAGE2DPROC CompressedTexImage2D = nullptr;
PFNGLGENBUFFERSPROC GenBuffers = nullptr;
PFNGLBINDBUFFERPROC BindBuffer = nullptr;
PFNGLBUFFERDATAPROC BufferData = nullptr;
PFNGLBUFFERSUBDATAPROC BufferSubData = nullptr;
PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
PFNGLMULTIDRAWELEMENTSPROC MultiDrawElements = nullptr;
}  // namespace glx

namespace {

// A null string becomes an empty one, so a missing extension list simply matches no name.
std::string LowerCopy(const char* s) {
    std::string out = s ? s : "";
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a signed char can hold.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

template <typename Fn>
Fn Fetch(const char* name) {
    // The cast checks nothing: Fn must be the exact pointer type of the named call, or calling
    // through it is undefined.
    return reinterpret_cast<Fn>(plat::GetProcAddress(name));
}

struct Triple {
    int major = 0;
    int minor = 0;
    int release = 0;
};

// "major.minor.release"; missing components count as 0. False when not even
// the major number can be read.
bool ParseVersion(const char* text, Triple& out) {
    if (!text) return false;
    // Clearing first is what makes missing components 0, since sscanf leaves the fields it does
    // not reach untouched.
    out = Triple{};
    // Reading stops at the first mismatch, so vendor text after the numbers is ignored. "1.4"
    // returns 2 and leaves release at 0; a text that starts with a word returns 0 and fails.
    return std::sscanf(text, "%d.%d.%d", &out.major, &out.minor, &out.release) >= 1;
}

}  // namespace

GlExtensions& GlExtensions::Get() {
    static GlExtensions instance;
    return instance;
}

bool GlExtensions::IsVersionSupported(const char* required, const char* driverVersion) {
    Triple want, have;
    // An unreadable version on either side counts as not supported, so a null driver string turns
    // every version flag off.
    if (!ParseVersion(required, want) || !ParseVersion(driverVersion, have)) return false;
    // The first differing component decides, as numbers and not as text: 2.0.0 satisfies 1.5.0 on
    // the major number alone, and 1.10 is newer than 1.9.
    if (have.major != want.major) return have.major > want.major;
    if (have.minor != want.minor) return have.minor > want.minor;
    return have.release >= want.release;
}

bool GlExtensions::HasBufferObjects() {
    // A partial set counts as none, so one test covers the whole sequence of creating, binding,
    // filling and deleting a buffer.
    return glx::GenBuffers && glx::BindBuffer && glx::BufferData && glx::BufferSubData && glx::DeleteBuffers;
}

bool GlExtensions::IsVersionSupported(const char* required) {
    return IsVersionSupported(required, reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

void GlExtensions::Load() {
    // A reload (a new context) starts from nothing, like the first load.
    *this = GlExtensions{};
    // The glx pointers are not members, so the assignment above does not reach them. Without these
    // resets, a pointer from an earlier context would survive when the new driver lacks the call.
    glx::ActiveTexture = nullptr;
    glx::ClientActiveTexture = nullptr;
    glx::TexImage3D = nullptr;
    glx::CompressedTexImage2D = nullptr;
    glx::GenBuffers = nullptr;
    glx::BindBuffer = nullptr;
    glx::BufferData = nullptr;
    glx::BufferSubData = nullptr;
    glx::DeleteBuffers = nullptr;
    glx::MultiDrawElements = nullptr;

    // This has to come before the fetches below, because the reset has just set all flags to false
    // and each fetch depends on one.
    SetFromStrings(reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                   reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), plat::GetWindowSystemExtensions());

    if (gl_version_1_2) glx::TexImage3D = Fetch<PFNGLTEXIMAGE3DPROC>("glTexImage3D");
    // Version flags are cumulative: a 1.5 driver has this one set too. The extension branch
    // supplies only the compressed upload, so the two texture-unit calls stay null there.
    if (gl_version_1_3) {
        glx::ActiveTexture = Fetch<PFNGLACTIVETEXTUREPROC>("glActiveTexture");
        glx::ClientActiveTexture = Fetch<PFNGLCLIENTACTIVETEXTUREPROC>("glClientActiveTexture");
        glx::CompressedTexImage2D = Fetch<PFNGLCOMPRESSEDTEXIMAGE2DPROC>("glCompressedTexImage2D");
    } else if (gl_arb_texture_compression) {
        glx::CompressedTexImage2D = Fetch<PFNGLCOMPRESSEDTEXIMAGE2DPROC>("glCompressedTexImage2DARB");
    }
    if (gl_version_1_4) glx::MultiDrawElements = Fetch<PFNGLMULTIDRAWELEMENTSPROC>("glMultiDrawElements");
    // The ARB calls take the same arguments as the core ones.
    const char* const* bufferCalls = nullptr;
    // Both name lists must keep the same order, because the fetches below pick the names by index.
    static const char* const kCore[] = {"glGenBuffers", "glBindBuffer", "glBufferData", "glBufferSubData",
                                        "glDeleteBuffers"};
    static const char* const kArb[] = {"glGenBuffersARB", "glBindBufferARB", "glBufferDataARB", "glBufferSubDataARB",
                                       "glDeleteBuffersARB"};
    // The core names are preferred when both are offered. With neither, bufferCalls stays null and
    // so do the five pointers.
    if (gl_version_1_5)
        bufferCalls = kCore;
    else if (gl_arb_vertex_buffer_object)
        bufferCalls = kArb;
    if (bufferCalls) {
        glx::GenBuffers = Fetch<PFNGLGENBUFFERSPROC>(bufferCalls[0]);
        glx::BindBuffer = Fetch<PFNGLBINDBUFFERPROC>(bufferCalls[1]);
        glx::BufferData = Fetch<PFNGLBUFFERDATAPROC>(bufferCalls[2]);
        glx::BufferSubData = Fetch<PFNGLBUFFERSUBDATAPROC>(bufferCalls[3]);
        glx::DeleteBuffers = Fetch<PFNGLDELETEBUFFERSPROC>(bufferCalls[4]);
    }

    // glGetIntegerv leaves its output alone when it fails, so the zero set here remains as the
    // answer.
    maxGeneralCombiners = 0;
    // The query is made only with the extension present, since a driver without it would reject
    // the enum and record a GL error.
    if (gl_nv_register_combiners) glGetIntegerv(0x854D /* GL_MAX_GENERAL_COMBINERS_NV */, &maxGeneralCombiners);
    maxTextureUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &maxTextureUnits);
}

void GlExtensions::SetFromStrings(const char* version, const char* extensions, const char* wsExtensions) {
    const std::string gl = LowerCopy(extensions);
    const bool hasWs = wsExtensions != nullptr;
    const std::string ws = LowerCopy(wsExtensions);

    struct VersionFlag {
        const char* text;
        // A pointer to member lets one loop set a different flag for each row of the table.
        bool GlExtensions::*flag;
    };
    const VersionFlag versions[] = {
        {"1.2.0", &GlExtensions::gl_version_1_2}, {"1.3.0", &GlExtensions::gl_version_1_3},
        {"1.4.0", &GlExtensions::gl_version_1_4}, {"1.5.0", &GlExtensions::gl_version_1_5},
        {"2.0.0", &GlExtensions::gl_version_2_0},
    };
    // For a driver text of "1.4.2" this sets the 1.2, 1.3 and 1.4 flags and clears those for 1.5
    // and 2.0. The flags are assigned in both cases, so a repeated call keeps nothing from the one
    // before.
    for (const VersionFlag& v : versions) this->*v.flag = IsVersionSupported(v.text, version);

    struct ExtFlag {
        const char* name;
        bool GlExtensions::*flag;
    };
// The member name serves as both the search text and the flag, so a new member must spell the
// extension's name exactly, in lower case to match the lowered strings.
#define ORV_EXT(n) \
    { #n, &GlExtensions::n }
    const ExtFlag glExts[] = {
        ORV_EXT(gl_arb_shading_language_100),
        ORV_EXT(gl_arb_shader_objects),
        ORV_EXT(gl_arb_vertex_shader),
        ORV_EXT(gl_arb_fragment_shader),
        ORV_EXT(gl_arb_fragment_program_shadow),
        ORV_EXT(gl_arb_draw_buffers),
        ORV_EXT(gl_arb_texture_rectangle),
        ORV_EXT(gl_arb_color_buffer_float),
        ORV_EXT(gl_arb_half_float_pixel),
        ORV_EXT(gl_arb_texture_float),
        ORV_EXT(gl_arb_pixel_buffer_object),
        ORV_EXT(gl_ext_abgr),
        ORV_EXT(gl_ext_blend_color),
        ORV_EXT(gl_arb_point_parameters),
        ORV_EXT(gl_arb_vertex_blend),
        ORV_EXT(gl_arb_window_pos),
        ORV_EXT(gl_arb_vertex_buffer_object),
        ORV_EXT(gl_arb_occlusion_query),
        ORV_EXT(gl_arb_shadow),
        ORV_EXT(gl_arb_shadow_ambient),
        ORV_EXT(gl_arb_depth_texture),
        ORV_EXT(gl_sgix_shadow),
        ORV_EXT(gl_sgix_shadow_ambient),
        ORV_EXT(gl_sgix_depth_texture),
        ORV_EXT(gl_arb_texture_env_crossbar),
        ORV_EXT(gl_ati_texture_env_combine3),
        ORV_EXT(gl_arb_texture_mirrored_repeat),
        ORV_EXT(gl_arb_fragment_program),
        ORV_EXT(gl_arb_vertex_program),
        ORV_EXT(gl_arb_texture_compression),
        ORV_EXT(gl_arb_texture_non_power_of_two),
        ORV_EXT(gl_arb_point_sprite),
        ORV_EXT(gl_nv_fence),
        ORV_EXT(gl_nv_register_combiners),
        ORV_EXT(gl_nv_register_combiners2),
        ORV_EXT(gl_nv_vertex_array_range),
        ORV_EXT(gl_nv_texture_shader),
        ORV_EXT(gl_nv_texture_shader2),
        ORV_EXT(gl_nv_texture_shader3),
        ORV_EXT(gl_nv_fragment_program),
        ORV_EXT(gl_nv_vertex_program),
        ORV_EXT(gl_nv_vertex_program1_1),
        ORV_EXT(gl_nv_vertex_program2),
        ORV_EXT(gl_ext_texture_compression_s3tc),
    };
    // These names are looked up in the window-system string, not in the OpenGL one, so they need a
    // table of their own.
    const ExtFlag wsExts[] = {
        ORV_EXT(wgl_arb_pixel_format),
        ORV_EXT(wgl_arb_pbuffer),
        ORV_EXT(wgl_arb_make_current_read),
    };
#undef ORV_EXT
    // A plain substring search: "gl_arb_shadow" is also found inside
    // "gl_arb_shadow_ambient".
    for (const ExtFlag& e : glExts) this->*e.flag = gl.find(e.name) != std::string::npos;
    // Without a window-system string these flags are set to false, not left at their earlier
    // values.
    for (const ExtFlag& e : wsExts) this->*e.flag = hasWs && ws.find(e.name) != std::string::npos;
}
