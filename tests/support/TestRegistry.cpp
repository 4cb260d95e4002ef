#include "TestRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, TestRegistry::Runner> &registeredTests()
{
    static std::map<std::string, TestRegistry::Runner> tests;
    return tests;
}

std::string baseName(const char *path)
{
    std::string name(path);
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

bool TestRegistry::add(const char *sourcePath, Runner runner)
{
    const auto [it, inserted] = registeredTests().emplace(baseName(sourcePath), runner);
    if (!inserted) {
        std::fprintf(stderr, "Two test files are named %s\n", it->first.c_str());
        std::abort();
    }
    return true;
}

int TestRegistry::run(int argc, char *argv[])
{
    const auto &tests = registeredTests();
    if (argc < 2 || std::strcmp(argv[1], "--list") == 0) {
        for (const auto &[name, runner] : tests)
            std::printf("%s\n", name.c_str());
        return argc < 2 ? 2 : 0;
    }
    // Qt's offscreen platform has one 800 × 600 screen of its own: smaller
    // than the app's first window (1200 × 800), which the app would then
    // shrink to fit. The tests get a desktop's screen instead.
    if (const char *platform = std::getenv("QT_QPA_PLATFORM"); platform && std::strcmp(platform, "offscreen") == 0) {
        const std::string withScreen = std::string("offscreen:configfile=") + TAVOLIN_TEST_DATA_DIR
                                       + "/support/offscreen-screen.json";
        setenv("QT_QPA_PLATFORM", withScreen.c_str(), 1);
    }
    const auto found = tests.find(argv[1]);
    if (found == tests.end()) {
        std::fprintf(stderr, "No test named %s in this executable (--list names them)\n", argv[1]);
        return 2;
    }
    // The test sees itself as a program of its own: its name in place of the
    // executable's, followed by the remaining arguments.
    std::string program(argv[0]);
    const auto slash = program.find_last_of('/');
    program = (slash == std::string::npos ? std::string() : program.substr(0, slash + 1)) + found->first;
    std::vector<char *> arguments;
    arguments.push_back(program.data());
    for (int i = 2; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    return found->second(int(arguments.size()) - 1, arguments.data());
}
