#pragma once

#include <functional>
#include <memory>

class frmGlobal;
class frmIntro;
class Registry;
struct Platform;

namespace basPrograms {

// The windows Main brings up; they live as long as the program.
struct Windows
{
    std::unique_ptr<frmIntro> intro;
    std::unique_ptr<frmGlobal> global;
    // Runs first in each step of Main with the step's number (1 to 9); a test
    // makes a step fail through it.
    std::function<void(int step)> beforeStep;
};

// Start-up: the splash with its progress, then the main window loaded with
// its database.  Returns when the main window is shown.
void Main(Platform &platform, Registry &registry, Windows &windows);

} // namespace basPrograms
