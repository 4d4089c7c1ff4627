// The desktop program: decides first whether it is the resident instance,
// then runs its windows until it is told to end.
#include "app/OSInfo.h"
#include "app/ProgramStart.h"
#include "platform/Environment.h"
#include "platform/SessionGuard.h"
#include "program/ApplicationErrors.h"
#include "program/DesktopProgram.h"

#include <QMetaObject>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // No program a run starts may inherit a password handed to this one.
    kelvo::TakePasswordFromEnvironment();
    auto guard = kelvo::MakeSessionGuard();
    // A second start wakes the first and ends without reading any file.
    if (auto exitCode =
            kelvo::BeginResidentProgram(arguments, *guard, kelvo::TOSInfoClass::Instance()))
        return *exitCode;
    kelvo::ui::ProgramApplication application(argc, argv);
    kelvo::ui::DesktopProgram program(arguments);
    guard->StartWatching([&program] {
        QMetaObject::invokeMethod(&program, &kelvo::ui::DesktopProgram::ShowWelcome,
                                  Qt::QueuedConnection);
    });
    const int exitCode = program.Start() ? application.exec() : 0;
    guard.reset(); // no wake-up may reach the program as it ends
    return exitCode;
}
