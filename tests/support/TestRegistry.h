#pragma once

// The tests of one folder are built into one executable; each test file
// registers its test object here instead of defining main(), and the
// executable runs the one named on its command line.
namespace TestRegistry {

using Runner = int (*)(int argc, char *argv[]);

// Registers the test of the source file sourcePath; its name is the
// file's base name (tst_Something). Returns true so it can initialise a
// static.
bool add(const char *sourcePath, Runner runner);

// argv[1] names the test to run; the rest goes to QTest. With no name, or
// with "--list", prints the registered names.
int run(int argc, char *argv[]);

} // namespace TestRegistry
