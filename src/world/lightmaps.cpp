// Light maps: each 128 x 128 RGB page of the lump becomes a 2D texture,
// brightened by the World's light-map brightness scale, clamped as OpenGL's
// pixel transfer clamps it. The pages are read first; their levels
// (brightened, halved, compressed where the texture asks for it) are then
// prepared on the load threads, and the OpenGL thread only uploads them, or
// hands them to the load's upload thread.
// The page's own pixels stay as read.
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <GL/gl.h>

#include "core/err_msg.h"
#include "core/job_log.h"
#include "core/worker_pool.h"
#include "image/background_uploads.h"
#include "image/prepared_upload.h"
#include "image/tex2d.h"
#include "image/texture_prep.h"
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

        const size_t count = static_cast<size_t>(lightmapCount);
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
        }

        std::vector<TexturePrepOptions> options(count);
        for (size_t i = 0; i < count; ++i) options[i] = PrepOptionsFor(lightmaps[i], lightmapBrightness);
        std::vector<PreparedTexture> prepared(count);
        JobLogs logs(count);
        LoadPool().Run(count, [&](size_t i) {
            const Tex2D& map = lightmaps[i];
            PrepareTexture(map.pixels, map.width, map.height, map.format, map.type, options[i], prepared[i], logs[i]);
        });
        logs.Flush();

        for (size_t i = 0; i < count; ++i) {
            Tex2D& map = lightmaps[i];
            const UploadTarget target = {&map, nullptr, GL_CLAMP, GL_CLAMP, 0, static_cast<int32_t>(minFilter),
                                         static_cast<int32_t>(magFilter)};
            if (backgroundUploads && backgroundUploads->AddPrepared(target, prepared[i], PixelBlock::kKeep)) continue;
            target.BindWithParameters();
            if (ApplyPrepared(map, prepared[i], PixelBlock::kKeep))
                map.Unbind();
            else
                map.Release();
            map.Disable();
        }
    } catch (const ErrMsg& e) {
        throw ErrMsg("[World::LoadLightmaps] " + e.Message());
    }
}
