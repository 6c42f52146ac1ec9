// The worker side of orv_capture --all: the map's log, report and summary.
#include "preview_worker.h"

#include <fstream>
#include <sstream>

#include <unistd.h>

#include "app/command_line.h"
#include "app/map_report.h"
#include "app/report_run.h"
#include "app/app_controller.h"
#include "core/log.h"
#include "core/text.h"

namespace {

// One line per value, "key<TAB>value", the value escaped so that it holds
// no line end or tab.
void WriteSummary(const PreviewOptions& options, const MapReport& report) {
    // The keys written here must match those ReadPreviewSummary compares. Truncating drops the
    // summary of an earlier run into the same folder.
    std::ofstream file(options.dir + "/summary.txt", std::ios::binary | std::ios::trunc);
    file << "loaded\t" << (report.loaded ? 1 : 0) << "\n";
    file << "title\t" << Escaped(report.title) << "\n";
    // Without this line the parent reads an empty reason and Finish chooses one itself.
    if (!report.failure.empty()) file << "failure\t" << Escaped(report.failure) << "\n";
    file << "missingCount\t" << report.texturesMissing << "\n";
    file << "warnings\t" << report.warnings << "\n";
    // The key is repeated once for each missing texture, and the reader appends each value to its
    // list.
    for (const MapReport::Texture& t : report.textures)
        if (std::string(t.how) == "missing") file << "missing\t" << Escaped(t.name) << "\n";
}

}  // namespace

void AddPreviewOptions(CommandLine& line, PreviewOptions& o) {
    line.Add("--preview-dir", "DIR", "(orv_capture --all's workers) keep the map's log, report and summary in DIR",
             [&o](const std::vector<std::string_view>& v) {
                 // An empty folder name is refused because an empty dir means that this run is not
                 // a worker.
                 o.dir = std::string(v[0]);
                 return !o.dir.empty();
             });
}

bool OpenPreviewLog(const PreviewOptions& options) {
    // An ordinary capture has nothing to open here, which counts as success.
    if (options.dir.empty()) return true;
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(options.dir.c_str()) != 0) return false;
    Log();  // opened here, kept open after the worker enters the data folder
    // Going back keeps relative paths from the command line valid for the rest of the run.
    return chdir(here) == 0;
}

void WriteLoadedPreview(const PreviewOptions& options, const std::string& map) {
    if (options.dir.empty()) return;
    MapReport report;
    ReadMapFacts(map, report);
    AddLoadFacts(g_world, report);
    // The temporary stream closes at the end of the statement, so the report is on its way to disk
    // before the summary is written.
    std::ofstream(options.dir + "/report.json", std::ios::binary | std::ios::trunc) << ReportJson(report);
    WriteSummary(options, report);
}

void WriteFailedPreview(const PreviewOptions& options, const std::string& map, const std::string& log) {
    if (options.dir.empty()) return;
    MapReport report;
    report.map = map;
    // If the map's facts cannot be read, the reason ReadMapFacts gave stays. The log is searched
    // only when the facts were readable and the failure came later, in loading.
    if (ReadMapFacts(map, report)) report.failure = LoadFailureReason(log);
    std::ofstream(options.dir + "/report.json", std::ios::binary | std::ios::trunc) << ReportJson(report);
    WriteSummary(options, report);
}

PreviewSummary ReadPreviewSummary(const std::string& dir) {
    PreviewSummary s;
    std::ifstream file(dir + "/summary.txt", std::ios::binary);
    // With read still false, Finish explains the failure by the worker's exit status.
    if (!file) return s;
    s.read = true;
    std::string line;
    while (std::getline(file, line)) {
        // The first tab parts key from value; the escaping in WriteSummary keeps tabs and line
        // ends out of the values. Lines without a tab and unknown keys are skipped.
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string key = line.substr(0, tab), value = line.substr(tab + 1);
        if (key == "loaded")
            s.loaded = value == "1";
        else if (key == "title")
            s.title = value;
        else if (key == "failure")
            s.failure = value;
        else if (key == "missingCount")
            s.texturesMissing = std::atoi(value.c_str());
        else if (key == "warnings")
            s.warnings = std::atoi(value.c_str());
        else if (key == "missing")
            s.missing.push_back(value);
    }
    return s;
}
