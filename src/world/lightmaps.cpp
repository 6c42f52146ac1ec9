// Light maps: each 128 x 128 RGB page of the lump becomes a 2D texture,
// brightened on upload by OpenGL's pixel transfer (the World's light-map
// brightness scale, clamped by OpenGL), not by touching the texels.
#include <cstdlib>
#include <memory>
#include <new>

#include <GL/gl.h>

#include "core/err_msg.h"
#include "image/rgb_scale.h"
#include "image/tex2d.h"
#include "world/read_lump.h"
#include "world/world.h"

void World::LoadLightmaps(std::istream& file, int32_t offset) {
    try {
        if (lightmapCount < 1 || lightmaps) throw ErrMsg("Invalid number of Lightmaps / Lightmap data");
        // A lump the file cannot hold would end in a short read: refuse it
        // before the array is allocated.
        if (!LumpFitsInFile(fileSize, offset, lightmapCount, bsp::kLampInfoBytes))
            throw ErrMsg("failed to read a LampInfo");
        try {
            lightmaps.reset(new Tex2D[static_cast<size_t>(lightmapCount)]);
        } catch (const std::bad_alloc&) {
            throw ErrMsg("failed to allocate Lightmap array");
        }
        file.clear();
        file.seekg(offset, std::ios::beg);

        RgbScale scale(lightmapBrightness);
        for (int32_t i = 0; i < lightmapCount; ++i) {
            Tex2D& map = lightmaps[i];
            map.format = GL_RGB;
            map.type = GL_UNSIGNED_BYTE;
            map.width = bsp::kLightmapSize;
            map.height = bsp::kLightmapSize;
            map.pixels = static_cast<uint8_t*>(std::malloc(bsp::kLampInfoBytes));
            if (!map.pixels) throw ErrMsg("failed to allocate Lightmap data");
            if (!file.read(reinterpret_cast<char*>(map.pixels), bsp::kLampInfoBytes))
                throw ErrMsg("failed to read a LampInfo");

            map.Enable();
            map.Bind();
            map.TexParameteri(GL_TEXTURE_WRAP_S, GL_CLAMP);
            map.TexParameteri(GL_TEXTURE_WRAP_T, GL_CLAMP);
            map.TexParameteri(GL_TEXTURE_MIN_FILTER, static_cast<int32_t>(minFilter));
            map.TexParameteri(GL_TEXTURE_MAG_FILTER, static_cast<int32_t>(magFilter));
            if (map.Apply())
                map.Unbind();
            else
                map.Release();
            map.Disable();
        }
    } catch (const ErrMsg& e) {
        throw ErrMsg("[World::LoadLightmaps] " + e.Message());
    }
}
