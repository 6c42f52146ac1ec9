// Version comparison and extension search of the registry.
#include "gfx/gl_extensions.h"

#include <gtest/gtest.h>

namespace {

// Versions compare number by number, from the left, with text after the driver's numbers ignored.
// For 1.3.0 against 1.10.0 the second numbers decide, 10 being more than 3, where comparing
// characters would say the opposite. Null, empty or unreadable text on either side gives false.
TEST(GlExtensions, IsVersionSupportedComparesTriples) {
    struct Case {
        const char* required;
        const char* driver;
        bool expected;
    };
    const Case cases[] = {
        {"1.2.0", "1.5.0", true},
        {"1.5.0", "1.5.0", true},
        {"2.0.0", "1.5.0", false},
        {"2.0.0", "2.0.0 NVIDIA 1.2", true},
        {"1.4.0", "1.4", true},  // two components: release 0
        {"1.4.1", "1.4", false},
        {"1.3.0", "1.10.0", true},  // numbers, not digits
        {"1.5.0", "4.5 (Compatibility Profile) Mesa 22.3.6", true},
        {"2.0.0", "1.5.2", false},
        {"1.5.1", "1.5.2", true},
        {"1.5.3", "1.5.2", false},
        {"1", "1.0.0", true},               // missing required parts count as 0
        {"x.1.0", "2.0.0", false},          // unreadable required text
        {"1.2.0", "OpenGL ES 2.0", false},  // unreadable driver text
        {"1.2.0", "", false},
        {"", "2.0.0", false},
        {"1.2.0", nullptr, false},
        {nullptr, "2.0.0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlExtensions::IsVersionSupported(c.required, c.driver), c.expected)
            << (c.required ? c.required : "null") << " vs " << (c.driver ? c.driver : "null");
}

TEST(GlExtensions, VersionFlagsFollowTheDriverVersion) {
    struct Case {
        const char* driver;
        bool v12, v13, v14, v15, v20;
    };
    const Case cases[] = {
        {"1.1.0", false, false, false, false, false},   {"1.4", true, true, true, false, false},
        {"1.5.0", true, true, true, true, false},       {"2.0.0 Vendor", true, true, true, true, true},
        {"garbage", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // A new object for each driver string, so no flag can carry over from the row before.
        GlExtensions e;
        e.SetFromStrings(c.driver, "", nullptr);
        EXPECT_EQ(e.gl_version_1_2, c.v12) << c.driver;
        EXPECT_EQ(e.gl_version_1_3, c.v13) << c.driver;
        EXPECT_EQ(e.gl_version_1_4, c.v14) << c.driver;
        EXPECT_EQ(e.gl_version_1_5, c.v15) << c.driver;
        EXPECT_EQ(e.gl_version_2_0, c.v20) << c.driver;
    }
}

TEST(GlExtensions, ExtensionSearchIsCaseBlindSubstring) {
    GlExtensions e;
    e.SetFromStrings("1.5.0", "GL_ARB_SHADOW_AMBIENT GL_Ext_Texture_Compression_S3TC gl_arb_texture_non_power_of_two",
                     "WGL_ARB_PBUFFER");
    EXPECT_TRUE(e.gl_arb_shadow_ambient);
    EXPECT_TRUE(e.gl_arb_shadow);  // found inside gl_arb_shadow_ambient
    EXPECT_TRUE(e.gl_ext_texture_compression_s3tc);
    EXPECT_TRUE(e.gl_arb_texture_non_power_of_two);
    // The string has GL_Ext_Texture_Compression_S3TC, but the search includes the gl_arb_ prefix,
    // so the similar name with gl_ext_ does not match.
    EXPECT_FALSE(e.gl_arb_texture_compression);
    EXPECT_FALSE(e.gl_nv_fence);
    EXPECT_TRUE(e.wgl_arb_pbuffer);
    EXPECT_FALSE(e.wgl_arb_pixel_format);
}

TEST(GlExtensions, WindowSystemNamesComeOnlyFromTheirOwnString) {
    GlExtensions e;
    // wgl_ names inside the OpenGL string do not count; without a
    // window-system string every wgl_ flag is false.
    e.SetFromStrings("1.5.0", "WGL_ARB_pixel_format WGL_ARB_pbuffer WGL_ARB_make_current_read", nullptr);
    EXPECT_FALSE(e.wgl_arb_pixel_format);
    EXPECT_FALSE(e.wgl_arb_pbuffer);
    EXPECT_FALSE(e.wgl_arb_make_current_read);
    // Now the OpenGL string is the null one. It must be accepted and leave the gl_ flags false,
    // while the window-system string is still searched. The two sources are independent, and
    // either may be absent.
    e.SetFromStrings("1.5.0", nullptr, "wgl_arb_make_current_read");
    EXPECT_TRUE(e.wgl_arb_make_current_read);
    EXPECT_FALSE(e.gl_arb_shadow);
}

}  // namespace
