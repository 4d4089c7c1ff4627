// How the program starts: the program password before any task is read,
// the last selected task, and a start at logon that only runs the start-up
// tasks.
#include "UiTest.h"

#include "app/Options.h"
#include "app/StartupSettings.h"
#include "platform/AutostartEntry.h"
#include "windows/LogWindow.h"
#include "windows/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using namespace kelvo;
using namespace kelvo::test;
using namespace kelvo::ui;

namespace {

// Changes the options of the installation folder as the options window would.
void SetOptions(const std::string& home, const std::function<void(TOptions&)>& change) {
    TOptions options(home + "/", ResolveLogonUser(), TheAutostartEntry());
    change(options);
    QVERIFY(options.Save());
}

// Types into the start-up password prompt once it shows, then presses a button.
void AnswerPrompt(const QStringList& tries, const QString& lastButton) {
    QTimer::singleShot(50, [=] {
        QWidget* prompt = QApplication::activeModalWidget();
        QVERIFY(prompt && prompt->windowTitle() == "Password Required");
        auto* field = prompt->findChild<QLineEdit*>("password");
        for (const QString& text : tries) {
            field->setText(text);
            for (QPushButton* button : prompt->findChildren<QPushButton*>())
                if (button->text() == "Ok")
                    button->click();
        }
        for (QPushButton* button : prompt->findChildren<QPushButton*>())
            if (button->text() == lastButton)
                button->click();
    });
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void TheProgramPasswordComesBeforeTheTasks();
    void TheLastSelectedTaskAndTheLogWindowReturn();
    void ALogonStartRunsTheStartupTasksAndEndsWhenTheyHaveEnded();
};

void StartupTest::TheProgramPasswordComesBeforeTheTasks() {
    const std::string home = MakeTempFolder("install");
    {
        auto program = StartProgram({"/STARTUP"}, home);
        AddTask(*program, {.destination = MakeTempFolder()});
    }
    SetOptions(home, [](TOptions& options) { options.Password = "Open Sesame"; });
    // A wrong password keeps the prompt; Cancel ends the program unread.
    AnswerPrompt({"open sesame"}, "Cancel");
    QVERIFY(StartProgram({"/STARTUP"}, home) == nullptr);
    AnswerPrompt({"wrong", "Open Sesame"}, "");
    auto program = StartProgram({"/STARTUP"}, home);
    QVERIFY(program != nullptr);
    QCOMPARE(program->Main().Tasks().rowCount(), 1);
}

void StartupTest::TheLastSelectedTaskAndTheLogWindowReturn() {
    const std::string home = MakeTempFolder("install");
    {
        auto program = StartProgram({"/STARTUP"}, home);
        AddTask(*program, {.name = "First", .destination = MakeTempFolder()});
        TBackup* second = AddTask(*program, {.name = "Second", .destination = MakeTempFolder()});
        program->Main().Select(second);
        program->Main().ShowLogWindow(true); // recorded in the options
        QVERIFY(program->Options().Save());
    }
    auto program = StartProgram({"/STARTUP"}, home);
    QCOMPARE(program->Main().Selected()->Name(), std::string("Second"));
    QVERIFY(program->Log().isVisible());
    QCOMPARE(program->Log().windowTitle(), QString("Log : Second"));
}

void StartupTest::ALogonStartRunsTheStartupTasksAndEndsWhenTheyHaveEnded() {
    const std::string home = MakeTempFolder("install");
    const std::string release = MakeTempFolder() + "/release";
    {
        auto program = StartProgram({"/STARTUP"}, home);
        AddTask(*program, {.name = "AtLogon",
                           .folders = {MakeSourceFolder({10})},
                           .destination = MakeTempFolder(),
                           .startProgram = WaitingProgram(release),
                           .atStartup = true});
        AddTask(*program, {.name = "Other", .destination = MakeTempFolder()});
    }
    SetOptions(home, [](TOptions& options) { options.WindowsStartup = false; });
    QElapsedTimer clock;
    clock.start();
    auto program = StartProgram({"/startup"}, home);
    QVERIFY(clock.elapsed() >= 4000); // the logon settles first
    QVERIFY(program->EndsWhenIdle());
    QSignalSpy ending(program.get(), &DesktopProgram::Ending);
    TBackup* logon = program->Registry().Find("AtLogon");
    QVERIFY(logon->Busy());
    QVERIFY(!program->Registry().Find("Other")->Busy());
    // Never in the middle of the start-up task: only once it has ended.
    QTest::qWait(300);
    QCOMPARE(ending.count(), 0);
    WriteFile(release, "");
    QVERIFY(WaitFor([&] { return ending.count() == 1; }));
    QVERIFY(!logon->Task().FGeneral.LastRunTime.empty());
}

KELVO_UI_TEST_MAIN(StartupTest)
#include "StartupTest.moc"
