// Where am I: the view as the options that put a later run at the same
// place looking the same way, "--pos X Y Z --angles PITCH YAW" (the map
// file's frame, z up, and degrees, as the command line takes them). The
// position key writes it to stdout and the log and puts it on the
// clipboard.
#pragma once

#include <string>

class Camera;

std::string ViewAsOptions(const Camera& camera);
// stdout, the log ("[App::Position] ..."), the clipboard and a message on
// screen.
void ReportViewPosition(const Camera& camera);
// The view's angles in degrees as --angles takes them, the yaw within
// [-180, 180).
void ViewAngles(const Camera& camera, float& pitch, float& yaw);
