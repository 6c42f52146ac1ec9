// The viewer program: its command line, the folder it runs in, and the
// exit code a script can test.
#pragma once

// Exit codes: 0 the viewer ran and was closed (or --help), 1 it could not
// start, 2 the command line was wrong (the usage is printed) or the --data
// folder cannot be entered.
int RunViewer(int argc, const char* const* argv);
