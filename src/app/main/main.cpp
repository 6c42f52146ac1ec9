// Entry point of the viewer: the command-line tail is the map path.
#include "app/app_controller.h"

int main(int argc, char** argv) { return AppMain(CommandLineTail(argc, argv).c_str()); }
