// The command line of the viewer and of the tools that run it (the capture
// tool): one table of options, each with the number of values it takes, a
// line of help and a handler that checks and stores its values. Words that
// are not options are handed back in order (the viewer joins them into the
// map path); "--" ends the options.
//
// A new option is one Add call: AddViewerOptions holds those the viewer and
// the capture tool share, each program adds its own beside them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CommandLine {
public:
    // Checks and stores the values of one use of the option; false when they
    // are not valid (the parse then fails, naming the option).
    using Handler = std::function<bool(const std::vector<std::string_view>& values)>;

    enum class Result {
        Run,      // parsed: run the program
        Help,     // --help was given: print Usage and stop
        Version,  // --version was given: print the version and stop
        Error,    // unknown option, missing or bad value: print the error and Usage, exit 2
    };

    // name: "--pos"; values: how they read in the usage ("X Y Z"), one word
    // per value, empty for a switch; help: one line; range: the values the
    // option takes ("10 to 170"), told when a value is refused.
    void Add(std::string name, std::string values, std::string help, Handler handler, std::string range = {});

    // Parses argv[1..argc-1]. Bare words go to `words` in order; on Error
    // `error` says what was wrong. An option's first value may follow it
    // after '=' in the same word ("--fov=90").
    Result Parse(int argc, const char* const* argv, std::vector<std::string>& words, std::string& error) const;

    // "usage: PROGRAM [options] ARGUMENTS" and one line per option.
    std::string Usage(std::string_view program, std::string_view arguments) const;

private:
    struct Option {
        std::string name;
        std::string values;
        std::string help;
        size_t count;  // values taken
        Handler handler;
        std::string range;
    };
    std::vector<Option> options_;
};

// Values the handlers read: a finite decimal number, a whole number inside
// [lo, hi], a size "WIDTHxHEIGHT" with both inside [lo, hi].
bool ParseNumber(std::string_view text, float& out);
bool ParseWhole(std::string_view text, long lo, long hi, int& out);
bool ParseSize(std::string_view text, int lo, int hi, int& width, int& height);

// What the viewer is told to show and how, from its command line. Positions
// and angles are those of the map file's frame (z up) and degrees, as the
// map's entities give them.
struct ViewerOptions {
    std::string data;     // the folder to run in; empty: the default (data_folder.h)
    std::string map;      // the map path (bare words joined by spaces); empty: the default map
    bool hasPos = false;  // --pos: the eye starts there in place of a player start
    float pos[3] = {0, 0, 0};
    bool hasAngles = false;  // --angles: pitch (positive looks down) and yaw (0 looks along +y)
    float pitch = 0;
    float yaw = 0;
    int spawn = 0;      // --spawn N: the N-th player start (from 1); 0: one at random
    float fov = 75.0f;  // vertical field of view, degrees
    int width = 800;    // client size of the window
    int height = 600;
    bool fullscreen = false;  // start in full screen
    // --game DIR|ARCHIVE, any number of times: game folders or archive files
    // in front of the data folder, the last given first (app/game_options.h).
    std::vector<std::string> games;
    bool list = false;        // --list: print the maps of the game data and end
    std::string binds;        // --binds FILE: the key bindings; empty: the user's, else the shipped ones (user_files.h)
    std::string shots;        // --shots DIR: where screenshots go; empty: the user's pictures folder (user_files.h)
    float brightness = 2.0f;  // --brightness F: the frame's factor (World::frameBrightness)
    bool overlay = true;      // false with --no-overlay: the map without the text overlay
    // False: no messages on screen, so that frames of the same view are the
    // same from run to run (the capture tool's).
    bool messages = true;
    bool report = false;     // --report: print the map's report (app/report_run.h) and end
    std::string reportJson;  // --report-json FILE: write it as JSON to FILE and end
};

// --data, --game, --pos, --angles, --spawn, --fov, --size, --brightness,
// --no-overlay: the options of the view, shared by the viewer and the
// capture tool.
void AddViewOptions(CommandLine& line, ViewerOptions& options);

// The version of the viewer, as --version prints it.
const char* ViewerVersion();

// The viewer's whole command line: the view options, --fullscreen, --list,
// --binds, --shots, --version and --help. Bare words are joined by single spaces into the map path.
CommandLine::Result ParseViewerCommandLine(int argc, const char* const* argv, ViewerOptions& options,
                                           std::string& error, std::string& usage);
