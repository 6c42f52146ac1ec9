// Entry point of the viewer: see viewer_main.h for its command line.
#include "app/viewer_main.h"

int main(int argc, char** argv) { return RunViewer(argc, argv); }
