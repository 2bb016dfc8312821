// Composition of CGF console lines. No operating system here: builds natively as well.
#include "bridge/ConsoleCall.h"

namespace kestrova {

std::string ComposeCgfLine(std::string_view a_script, std::string_view a_function,
                           std::string_view a_arguments)
{
    // Nothing is escaped: the script name comes from the player's own INI, and the game gets the
    // line exactly as the receiver script's author would type it.
    std::string line;
    line.reserve(a_script.size() + a_function.size() + a_arguments.size() + 8);
    line += "CGF \"";
    line += a_script;
    line += '.';
    line += a_function;
    line += "\" ";
    line += a_arguments;
    return line;
}

}  // namespace kestrova
