// The parent of orv_capture --all: the list of maps, the worker processes,
// the contact sheet.
#include "capture_all.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/command_line.h"
#include "app/game_options.h"
#include "app/map_report.h"
#include "contact_sheet.h"
#include "core/text.h"
#include "files/file_system.h"
#include "preview_worker.h"

namespace fs = std::filesystem;

namespace {

// A worker that takes longer than this is stopped and its map failed.
constexpr auto kWorkerLimit = std::chrono::seconds(300);

// RunCaptureAll keeps one of these on its stack, and the option handlers it registers store into
// jobs and frames through a reference, so the object has to outlive the parse.
struct AllOptions {
    ViewerOptions view;
    int jobs = 0;  // 0: one per core
    int frames = 3;
};

// One map on its way through the parent. A job whose facts could not be read is done from the
// start with pid 0. After a worker ends, pid keeps its old value, so a test on pid must always go
// together with a test on done.
struct Job {
    SheetEntry entry;
    std::vector<std::string> args;
    pid_t pid = 0;
    std::chrono::steady_clock::time_point started;
    bool done = false;
};

// Six significant digits without trailing zeros: 90 becomes "90" and 1234.5678 becomes "1234.57".
std::string Number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// The worker's command line: the view options the parent was given, the
// map's view, its directory, the map and the picture.
std::vector<std::string> WorkerArgs(const std::string& self, const AllOptions& o, const std::string& data,
                                    const std::vector<std::string>& games, const MapReport& facts,
                                    const std::string& dir, const std::string& map, const std::string& png) {
    // The first element is both the program execv runs and the child's argv[0].
    std::vector<std::string> a{self, "--data", data};
    for (const std::string& game : games) a.insert(a.end(), {"--game", game});
    // A 640 by 480 view gives "640x480". The --preview-dir option is what turns the run into a
    // worker: without it the functions of preview_worker.cpp leave nothing behind for Finish to
    // read.
    a.insert(a.end(), {"--size", std::to_string(o.view.width) + "x" + std::to_string(o.view.height), "--fov",
                       Number(o.view.fov), "--brightness", Number(o.view.brightness), "--no-overlay", "--frames",
                       std::to_string(o.frames), "--ms", "0", "--preview-dir", dir});
    // The map's own view wins over a player start. With neither, no view option is passed and the
    // worker uses its default.
    if (facts.hasView) {
        a.insert(a.end(), {"--pos", Number(facts.viewOrigin[0]), Number(facts.viewOrigin[1]),
                           Number(facts.viewOrigin[2]), "--angles", Number(facts.viewPitch), Number(facts.viewYaw)});
    } else if (!facts.playerStarts.empty()) {
        a.insert(a.end(), {"--spawn", "1"});
    }
    // The "--" ends the options, so a map name that begins with a dash is still taken as a word.
    a.insert(a.end(), {"--", map, png});
    return a;
}

// Starts a worker with its output in dir/capture.txt and returns its pid, or -1 when fork fails.
// The argument array and the output path are built before the fork, so the child allocates nothing
// between fork and execv, where a lock held by another thread of the parent would never be
// released.
pid_t Spawn(const std::vector<std::string>& args, const std::string& dir) {
    std::vector<char*> argv;
    // The array only points into args, whose strings must stay alive and unchanged until execv.
    for (const std::string& s : args) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    const std::string output = dir + "/capture.txt";
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // If the file cannot be opened, the child goes on with the streams inherited from the parent.
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    // execv returns only when it fails. _exit then ends the child without flushing the stdio
    // buffers copied from the parent, which would print their text twice. The parent sees code
    // 127.
    execv(argv[0], argv.data());
    _exit(127);
}

// Takes the raw status from waitpid. A worker stopped for taking too long shows up here as signal
// 9, SIGKILL.
std::string ExitReason(int status) {
    if (WIFSIGNALED(status)) return "the capture stopped on signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "the capture ended with code " + std::to_string(WEXITSTATUS(status));
    return "the capture ended";
}

// Reads back what the worker left.
void Finish(Job& job, int status, const fs::path& out) {
    job.done = true;
    SheetEntry& e = job.entry;
    const PreviewSummary s = ReadPreviewSummary((out / "logs" / e.name).string());
    std::error_code ec;
    const bool picture = fs::is_regular_file(out / (e.name + ".png"), ec);
    // Without a summary the title found by RunCaptureAll before the start is kept, and the counts
    // below become zero.
    if (s.read) e.title = s.title;
    e.texturesMissing = s.texturesMissing;
    e.warnings = s.warnings;
    e.missing = s.missing;
    // A picture alone is not enough: the summary must say the map loaded and the worker must have
    // ended normally with code 0.
    e.drawn = s.read && s.loaded && picture && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (e.drawn) return;
    // The worker's own reason comes first. The exit status is used only when there is no summary
    // to explain the failure.
    e.failure = !s.failure.empty() ? s.failure : !s.read ? ExitReason(status) : "no picture was written";
    // The error screen's picture is not the map's.
    if (picture) fs::remove(out / (e.name + ".png"), ec);
}

}  // namespace

