/*
 * Checks the shortening of source paths for display and the lexical clean-up of dots and
 * separators, each against a table of inputs and exact results. A table row is a PathCase, which a
 * parameterised suite receives one at a time and compares with what the function returns. Both
 * suites share PathCase and its printer, so a change to either affects both tables. No path here
 * has to exist on the disk.
 */
#include "diag/SourcePath.h"

#include <ostream>

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char* path;
    const char* shown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PathCase. It makes a failing case show its path.
void PrintTo(const PathCase& a_case, std::ostream* a_out)
{
    *a_out << '"' << a_case.path << '"';
}

class ShortenSourcePathTest : public testing::TestWithParam<PathCase> {};

TEST_P(ShortenSourcePathTest, KeepsWhatFollowsTheFirstSourceFolder)
{
    EXPECT_EQ(diag::ShortenSourcePath(GetParam().path), GetParam().shown);
}

// For C:\x\src the last part is the file's own name, not a folder, so the path stays whole and
// only its separators change.
INSTANTIATE_TEST_SUITE_P(
    Paths, ShortenSourcePathTest,
    testing::Values(
        PathCase{R"(C:\work\lib\src\REL\ID.cpp)", "REL/ID.cpp"},
        PathCase{R"(C:\work\lib\include\REL\Module.h)", "REL/Module.h"},
        PathCase{R"(C:\work\plugin\src\Main.cpp)", "Main.cpp"},
        PathCase{R"(D:\code\util.cpp)", "D:/code/util.cpp"},
        // The cross compiler hands out POSIX paths.
        PathCase{"/work/main/src/core/Main.cpp", "core/Main.cpp"},
        PathCase{"/work/main/tests/diag/Child.cpp", "/work/main/tests/diag/Child.cpp"},
        PathCase{R"(C:/work\lib/src\REL/ID.cpp)", "REL/ID.cpp"},
        // ".." is resolved first: a source folder that it leaves no longer counts.
        PathCase{R"(C:\work\lib\src\..\include\REL\Module.h)", "REL/Module.h"},
        PathCase{R"(C:\work\src\..\util.cpp)", "C:/work/util.cpp"},
        PathCase{"/work//main/./src/bridge/../core/Main.cpp", "core/Main.cpp"},
        PathCase{R"(C:\\work\\\plugin\src\\\Main.cpp)", "Main.cpp"},
        // The leftmost source folder wins.
        PathCase{R"(C:\x\src\a\include\b.h)", "a/include/b.h"},
        PathCase{R"(C:\x\include\a\src\b.h)", "a/src/b.h"},
        PathCase{"src/Main.cpp", "Main.cpp"},
        // Only whole folder names count, and only folders.
        PathCase{R"(C:\x\mysrc\a.cpp)", "C:/x/mysrc/a.cpp"},
        PathCase{R"(C:\x\includes\a.h)", "C:/x/includes/a.h"},
        PathCase{R"(C:\x\src)", "C:/x/src"},
        PathCase{"", ""}));

class NormaliseLexicallyTest : public testing::TestWithParam<PathCase> {};

TEST_P(NormaliseLexicallyTest, ResolvesDotsAndSeparators)
{
    EXPECT_EQ(diag::detail::NormaliseLexically(GetParam().path), GetParam().shown);
}

// A ".." with nothing left to cancel is dropped at a root but kept in a relative path: in
// a/../../b the first cancels a, the second stays, which gives ../b.
INSTANTIATE_TEST_SUITE_P(
    Paths, NormaliseLexicallyTest,
    testing::Values(PathCase{"/..", "/"}, PathCase{R"(C:\..\x)", "C:/x"},
                    PathCase{"a/..", "."}, PathCase{"./a/./b/", "a/b"},
                    PathCase{"../../a", "../../a"}, PathCase{"a/../../b", "../b"},
                    PathCase{R"(\\host\share\..\x)", "//host/x"},
                    PathCase{"C:relative\\x", "C:relative/x"}));

}  // namespace
