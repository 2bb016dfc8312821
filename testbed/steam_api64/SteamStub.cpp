// An empty library named steam_api64.dll: loading it into a process makes that process look like
// a Steam build of the game to the address library's platform detection, which only asks whether
// a module of that name is present.
extern "C" __declspec(dllexport) int KestrovaSteamStubPresent()
{
    return 1;
}
