// Linked into the window program only when it is built with the sanitizers.
// SDL and the GL loader unload the driver at exit, before LeakSanitizer looks:
// what the driver still held then shows as leaked from "<unknown module>", a
// name no suppression can match. Never unloading keeps its globals scanned and
// its frames named. Each library is loaded once per run, so nothing piles up.
// NOLINTNEXTLINE(readability-identifier-naming): the C library's name
extern "C" int dlclose(void* /*handle*/) { return 0; }
