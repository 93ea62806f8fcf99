// Holds one warning of -Wall and one of -Wextra on purpose: compiled as every file of ours is, it
// must not build (tests/Build/tools/build-fails-on-warnings.cmake).

namespace {

struct Pair {
    int first;
    int second;
};

} // namespace

int qhDeliberateWarnings()
{
    int unused = 0;
    const Pair pair { 1 };
    return pair.first;
}
