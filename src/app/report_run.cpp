// The window-less load of the map report and its outputs.
#include "app/report_run.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "app/map_report.h"
#include "core/log.h"
#include "engine/ogl_mgr.h"
#include "gfx/gl_extensions.h"
#include "platform/platform.h"
#include "world/world.h"

namespace {

void IgnoreMessage(const plat::Message&) {}

// A context on a window that stays hidden; false with why.
bool MakeContext(std::string& why) {
    plat::PreferOffscreen();
    if (plat::HasContext() && plat::MakeCurrent(true)) return true;
    plat::RegisterWindowClass("orv_report", IgnoreMessage);
    const plat::PixelFormat want = OglMgr::RequestedPixelFormat();
    int format = 0;
    const bool ok = plat::CreateMainWindow("orv_report", "orvanta report", plat::WindowSize{64, 64}) &&
                    (format = plat::ChoosePixelFormat(want)) != 0 && plat::SetPixelFormat(format) &&
                    plat::CreateContext() && plat::MakeCurrent(true);
    if (!ok) {
        why = std::string("no OpenGL context: ") + plat::LastError();
        return false;
    }
    GlExtensions::Get().Load();
    return true;
}

}  // namespace

// The load's last two entries, the failed step's (LoadScene
// writes it) and the load's own ("[World::Load] map ... : failed to load
// scene"), or what came before a file that could not be read.
std::string LoadFailureReason(const std::string& log) {
    std::vector<std::string> entries;
    for (size_t at = 0; at < log.size();) {
        const size_t end = std::min(log.find('\n', at + 1), log.size());
        if (end > at + 1) entries.push_back(log.substr(at + 1, end - at - 1));
        at = end;
    }
    // The load's own entry ends what is told, also in the log of a whole run.
    size_t last = entries.size();
    for (size_t i = entries.size(); i-- > 0;)
        if (entries[i].rfind("[World::Load] map ", 0) == 0) {
            last = i + 1;
            break;
        }
    if (last == 0) return "the map could not be loaded";
    const size_t from = last >= 2 ? last - 2 : 0;
    std::string reason = entries[from];
    for (size_t i = from + 1; i < last; ++i) reason += "; " + entries[i];
    return reason;
}

int RunMapReport(const std::string& map, bool text, const std::string& jsonPath, std::FILE* out, std::FILE* err) {
    MapReport report;
    bool ok = ReadMapFacts(map, report);
    if (ok) {
        std::string why;
        if (!MakeContext(why)) {
            report.failure = why;
            ok = false;
        }
    }
    if (ok) {
        auto world = std::make_unique<World>();
        LogCapture log;
        if (world->Load(map.c_str())) {
            AddLoadFacts(*world, report);
        } else {
            report.failure = LoadFailureReason(log.Text());
            ok = false;
        }
        world.reset();  // its textures go while the context is current
    }
    if (text) std::fputs(ReportText(report).c_str(), out);
    if (!jsonPath.empty()) {
        std::ofstream file(jsonPath, std::ios::binary | std::ios::trunc);
        file << ReportJson(report);
        if (!file.good()) {
            std::fprintf(err, "orvanta: cannot write %s\n", jsonPath.c_str());
            return 1;
        }
    }
    if (!ok) std::fprintf(err, "orvanta: %s: %s\n", map.c_str(), report.failure.c_str());
    return ok ? 0 : 1;
}
