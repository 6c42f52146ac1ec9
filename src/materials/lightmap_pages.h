// The light-map pages of a load read ahead and their levels prepared on the
// load queue while the texture lump loads (World::StartLightmaps), for
// World::LoadLightmaps to upload in its turn (lightmaps.cpp).
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "core/job_log.h"
#include "image/tex2d.h"
#include "image/texture_prep.h"

struct LightmapPages {
    std::unique_ptr<Tex2D[]> maps;
    std::vector<TexturePrepOptions> options;
    std::vector<PreparedTexture> prepared;
    JobLogs logs;                     // what each page's preparation logged
    std::atomic<bool> failed{false};  // a job did not end its pages
};