// Looks at the raw arguments, before any parser runs, and stops at "--" because what follows is
// words, not options.
bool WantsAll(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "--all") == 0) return true;
    }
    return false;
}

std::string AllUsage() {
    return "\n       orv_capture --all [view options] [--jobs N] [--frames N] OUT/\n"
           "  a picture of every map of the game data into OUT/NAME.png and the contact sheet OUT/index.html\n";
}

std::string PreviewName(const std::string& map, std::vector<std::string>& taken) {
    std::string stem = map;
    // The length tests keep a name that is nothing but "maps/" or ".bsp" from becoming empty. For
    // example, "maps/dm/a b.bsp" is cut to "dm/a b" and then turned into "dm_a_b".
    if (stem.size() > 5 && EqualNoCase(stem.substr(0, 5).c_str(), "maps/")) stem = stem.substr(5);
    if (stem.size() > 4 && EqualNoCase(stem.c_str() + stem.size() - 4, ".bsp")) stem.resize(stem.size() - 4);
    std::string name;
    for (char c : stem) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        name += plain ? c : '_';
    }
    if (name.size() > 100) name.resize(100);
    if (name.empty()) name = "map";
    // "logs" and "index" name the sheet's own files.
    std::string unique = name;
    // The number is always added to the first name, not to the last try, giving "a", "a-2", "a-3".
    // Since RunCaptureAll puts "logs" in the taken list, a map logs.bsp becomes "logs-2". The
    // comparison ignores case so that the files stay apart on a file system that does too.
    for (int n = 2;; ++n) {
        bool clash = false;
        for (const std::string& t : taken) clash = clash || EqualNoCase(t.c_str(), unique.c_str());
        if (!clash) break;
        unique = name + "-" + std::to_string(n);
    }
    taken.push_back(unique);
    return unique;
}

