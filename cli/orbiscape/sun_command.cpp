// orbiscape sun [TIME]: the sub-solar point, as the renderer places the Sun.

#include <cstdio>
#include <numbers>

#include "cli/orbiscape/command_line.h"
#include "cli/orbiscape/commands.h"
#include "globe/engine/astronomy.h"
#include "globe/engine/utc_time.h"
#include "platform/clock.h"

namespace {

const char kHelp[] =
    "Usage: orbiscape sun [TIME]\n"
    "\n"
    "Prints the point where the Sun stands overhead at TIME as one line\n"
    "\"LATITUDE LONGITUDE\" in degrees, north and east positive.\n"
    "TIME is YYYY-MM-DDTHH:MM[:SS][Z] (UTC), seconds since 1970, or now (the\n"
    "default).\n";

}  // namespace

int sunCommand(int argc, char** argv) {
    // Stays null until a time is given, so it also tells a second time from the first.
    const char* timeText = nullptr;
    for (int i = 0; i < argc; ++i) {
        // Arguments are judged left to right, so help wins only over what follows it: a bad option
        // before it has already ended the run.
        if (isHelpOption(argv[i])) {
            std::fputs(kHelp, stdout);
            return kExitSuccess;
        }
        // A minus before a digit is a time before 1970, not an option.
        const bool negativeNumber = argv[i][0] == '-' && argv[i][1] >= '0' && argv[i][1] <= '9';
        // A lone "-" has the terminator as its second character, so it counts as an unknown
        // option.
        if (argv[i][0] == '-' && !negativeNumber) return usageError("sun", "unknown option %s", argv[i]);
        if (timeText) return usageError("sun", "more than one time given (%s)", argv[i]);
        timeText = argv[i];
    }
    // Starts as the current time, which stands when no TIME is given. Otherwise it goes to
    // parseTime both as the meaning of "now" and as the place for the result.
    std::int64_t seconds = platform::currentTime();
    if (timeText && !parseTime(timeText, seconds, seconds))
        return usageError("sun", "cannot read the time %s; expected %s", timeText, kTimeFormsHelp);

    SubSolarPoint sun = sunPosition(utcCalendarTime(seconds));
    // The position comes in radians; pi / 2, for instance, prints as 90.0000.
    constexpr double kDegrees = 180 / std::numbers::pi;
    std::printf("%.4f %.4f\n", sun.latitude * kDegrees, sun.longitude * kDegrees);
    return kExitSuccess;
}
