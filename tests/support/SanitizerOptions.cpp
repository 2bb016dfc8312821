// The sanitizer options of the native test programs and the fuzz targets, compiled in so that a
// program run by hand behaves as under ctest and scripts/fuzz.sh: every finding ends the program
// with a report naming the failing line, leaks count as failures, a race ends the test. An
// environment variable still overrides them.

extern "C" {

const char* __asan_default_options()
{
    return "detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1";
}

const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

const char* __tsan_default_options()
{
    return "halt_on_error=1:second_deadlock_stack=1";
}

}  // extern "C"
