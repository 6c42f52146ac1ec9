// The option table of the command line and the viewer's options.
#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "world/world.h"

namespace {

// Counts where words begin: a character that is not a space and follows a space or the start adds
// one. "X Y Z" gives 3, "WxH" and "DIR|FILE" give 1, and "" gives 0, which makes the option a
// switch. Only the space separates, so a value's label must not contain one.
size_t CountWords(const std::string& values) {
    size_t n = 0;
    bool inWord = false;
    for (char c : values) {
        const bool space = c == ' ';
        if (!space && !inWord) ++n;
        inWord = !space;
    }
    return n;
}

}  // namespace

// The usage label doubles as the arity: changing the words in `values` changes how many arguments
// Parse consumes. The count is taken first because `values` is moved from inside the initializer,
// which is evaluated left to right.
void CommandLine::Add(std::string name, std::string values, std::string help, Handler handler, std::string range) {
    const size_t count = CountWords(values);
    options_.push_back(
        Option{std::move(name), std::move(values), std::move(help), count, std::move(handler), std::move(range)});
}

const char* ViewerVersion() { return "1.0"; }

// Handlers run as their options are met, so on Help, Version or Error the options before that
// point are already stored and the later ones were never looked at. A repeated option runs its
// handler again.
CommandLine::Result CommandLine::Parse(int argc, const char* const* argv, std::vector<std::string>& words,
                                       std::string& error) const {
    words.clear();
    error.clear();
    bool optionsEnded = false;
    // A null argv skips the loop and ends as Run with no words; a null entry reads as an empty
    // word.
    for (int i = 1; i < argc && argv; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        // An empty argument and a lone "-" count as words, not options. After "--" everything is a
        // word, including a second "--".
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            words.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // These are recognised only where an option may stand. In "--data --help" the second word
        // is taken as the value of --data and never reaches this test.
        if (arg == "--help" || arg == "-h") return Result::Help;
        if (arg == "--version") return Result::Version;
        // "--name=value": the first value in the same word.
        const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string_view::npos;
        // Without '=' `equals` is npos and the whole argument is the name. With a single dash '='
        // is not split off, so "-x=1" is looked up, and reported, in full.
        const std::string_view name = arg.substr(0, equals);
        const Option* option = nullptr;
        // The loop does not stop at a match, so of two options added under one name the later one
        // wins.
        for (const Option& o : options_)
            if (o.name == name) option = &o;
        if (!option) {
            error = "unknown option " + std::string(name);
            return Result::Error;
        }
        // The values are views into argv, taken verbatim even when they begin with '-', which is
        // what lets "--pos -10 0 5" work. Handlers that keep text copy it into a std::string.
        std::vector<std::string_view> values;
        if (equals != std::string_view::npos) {
            if (option->count == 0) {
                error = option->name + " takes no value";
                return Result::Error;
            }
            values.push_back(arg.substr(equals + 1));
        }
        // Checked before argv is read further. For "--pos 1 2" at the end of the line two
        // arguments remain and three are needed, giving "--pos needs X Y Z". The subtraction
        // cannot wrap: a value from '=' is only present when count is at least 1.
        if (static_cast<size_t>(argc - 1 - i) < option->count - values.size()) {
            error = option->name + " needs " + (option->count == 1 ? "a value" : option->values);
            return Result::Error;
        }
        while (values.size() < option->count) values.emplace_back(argv[++i] ? argv[i] : "");
        // A refusal ends the parse with the label, the values and the range: "--fov 5" gives "bad
        // value for --fov DEGREES: 5 (a number from 10 to 170)".
        if (!option->handler(values)) {
            error = "bad value for " + option->name + " " + option->values + ":";
            for (std::string_view v : values) error += " " + std::string(v);
            if (!option->range.empty()) error += " (" + option->range + ")";
            return Result::Error;
        }
    }
    return Result::Run;
}

