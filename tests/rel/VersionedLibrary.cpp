// Exports one function with C linkage that returns the constant 1.
extern "C" __declspec(dllexport) int VersionedLibraryMarker() { return 1; }
