#pragma once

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
};

// Start-up: the splash with its progress, then the main window loaded with
// its database.  Returns when the main window is shown.
void Main(Platform &platform, Registry &registry, Windows &windows);

} // namespace basPrograms
