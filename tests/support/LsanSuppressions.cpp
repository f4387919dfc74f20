// Linked into every test binary. Under LeakSanitizer, memory that system libraries keep
// until the process ends is not reported as a leak of ours: fontconfig keeps its parsed
// configuration, and pango's font-matching thread the patterns it made.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