int RunCaptureAll(int argc, char** argv) {
    AllOptions o;
    CommandLine line;
    AddViewOptions(line, o.view);
    // The handler has nothing to store; the option is declared so that the parser accepts it and
    // the usage shows it.
    line.Add("--all", "", "draw every map of the game data into OUT/ with a contact sheet OUT/index.html",
             [](const std::vector<std::string_view>&) { return true; });
    line.Add("--jobs", "N", "maps drawn at a time (default: one per core)",
             [&o](const std::vector<std::string_view>& v) { return ParseWhole(v[0], 1, 1024, o.jobs); });
    line.Add("--frames", "N", "frames drawn per map before its picture is taken (default 3)",
             [&o](const std::vector<std::string_view>& v) { return ParseWhole(v[0], 1, 1000, o.frames); });
    const std::string usage = line.Usage("orv_capture --all", "OUT/");
    std::vector<std::string> words;
    std::string error;
    switch (line.Parse(argc, argv, words, error)) {
        case CommandLine::Result::Help: std::fputs(usage.c_str(), stdout); return 0;
        case CommandLine::Result::Version: std::printf("orv_capture %s\n", ViewerVersion()); return 0;
        case CommandLine::Result::Error:
            std::fprintf(stderr, "orv_capture: %s\n%s", error.c_str(), usage.c_str());
            return 2;
        case CommandLine::Result::Run: break;
    }
    if (words.size() != 1 || words[0].empty()) {
        std::fprintf(stderr, "orv_capture: give one output folder\n%s", usage.c_str());
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::error_code ec;
    // The paths are made absolute before the chdir below, after which relative ones would be
    // looked up under OUT. The workers get these same absolute paths.
    const fs::path out = fs::absolute(words[0], ec).lexically_normal();
    const std::string data = fs::absolute(o.view.data.empty() ? "." : o.view.data, ec).lexically_normal().string();
    std::vector<std::string> games;
    for (const std::string& game : o.view.games) games.push_back(fs::absolute(game, ec).lexically_normal().string());
    // This makes OUT as well. The error code is tested rather than the result, which is also false
    // when the folder already exists.
    fs::create_directories(out / "logs", ec);
    // The parent's own log goes under OUT with the rest.
    if (ec || chdir(out.c_str()) != 0) {
        std::fprintf(stderr, "orv_capture: cannot make the folder %s\n", out.c_str());
        return 2;
    }
    if (!MountGameData(games, data)) {
        std::fprintf(stderr, "orv_capture: cannot read the game data (see %s/log.txt)\n", out.c_str());
        return 2;
    }
    char self[4096];
    // readlink adds no terminator, so one byte is held back for it. The link gives the program's
    // real path whatever argv[0] says and whatever the current folder is.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        std::fprintf(stderr, "orv_capture: cannot find its own program\n");
        return 2;
    }
    self[n] = '\0';

    std::vector<Job> jobs;
    std::vector<std::string> taken{"logs", "index"};
    for (const FileSystem::Listed& f : FileSystem::Get().List("", ".bsp")) {
        Job job;
        job.entry.map = f.name;
        job.entry.name = PreviewName(f.name, taken);
        const std::string dir = (out / "logs" / job.entry.name).string();
        fs::create_directories(dir, ec);
        MapReport facts;
        // A map whose facts cannot be read gets no worker, but its job stays in the list so that
        // the sheet shows the reason.
        if (!ReadMapFacts(f.name, facts)) {
            job.entry.failure = facts.failure;
            job.done = true;
        } else {
            job.entry.title = facts.title;
            job.args = WorkerArgs(self, o, data, games, facts, dir, f.name, (out / (job.entry.name + ".png")).string());
        }
        jobs.push_back(std::move(job));
    }

    // hardware_concurrency may return 0 when the count is unknown. The limit must be at least 1,
    // or the loop below would end without starting anything.
    const size_t limit = o.jobs > 0 ? static_cast<size_t>(o.jobs) : std::max(1u, std::thread::hardware_concurrency());
    size_t next = 0, running = 0;
    // Each round fills the free places, collects at most one ended worker, and otherwise stops
    // overdue ones and sleeps briefly.
    for (;;) {
        while (running < limit && next < jobs.size()) {
            Job& job = jobs[next++];
            if (job.done) continue;
            job.pid = Spawn(job.args, (out / "logs" / job.entry.name).string());
            job.started = std::chrono::steady_clock::now();
            // A failed fork takes no place, so running is not raised and the next job is tried at
            // once.
            if (job.pid < 0) {
                job.done = true;
                job.entry.failure = "cannot start a worker";
                continue;
            }
            ++running;
        }
        // After the filling loop, no running worker means that no job is left to start either.
        if (running == 0) break;
        int status = 0;
        // WNOHANG makes the call return 0 while workers are still busy; a blocking wait would
        // never reach the time limit check.
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            // The system may give a new worker the pid of one already collected, so finished jobs
            // with the same pid are passed over.
            for (Job& job : jobs)
                if (job.pid == pid && !job.done) {
                    Finish(job, status, out);
                    --running;
                }
            // Goes back without sleeping, to refill the free place and collect other workers that
            // have ended.
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        // The kill only asks for the end. The job keeps its place until waitpid reports it, and
        // Finish then records the failure.
        for (Job& job : jobs)
            if (job.pid > 0 && !job.done && now - job.started > kWorkerLimit) kill(job.pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // The sheet follows the order of the map list, not the order in which the workers ended.
    std::vector<SheetEntry> entries;
    int failed = 0;
    for (const Job& job : jobs) {
        entries.push_back(job.entry);
        failed += job.entry.drawn ? 0 : 1;
    }
    const std::string heading = "Maps of " + (games.empty() ? data : games.front());
    std::ofstream sheet(out / "index.html", std::ios::binary | std::ios::trunc);
    sheet << ContactSheet(entries, heading, o.view.width, o.view.height);
    if (!sheet.good()) {
        std::fprintf(stderr, "orv_capture: cannot write %s/index.html\n", out.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s/index.html: %zu maps, %zu drawn, %d failed, %.2f s with %zu workers\n", out.c_str(), jobs.size(),
                jobs.size() - static_cast<size_t>(failed), failed, seconds, limit);
    for (const SheetEntry& e : entries)
        if (!e.drawn) std::printf("  %s: %s\n", e.map.c_str(), e.failure.c_str());
    return failed == 0 ? 0 : 1;
}
