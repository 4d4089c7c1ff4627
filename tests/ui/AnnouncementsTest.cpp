// The announcements as the program shows them at its start, against an
// HTTP server of the test's own.
#include "UiTest.h"

#include "desktop/Browser.h"
#include "support/HttpServer.h"
#include "windows/AnnouncementsWindow.h"
#include "windows/WelcomeWindow.h"

#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>

using namespace kelvo;
using namespace kelvo::test;
using namespace kelvo::ui;

// Qt Test runs each private slot as one test case, in declaration order.
class AnnouncementsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void TheFirstStartShowsAllAsNewAndThePopupOnce();
    void AnEmptyAddressAsksNothing();
};

namespace {

// Three items: 3 and 5 are listed with dates, while 4 is marked popup and onlypopup, so it appears
// only as the pop-up and never in the list.
const char* const kDocument =
    "<?xml version=\"1.0\"?>\n<news>\n"
    "  <item id=\"3\" msg=\"Version 1.1\" date=\"01/12/2026\" url=\"http://example.org/1.1\"/>\n"
    "  <item id=\"4\" msg=\"Only a pop-up\" popup=\"1\" onlypopup=\"1\" "
    "url=\"http://example.org/p\"/>\n"
    "  <item id=\"5\" msg=\"Tips\" date=\"02/12/2026\"/>\n"
    "</news>\n";

// A program over its data folder whose options name the news address.
std::unique_ptr<DesktopProgram> Start(const std::string& home, const std::string& address) {
    ::setenv("KELVOBACKUP_HOME", home.c_str(), 1);
    // The address is set through the command line before the program starts, so the program reads
    // it at startup.
    Cli({"options", "set", "NewsURL=" + address});
    auto program = StartProgram({"/STARTUP"}, home);
    if (program)
        program->ShowWelcome();
    return program;
}

// Appending the bold marker lets one list comparison check both the caption and whether the row is
// shown as new.
QStringList Captions(QTreeWidget& tree) {
    QStringList captions;
    for (int row = 0; row < tree.topLevelItemCount(); ++row)
        captions << tree.topLevelItem(row)->text(0) +
                        (tree.topLevelItem(row)->font(0).bold() ? " (bold)" : "");
    return captions;
}

} // namespace

void AnnouncementsTest::TheFirstStartShowsAllAsNewAndThePopupOnce() {
    const std::string served = MakeTempFolder("served");
    WriteFile(served + "/news.xml", kDocument);
    HttpServer server(served);
    const std::string home = MakeTempFolder("home");
    QList<QUrl> opened;
    // Links go to this recorder instead of a browser, and returning true reports success; the
    // opener is cleared at the end so later tests get the default.
    Browser::SetOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    {
        auto program = Start(home, server.Url("/news.xml"));
        QVERIFY(program && program->News());
        AnnouncementsWindow& news = *program->News();
        QVERIFY(WaitFor([&] { return !news.Fetching() && news.isVisible(); }));
        auto* tree = news.findChild<QTreeWidget*>("tvMessages");
        QCOMPARE(Captions(*tree), (QStringList{"NEW! - Version 1.1 (bold)", "NEW! - Tips (bold)"}));
        QVERIFY(news.Popup());
        // The pop-up takes its title from the item's msg, and its Open button opens the item's
        // url.
        QCOMPARE(news.Popup()->windowTitle(), QString("Only a pop-up"));
        news.Popup()->findChild<QPushButton*>("btnOpen")->click();
        QCOMPARE(opened, QList<QUrl>{QUrl("http://example.org/p")});
        // Clicking a listed row opens that row's url.
        Q_EMIT tree->itemClicked(tree->topLevelItem(0), 0);
        QCOMPARE(opened.last(), QUrl("http://example.org/1.1"));
        // This start's record is written to the data folder, and the second start reads it, so
        // nothing is new and the pop-up does not come back.
        QCOMPARE(ReadFile(home + "/directmessage.dat"), std::string("5\r\n|4\r\n"));
    }
    // The next start: nothing new, no pop-up, the window waits to be asked.
    {
        auto program = Start(home, server.Url("/news.xml"));
        AnnouncementsWindow& news = *program->News();
        QVERIFY(WaitFor([&] { return !news.Fetching(); }));
        // Handling pending events first gives a deferred show the chance to happen before the
        // window is checked as hidden.
        QCoreApplication::processEvents();
        QVERIFY(!news.isVisible());
        QVERIFY(!news.Popup());
        auto* tree = news.findChild<QTreeWidget*>("tvMessages");
        // Items already seen lose the NEW! prefix and the bold, and show their dates instead.
        QCOMPARE(Captions(*tree), (QStringList{"01/12/2026 - Version 1.1", "02/12/2026 - Tips"}));
        Q_EMIT program->Welcome().NewsRequested();
        QVERIFY(news.isVisible());
    }
    // The service answers with an error: the document kept is shown.
    std::filesystem::remove(served + "/news.xml");
    {
        auto program = Start(home, server.Url("/news.xml"));
        AnnouncementsWindow& news = *program->News();
        QVERIFY(WaitFor([&] { return !news.Fetching(); }));
        // With news.xml removed the server answers with an error, and the two items of the
        // document kept from earlier starts are still listed.
        QCOMPARE(news.findChild<QTreeWidget*>("tvMessages")->topLevelItemCount(), 2);
    }
    Browser::SetOpener(nullptr);
}

void AnnouncementsTest::AnEmptyAddressAsksNothing() {
    const std::string served = MakeTempFolder("served");
    WriteFile(served + "/news.xml", kDocument);
    HttpServer server(served);
    auto program = Start(MakeTempFolder("home"), "");
    QVERIFY(program && program->News());
    QVERIFY(WaitFor([&] { return !program->News()->Fetching(); }));
    // The wait leaves time for a request that must not be made before the served folder is
    // checked.
    QTest::qWait(300);
    // With no address there is nothing to ask, so the get-messages button stays disabled.
    QVERIFY(!program->News()->findChild<QPushButton*>("btnGetMessages")->isEnabled());
    QVERIFY(!std::filesystem::exists(served + "/requests.log"));
}

KELVO_UI_TEST_MAIN(AnnouncementsTest)
#include "AnnouncementsTest.moc"
