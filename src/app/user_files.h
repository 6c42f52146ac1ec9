// The files of the person who runs the viewer, kept outside the build so
// that a rebuild or a new checkout never touches them: their key bindings
// ($XDG_CONFIG_HOME/orvanta/binds.txt, by default ~/.config/orvanta/) and
// their screenshots ($XDG_PICTURES_DIR/orvanta/, else ~/Pictures/orvanta/).
// --binds FILE and --shots DIR name others. log.txt stays in the data
// folder, beside what the viewer ships.
#pragma once

#include <string>

// The variables the choices read, given as values so that tests need not
// change the process's environment. Empty: not set.
struct UserDirs {
    std::string configHome;   // XDG_CONFIG_HOME
    std::string picturesDir;  // XDG_PICTURES_DIR
    std::string home;         // HOME
    // From the process's environment.
    static UserDirs FromEnvironment();
};

// The user's own bindings file, whether or not it exists.
std::string UserBindingFile(const UserDirs& dirs);
// The bindings to read: `requested` when given; else the user's file when
// it exists; else the shipped conf/binds.txt of the data folder.
std::string ChooseBindingFile(const std::string& requested, const UserDirs& dirs);
// The screenshot folder: `requested` when given, else the user's pictures
// folder's orvanta/ (made when the first screenshot is written).
std::string ChooseScreenshotFolder(const std::string& requested, const UserDirs& dirs);
