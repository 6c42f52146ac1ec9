// One map of orv_capture --all, in a process of its own: the capture as
// usual, plus, under --preview-dir DIR, the map's log (DIR/log.txt), its
// report (DIR/report.json) and the summary the contact sheet shows
// (DIR/summary.txt), written by the parent's worker run of orv_capture.
#pragma once

#include <string>
#include <vector>

class CommandLine;

struct PreviewOptions {
    std::string dir;  // --preview-dir DIR; empty: not a worker
};

void AddPreviewOptions(CommandLine& line, PreviewOptions& options);

// Opens the log in DIR (before the worker enters the data folder), so that
// the workers beside it each keep a log of their own. False when DIR
// cannot be entered.
bool OpenPreviewLog(const PreviewOptions& options);

// With the map loaded (the World and its context current): the report and
// the summary of a shown map.
void WriteLoadedPreview(const PreviewOptions& options, const std::string& map);
// When the map failed to load: the summary with the reason, from the
// log's text of the run.
void WriteFailedPreview(const PreviewOptions& options, const std::string& map, const std::string& log);

// The summary as the parent reads it back.
struct PreviewSummary {
    bool read = false;  // the file was there
    bool loaded = false;
    std::string title;
    std::string failure;
    int texturesMissing = 0;
    int warnings = 0;
    std::vector<std::string> missing;  // the names of the textures missing
};
PreviewSummary ReadPreviewSummary(const std::string& dir);
