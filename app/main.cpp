#include <cstdio>

int main(int, char**) {
    std::puts("pellory: not built yet");
    return 1;
}
