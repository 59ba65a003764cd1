// Exports an unmangled C function that ignores its arguments and returns 0.
extern "C" __declspec(dllexport) int appshell_run_first_copy(int, char **, void *)
{
    return 0;
}
