/* The smallest program that can carry a version resource: the version files
   whose paths the simulator's exe-name window names. It is never run. */
int __stdcall start(void)
{
    return 0;
}
