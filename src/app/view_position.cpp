// The view written as command-line options.
#include "app/view_position.h"

#include <cmath>
#include <cstdio>

#include "app/screen_messages.h"
#include "core/log.h"
#include "platform/platform.h"
#include "view/camera.h"

namespace {
// Radians in one degree: dividing by it turns the camera's radians into degrees.
constexpr float kDegrees = 3.14159265f / 180.0f;
}  // namespace

void ViewAngles(const Camera& camera, float& pitch, float& yaw) {
    pitch = camera.pitch / kDegrees;
    // The half turn is added before the wrap and taken off after it, which gives [-180, 180): 270
    // becomes 450, then 90, then -90. The remainder of fmod keeps the sign of its input, so a
    // negative one needs a full turn more: -270 becomes -90, then 270, then 90. Pitch is not
    // wrapped.
    yaw = std::fmod(camera.yaw / kDegrees + 180.0f, 360.0f);
    if (yaw < 0) yaw += 360.0f;
    yaw -= 180.0f;
}

std::string ViewAsOptions(const Camera& camera) {
    float pitch = 0, yaw = 0;
    ViewAngles(camera, pitch, yaw);
    const Vec3& p = camera.position;
    char text[160];
    // The file's frame: x, -z, y of the World's.
    std::snprintf(text, sizeof text, "--pos %.3f %.3f %.3f --angles %.3f %.3f", static_cast<double>(p.x),
                  static_cast<double>(-p.z), static_cast<double>(p.y), static_cast<double>(pitch),
                  static_cast<double>(yaw));
    return text;
}

void ReportViewPosition(const Camera& camera) {
    const std::string options = ViewAsOptions(camera);
    std::printf("%s\n", options.c_str());
    // Flushed so that a program reading stdout through a pipe gets the line at once.
    std::fflush(stdout);
    LogEntry("[App::Position] " + options);
    const bool copied = plat::SetClipboardText(options.c_str());
    ShowMessage(copied ? "view copied: " + options : options);
}
