// tarnwick: the collector's executable.
#include <cstdio>

int main() {
    std::fputs("tarnwick: the main window is not built yet; this build is not usable.\n", stdout);
    return 0;
}
