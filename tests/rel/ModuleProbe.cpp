// Prints what the game module record says about this program, wherever it was copied to:
//   <path in UTF-8>
//   <version a.b.c.d>
//   base matches
// A failure ends in the test programs' fatal report (FATAL<<...>>FATAL on standard error, exit
// code 1).
#include <windows.h>

#include <cstdio>

#include "REL/Module.h"

int main()
{
    const REL::Module& game = REL::Module::get();
    std::printf("%s\n%s\n%s\n", game.path().c_str(), game.version().string(".").c_str(),
                game.base() == reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr)) ? "base matches"
                                                                                              : "base differs");
    return 0;
}
