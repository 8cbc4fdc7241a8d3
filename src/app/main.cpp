// Voska's entry point.
#include <cstdio>

int main()
{
    std::puts("Voska: the main window is not built yet.");
    return 0;
}
