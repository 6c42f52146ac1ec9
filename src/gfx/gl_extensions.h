// GlExtensions: which OpenGL versions and extensions the driver offers, two
// limits, and the entry points beyond OpenGL 1.1. Filled once by Load right
// after the context is made current; read-only afterwards.
//
// Entry points live in namespace glx as process-wide pointers, null until
// Load fetches them (and null when the driver lacks them). Callers test for
// null before calling.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// gl.h already claims OpenGL 1.3, which hides glext.h's 1.3 block, and
// gl.h itself lacks this one pointer type. Repeating an identical typedef is
// harmless where glext.h does provide it.
typedef void(APIENTRYP PFNGLCLIENTACTIVETEXTUREPROC)(GLenum texture);

namespace glx {
extern PFNGLACTIVETEXTUREPROC ActiveTexture;
extern PFNGLCLIENTACTIVETEXTUREPROC ClientActiveTexture;
extern PFNGLTEXIMAGE3DPROC TexImage3D;
extern PFNGLCOMPRESSEDTEXIMAGE2DPROC CompressedTexImage2D;
// Buffer objects (OpenGL 1.5, or the same calls of GL_ARB_vertex_buffer_object
// under their ARB names): the world's static geometry lives in them.
extern PFNGLGENBUFFERSPROC GenBuffers;
extern PFNGLBINDBUFFERPROC BindBuffer;
extern PFNGLBUFFERDATAPROC BufferData;
extern PFNGLBUFFERSUBDATAPROC BufferSubData;
extern PFNGLDELETEBUFFERSPROC DeleteBuffers;
// Several index ranges in one call (OpenGL 1.4); without it, one call a range.
extern PFNGLMULTIDRAWELEMENTSPROC MultiDrawElements;
}  // namespace glx

struct GlExtensions {
    int maxTextureUnits = 0;
    int maxGeneralCombiners = 0;

    bool gl_version_1_2 = false;
    bool gl_version_1_3 = false;
    bool gl_version_1_4 = false;
    bool gl_version_1_5 = false;
    bool gl_version_2_0 = false;

    bool gl_arb_shading_language_100 = false;
    bool gl_arb_shader_objects = false;
    bool gl_arb_vertex_shader = false;
    bool gl_arb_fragment_shader = false;
    bool gl_arb_fragment_program_shadow = false;
    bool gl_arb_draw_buffers = false;
    bool gl_arb_texture_rectangle = false;
    bool gl_arb_color_buffer_float = false;
    bool gl_arb_half_float_pixel = false;
    bool gl_arb_texture_float = false;
    bool gl_arb_pixel_buffer_object = false;
    bool gl_ext_abgr = false;
    bool gl_ext_blend_color = false;
    bool gl_arb_point_parameters = false;
    bool gl_arb_vertex_blend = false;
    bool gl_arb_window_pos = false;
    bool gl_arb_vertex_buffer_object = false;
    bool gl_arb_occlusion_query = false;
    bool gl_arb_shadow = false;
    bool gl_arb_shadow_ambient = false;
    bool gl_arb_depth_texture = false;
    bool gl_sgix_shadow = false;
    bool gl_sgix_shadow_ambient = false;
    bool gl_sgix_depth_texture = false;
    bool gl_arb_texture_env_crossbar = false;
    bool gl_ati_texture_env_combine3 = false;
    bool gl_arb_texture_mirrored_repeat = false;
    bool gl_arb_fragment_program = false;
    bool gl_arb_vertex_program = false;
    bool gl_arb_texture_compression = false;
    bool gl_arb_texture_non_power_of_two = false;
    bool gl_arb_point_sprite = false;
    bool gl_nv_fence = false;
    bool gl_nv_register_combiners = false;
    bool gl_nv_register_combiners2 = false;
    bool gl_nv_vertex_array_range = false;
    bool gl_nv_texture_shader = false;
    bool gl_nv_texture_shader2 = false;
    bool gl_nv_texture_shader3 = false;
    bool gl_nv_fragment_program = false;
    bool gl_nv_vertex_program = false;
    bool gl_nv_vertex_program1_1 = false;
    bool gl_nv_vertex_program2 = false;
    bool gl_ext_texture_compression_s3tc = false;
    bool wgl_arb_pixel_format = false;
    bool wgl_arb_pbuffer = false;
    bool wgl_arb_make_current_read = false;

    // The single instance (zero until Load). Tests may change its flags to
    // cover paths of older drivers.
    static GlExtensions& Get();

    // Reads the version and extension strings and fetches the entry points.
    void Load();
    // Whether the five buffer-object entry points were all found.
    static bool HasBufferObjects();
    // The flag part of Load: version flags from a GL_VERSION text, extension
    // flags from the OpenGL and window-system extension strings (either may
    // be null). Limits and entry points are left as they are.
    void SetFromStrings(const char* version, const char* extensions, const char* wsExtensions);
    // "major.minor.release" against the driver's GL_VERSION.
    static bool IsVersionSupported(const char* required);
    // The same comparison against a given driver version string (testable
    // without a driver).
    static bool IsVersionSupported(const char* required, const char* driverVersion);
};
