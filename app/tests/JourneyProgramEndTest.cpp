// The program as a whole: Quit ends it whatever windows are open, and a later start handed over
// to it always brings one of its windows forward.

#include "app/tests/KTJourney.h"
#include "app/tests/KTProgramLoop.h"

#include "platform/KTWindowActions.h"
#include "services/DVWelcomeScreen.h"

namespace {

class JourneyProgramEnd : public Journey {};

}  // namespace

// Panels that only hide when closed (the template panel, the script console) stand open at Quit,
// with the welcome window or a document: the program ends all the same, and never sits on with
// nothing shown.
TEST_F(JourneyProgramEnd, QuitEndsTheProgramWhateverIsOpen)
{
    QWidget* welcome = DVWelcomeScreen::sharedWelcomeWindow();
    ASSERT_NE(welcome, nullptr);
    const struct {
        const char* name;
        bool document;
        const char* panel;
    } cases[] = {{"the template panel over the welcome window", false, "New from Template…"},
                 {"the script console over a document", true, "Script Console"},
                 {"both over a document", true, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KTDocumentControllerBase::setQuitHandler({});
        welcome->show();
        if (c.document)
            ASSERT_NE(openSample(), nullptr);
        if (c.panel) {
            choose(QString::fromUtf8(c.panel));
        } else {
            choose(QStringLiteral("New from Template…"));
            choose(QStringLiteral("Script Console"));
        }
        settle();
        QStringList shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shown << w->metaObject()->className();
        ASSERT_GE(shown.size(), c.panel ? 2 : 3) << shown.join(", ").toStdString();

        bool quitChosen = false;
        const KTProgramLoop::Ended ended = KTProgramLoop::runUntil(
            [&] {
                choose(QStringLiteral("Quit Kelto"));
                quitChosen = true;
            },
            [&] { return quitChosen; });
        EXPECT_EQ(ended, KTProgramLoop::Ended::ByItself) << "the program runs on after Quit";
        EXPECT_TRUE(controller()->documents().isEmpty());
        KTDocumentControllerBase::setQuitHandler([this] { ++quits_; });
        for (QWidget* w : QApplication::topLevelWidgets())
            w->hide();
        settle();
    }
}

// A later start, with or without documents, while this copy shows nothing a person can see:
// its document window taken away by the window system (a sheet of it left over), or every
// window closed. The welcome window comes forward.
TEST_F(JourneyProgramEnd, AHandoverAlwaysBringsAWindowForward)
{
    QWidget* welcome = DVWelcomeScreen::sharedWelcomeWindow();
    ASSERT_NE(welcome, nullptr);
    const struct {
        const char* name;
        bool document;
    } cases[] = {{"its document window taken away", true}, {"every window closed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QMessageBox> sheet;
        if (c.document) {
            MyDocument* doc = openSample();
            ASSERT_NE(doc, nullptr);
            sheet = new QMessageBox(QMessageBox::Information, QString(), QStringLiteral("Importing…"),
                                    QMessageBox::Cancel, doc->window());
            sheet->setWindowModality(Qt::WindowModal);
            sheet->open();
            settle();
            doc->window()->hide();
        }
        for (QWidget* w : KTWindowActions::programWindows())
            if (w != sheet)
                w->hide();
        settle();

        menu_->openPathsFromAnotherStart({});
        EXPECT_TRUE(settleUntil([&] { return welcome->isVisible(); })) << "no window came forward";
        welcome->hide();
        if (sheet)
            sheet->done(QMessageBox::Cancel);
        for (KTDocumentBase* doc : controller()->documents())
            doc->close();
        settle();
    }
}
