#include "TestMain.h"

#include <QFileInfo>
#include <QtTest/qtest.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, TestMain::Run> &registry()
{
    static std::map<std::string, TestMain::Run> tests;
    return tests;
}

QString &currentName()
{
    static QString name;
    return name;
}

} // namespace

bool TestMain::add(const char *sourceFile, Run run)
{
    const std::string name = QFileInfo(QString::fromLocal8Bit(sourceFile)).completeBaseName().toStdString();
    // Two files of one name in one folder cannot be; two registrations in one
    // file would run only one of its classes.
    if (!registry().emplace(name, run).second) {
        std::fprintf(stderr, "%s registers a second test class\n", sourceFile);
        std::abort();
    }
    return true;
}

QString TestMain::current()
{
    return currentName();
}

int main(int argc, char **argv)
{
    const auto found = argc > 1 ? registry().find(argv[1]) : registry().end();
    if (found == registry().end()) {
        std::fprintf(stderr, "usage: %s TEST [QtTest options and test functions]\ntests:",
                     argc > 0 ? argv[0] : "tests");
        for (const auto &test : registry())
            std::fprintf(stderr, " %s", test.first.c_str());
        std::fputc('\n', stderr);
        return 2;
    }
    currentName() = QString::fromLocal8Bit(argv[1]);
    // The test sees the program's arguments without its own name, as it did
    // when it was a program of its own.
    std::vector<char *> rest{argv[0]};
    rest.insert(rest.end(), argv + 2, argv + argc);
    rest.push_back(nullptr);
    return found->second(int(rest.size()) - 1, rest.data());
}