std::string CommandLine::Usage(std::string_view program, std::string_view arguments) const {
    std::string text = "usage: " + std::string(program) + " [options]";
    if (!arguments.empty()) text += " " + std::string(arguments);
    text += "\n\noptions:\n";
    size_t width = 6;  // "--help"
    // The widest left column, counting the space between name and label. Since `width` is at least
    // as long as each `left`, the unsigned padding below cannot wrap and is at least two spaces.
    for (const Option& o : options_)
        width = std::max(width, o.name.size() + (o.values.empty() ? 0 : 1 + o.values.size()));
    auto line = [&](const std::string& left, const std::string& help) {
        text += "  " + left + std::string(width - left.size() + 2, ' ') + help + "\n";
    };
    for (const Option& o : options_) line(o.values.empty() ? o.name : o.name + " " + o.values, o.help);
    line("--help", "print this text and exit");
    return text;
}

bool ParseNumber(std::string_view text, float& out) {
    // strtof needs a terminated string; the words come from argv, but a
    // view may stop short of the terminator.
    const std::string s(text);
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    // `end` must reach the end of the text, so "90x" fails. The finite test refuses "nan", "inf"
    // and numbers too large for a float, so callers can range-check with plain comparisons. `out`
    // is untouched on failure.
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool ParseWhole(std::string_view text, long lo, long hi, int& out) {
    long v = 0;
    // from_chars skips no blanks and takes no leading '+', and reports a number too big for long
    // through `ec`. The range test comes before the narrowing to int, so lo and hi must themselves
    // fit an int.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

bool ParseSize(std::string_view text, int lo, int hi, int& width, int& height) {
    // Splits at the first x: "800x600x2" leaves "600x2" for the height, which fails, as does the
    // empty half of "800x". Both sides are parsed before either is stored.
    const size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    int w = 0, h = 0;
    if (!ParseWhole(text.substr(0, x), lo, hi, w) || !ParseWhole(text.substr(x + 1), lo, hi, h)) return false;
    width = w;
    height = h;
    return true;
}

// The handlers capture `o` by reference, so the options must outlive every Parse on this `line`.
void AddViewOptions(CommandLine& line, ViewerOptions& o) {
    line.Add("--data", "DIR", "run in DIR, the data folder: fonts, shipped key bindings, maps; log.txt",
             [&o](const std::vector<std::string_view>& v) {
                 o.data = std::string(v[0]);
                 return !o.data.empty();
             });
    // Repeats accumulate in the order given; MountGameData then adds each at the front in turn,
    // which makes the last one searched first.
    line.Add("--game", "DIR|FILE",
             "a game folder (its files, then its archives) or an archive in front of the data folder; "
             "again for more, the last searched first",
             [&o](const std::vector<std::string_view>& v) {
                 if (v[0].empty()) return false;
                 o.games.emplace_back(v[0]);
                 return true;
             });
    line.Add("--pos", "X Y Z", "start with the eye at this point of the map (z up) instead of a player start",
             [&o](const std::vector<std::string_view>& v) {
                 float p[3];
                 // All three numbers are parsed before any is stored, so a bad one leaves the
                 // position and hasPos as they were.
                 for (int i = 0; i < 3; ++i)
                     if (!ParseNumber(v[static_cast<size_t>(i)], p[i])) return false;
                 for (int i = 0; i < 3; ++i) o.pos[i] = p[i];
                 o.hasPos = true;
                 return true;
             });
    line.Add("--angles", "PITCH YAW",
             "start looking this way, in degrees (pitch > 0 looks down, yaw 0 looks along +y, > 0 turns right)",
             [&o](const std::vector<std::string_view>& v) {
                 float pitch = 0, yaw = 0;
                 if (!ParseNumber(v[0], pitch) || !ParseNumber(v[1], yaw)) return false;
                 o.pitch = pitch;
                 o.yaw = yaw;
                 o.hasAngles = true;
                 return true;
             });
    // The lower bound of 1 keeps 0 free to mean a random start. Whether the map has that many
    // starts is not checked here.
    line.Add(
        "--spawn", "N", "start at the N-th player start of the map (from 1) instead of one at random",
        [&o](const std::vector<std::string_view>& v) { return ParseWhole(v[0], 1, 1000000, o.spawn); },
        "a whole number from 1 to 1000000");
    line.Add(
        "--fov", "DEGREES", "vertical field of view, 10 to 170 (default 75)",
        [&o](const std::vector<std::string_view>& v) {
            float f = 0;
            if (!ParseNumber(v[0], f) || f < 10.0f || f > 170.0f) return false;
            o.fov = f;
            return true;
        },
        "a number from 10 to 170");
    line.Add(
        "--size", "WxH", "size of the window's drawing area in pixels (default 800x600)",
        [&o](const std::vector<std::string_view>& v) { return ParseSize(v[0], 64, 16384, o.width, o.height); },
        "WIDTHxHEIGHT, each from 64 to 16384");
    // The limits come from World, but the help and range texts spell them out, so a change there
    // must be repeated here.
    line.Add(
        "--brightness", "F", "factor the finished frame is brightened by, 1 to 4 (default 2)",
        [&o](const std::vector<std::string_view>& v) {
            float f = 0;
            if (!ParseNumber(v[0], f) || f < World::kMinFrameBrightness || f > World::kMaxFrameBrightness) return false;
            o.brightness = f;
            return true;
        },
        "a number from 1 to 4");
    line.Add("--no-overlay", "", "show the map without the text overlay (the overlay key shows it)",
             [&o](const std::vector<std::string_view>&) {
                 o.overlay = false;
                 return true;
             });
}

CommandLine::Result ParseViewerCommandLine(int argc, const char* const* argv, ViewerOptions& options,
                                           std::string& error, std::string& usage) {
    CommandLine line;
    AddViewOptions(line, options);
    line.Add("--fullscreen", "", "start in full screen at the desktop's resolution (Alt+Enter toggles)",
             [&options](const std::vector<std::string_view>&) {
                 options.fullscreen = true;
                 return true;
             });
    line.Add("--list", "", "print the maps of the game data (name, size, folder or archive) and end",
             [&options](const std::vector<std::string_view>&) {
                 options.list = true;
                 return true;
             });
    // An empty value, as in "--binds=", is refused because an empty string stands for the default.
    line.Add("--binds", "FILE",
             "the key bindings (default: ~/.config/orvanta/binds.txt when it exists, else conf/binds.txt)",
             [&options](const std::vector<std::string_view>& v) {
                 options.binds = std::string(v[0]);
                 return !options.binds.empty();
             });
    line.Add("--shots", "DIR", "where screenshots go (default: $XDG_PICTURES_DIR/orvanta, else ~/Pictures/orvanta)",
             [&options](const std::vector<std::string_view>& v) {
                 options.shots = std::string(v[0]);
                 return !options.shots.empty();
             });
    // Parse answers --version before searching the table, so this entry only supplies the usage
    // line and its handler is never run.
    line.Add("--version", "", "print the version and exit", [](const std::vector<std::string_view>&) { return true; });
    line.Add("--report", "", "print the map's report (lumps, textures and how they bound, scripts, entities) and end",
             [&options](const std::vector<std::string_view>&) {
                 options.report = true;
                 return true;
             });
    line.Add("--report-json", "FILE", "write the map's report to FILE as JSON and end",
             [&options](const std::vector<std::string_view>& v) {
                 options.reportJson = std::string(v[0]);
                 return !options.reportJson.empty();
             });
    // Built before parsing, so the caller has the text for Help and Error too.
    usage = line.Usage("orvanta", "[MAP]") +
            "\nMAP is a map file, relative to the data folder (default map/T8dm6.bsp), a name of the game data\n"
            "(maps/x.bsp) or a bare name x for maps/x.bsp; words of a path with\n"
            "blanks may be given apart, and -- goes before a path that begins with -. Without --data the\n"
            "data folder is the working directory when it holds font/default.font or conf/binds.txt, else\n"
            "the data folder beside the program. Options take their value as --name value or --name=value.\n";
    std::vector<std::string> words;
    const CommandLine::Result result = line.Parse(argc, argv, words, error);
    if (result != CommandLine::Result::Run) return result;
    // Reached only on Run. No words leave the map empty, meaning the default map; "my" and
    // "map.bsp" become "my map.bsp".
    options.map.clear();
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) options.map += ' ';
        options.map += words[i];
    }
    return result;
}
