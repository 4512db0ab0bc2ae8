// Edits under way: text typed into a field, a cell or a naming field of a document's window, not
// yet entered, counts as a change. Close, Quit, Save, another document's window coming to the
// front and the end of the session bring it into the document first, as leaving the field would;
// a text the field refuses is said in the field's words and stays where it was typed.
#include "platform/KTDocumentBase.h"
#include "platform/KTDocumentControllerBase.h"
#include "platform/KTEditsUnderWay.h"
#include "platform/testing/KTTestWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A document holding one text, in a file; its window holds the field that edits the text.
class TextDocument : public KTDocumentBase {
public:
    QString text;
    bool readFromPath(const QString& path, const QString&, QString* error) override
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = "unreadable";
            return false;
        }
        text = QString::fromUtf8(f.readAll());
        return true;
    }
    bool writeToPath(const QString& path, const QString&, SaveOperation, QString*) override
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
    }
    // What the person enters reaches the text and marks the document changed.
    void enter(const QString& entered)
    {
        text = entered;
        updateChangeCount(ChangeDone);
    }
};

class TextController : public KTDocumentControllerBase {
public:
    TextController() : KTDocumentControllerBase(nullptr, true) {}
    KTDocumentBase* makeUntitledDocument(const QString&, QString*) override { return new TextDocument; }
};

// The kinds of editors, each built in a document's window and typed into without Return.
enum class Kind {
    Field,        // enters its text when the focus leaves it (or Return)
    Cell,         // a table's cell editor: the cell takes the text when the editor lets go
    ReturnField,  // a naming field: only Return enters its text
    Refusing,     // a field whose text must be a number: other text is refused
};

struct Window {
    QWidget* window = nullptr;
    QLineEdit* typed = nullptr;  // the editor the keys go to
    QWidget* home = nullptr;     // where the keys go once the editor has let go of the text
};

// Builds the document's window with the editor, and types `text` into it.
Window buildAndType(TextDocument* doc, Kind kind, const QString& text)
{
    auto* window = new QWidget;
    auto* layout = new QVBoxLayout(window);
    doc->addWindow(window);
    window->show();
    QApplication::setActiveWindow(window);
    QLineEdit* editor = nullptr;
    QPointer<TextDocument> d(doc);
    switch (kind) {
    case Kind::Field: {
        editor = new QLineEdit;
        layout->addWidget(editor);
        QObject::connect(editor, &QLineEdit::editingFinished, editor, [d, editor] {
            if (d && editor->text() != d->text)
                d->enter(editor->text());
        });
        break;
    }
    case Kind::Cell: {
        auto* table = new QTableWidget(1, 1);
        table->setItem(0, 0, new QTableWidgetItem);
        layout->addWidget(table);
        QObject::connect(table, &QTableWidget::itemChanged, table, [d](QTableWidgetItem* item) {
            if (d)
                d->enter(item->text());
        });
        window->show();
        table->setFocus();
        table->editItem(table->item(0, 0));
        KTTestWait::until([&] { return (editor = table->findChild<QLineEdit*>()) != nullptr && editor->hasFocus(); });
        break;
    }
    case Kind::ReturnField:
    case Kind::Refusing: {
        editor = new QLineEdit;
        layout->addWidget(editor);
        const bool numbers = kind == Kind::Refusing;
        auto take = [d, editor, numbers]() -> QString {
            bool number = false;
            editor->text().toDouble(&number);
            if (numbers && !number)
                return QStringLiteral("“Quantity” takes a number.");
            if (d)
                d->enter(editor->text());
            return QString();
        };
        QObject::connect(editor, &QLineEdit::returnPressed, editor, [take] { take(); });
        KTEditsUnderWay::addReturnField(editor, take);
        break;
    }
    }
    QWidget* home = editor;
    if (kind == Kind::Cell)
        home = window->findChild<QTableWidget*>();
    else
        editor->setFocus();
    QTest::keyClicks(editor, text);
    QApplication::processEvents();
    return {window, editor, home};
}

// The alert shown on the window, once it shows.
QMessageBox* alertOn(QWidget* window)
{
    QMessageBox* found = nullptr;
    KTTestWait::until([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->parentWidget() == window)
                found = box;
        return found != nullptr;
    });
    return found;
}

void click(QMessageBox* box, const QString& button)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == button) {
            b->click();
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return;
        }
    FAIL() << "no button " << button.toStdString();
}

void closeAll(TextController& controller)
{
    for (KTDocumentBase* d : controller.documents()) {
        d->updateChangeCount(KTDocumentBase::ChangeCleared);
        d->close();
        delete d;
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

// Each kind of editor typed into, then the window's close button: the text is in the document
// before the question comes, and the question asks about it as about any change. Cancel keeps the
// document, the editor and what was typed.
TEST(KTEditsUnderWay, CloseBringsInWhatIsTypedAndAsks)
{
    for (Kind kind : {Kind::Field, Kind::Cell, Kind::ReturnField}) {
        SCOPED_TRACE(int(kind));
        TextController controller;
        QString error;
        auto* doc = static_cast<TextDocument*>(controller.openUntitledDocument(false, &error));
        const Window w = buildAndType(doc, kind, "J. Austen");
        EXPECT_TRUE(doc->hasEditsUnderWay());
        EXPECT_TRUE(doc->hasChanges());
        EXPECT_FALSE(doc->isDocumentEdited());

        w.window->close();
        QMessageBox* box = alertOn(w.window);
        ASSERT_NE(box, nullptr) << "no question";
        EXPECT_EQ(box->text(), "Do you want to save the changes made to the document “Untitled”?");
        EXPECT_EQ(doc->text, "J. Austen");
        EXPECT_TRUE(doc->isDocumentEdited());
        click(box, "Cancel");
        ASSERT_EQ(controller.documents().size(), 1);
        EXPECT_FALSE(doc->hasEditsUnderWay());
        // The person goes on where they were.
        EXPECT_EQ(w.window->focusWidget(), w.home);
        closeAll(controller);
    }
}

// A text its field refuses is not stored and not lost: the question of Close says why in the
// field's words, Cancel leaves it where it was typed, and Close without it goes on the person's
// word. A Save says it too, and saves the rest.
TEST(KTEditsUnderWay, ARefusedTextIsSaidAndStays)
{
    QTemporaryDir dir;
    TextController controller;
    QString error;
    auto* doc = static_cast<TextDocument*>(controller.openUntitledDocument(false, &error));
    const Window w = buildAndType(doc, Kind::Refusing, "many");

    w.window->close();
    QMessageBox* box = alertOn(w.window);
    ASSERT_NE(box, nullptr) << "no question";
    EXPECT_EQ(box->text(), "Do you want to close the document “Untitled”?");
    EXPECT_TRUE(box->informativeText().contains("“Quantity” takes a number.")) << box->informativeText().toStdString();
    click(box, "Cancel");
    EXPECT_EQ(w.typed->text(), "many");
    EXPECT_TRUE(doc->hasEditsUnderWay());

    doc->setFilePath(dir.filePath("doc.txt"));
    doc->enter("stored");
    doc->saveDocument();
    QMessageBox* told = alertOn(w.window);
    ASSERT_NE(told, nullptr) << "the save said nothing of what it left out";
    EXPECT_EQ(told->text(), "What was typed is not saved: “Quantity” takes a number.");
    click(told, "OK");
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_EQ(w.typed->text(), "many");

    // The question's Save says nothing more; Close goes on the person's word.
    w.window->close();
    box = alertOn(w.window);
    ASSERT_NE(box, nullptr);
    click(box, "Close");
    EXPECT_TRUE(controller.documents().isEmpty());
    closeAll(controller);
}

// Quit asks about every document with something typed, one after the other, each with its text
// brought in first; the end of the desktop session asks the same while the session lets the
// program ask, and is cancelled by Cancel.
TEST(KTEditsUnderWay, QuitAndTheEndOfTheSessionAskAboutWhatIsTyped)
{
    const struct {
        const char* name;
        bool session;
        bool mayAsk;
        const char* answer;
        bool ends;
    } cases[] = {{"Quit, Don't Save", false, true, "Don’t Save", true},
                 {"Quit, Cancel", false, true, "Cancel", false},
                 {"session end, Don't Save", true, true, "Don’t Save", true},
                 {"session end, Cancel", true, true, "Cancel", false},
                 {"session end without asking", true, false, nullptr, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextController controller;
        int quits = 0;
        KTDocumentControllerBase::setQuitHandler([&] { ++quits; });
        QString error;
        QPointer<TextDocument> a = static_cast<TextDocument*>(controller.openUntitledDocument(false, &error));
        QPointer<TextDocument> b = static_cast<TextDocument*>(controller.openUntitledDocument(false, &error));
        const Window wa = buildAndType(a, Kind::ReturnField, "first");
        const Window wb = buildAndType(b, Kind::ReturnField, "second");

        // Each question as it comes, also inside the session's wait for the answers.
        int asked = 0;
        auto answering = std::make_unique<QTimer>();
        QObject::connect(answering.get(), &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && c.answer) {
                    ++asked;
                    EXPECT_EQ(box->parentWidget() == wa.window ? a->text : b->text,
                              box->parentWidget() == wa.window ? "first" : "second");
                    click(box, c.answer);
                    return;
                }
        });
        answering->start(1);
        bool sessionGoesOn = true;
        if (c.session)
            sessionGoesOn = controller.endOfSession([&] { return c.mayAsk; });
        else
            KTDocumentControllerBase::quitApplication();
        KTTestWait::until([&] { return quits > 0 || (asked > 0 && !c.ends) || (!c.mayAsk && a && a->isDocumentEdited()); });
        answering.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.session)
            EXPECT_EQ(sessionGoesOn, c.ends);
        EXPECT_EQ(asked, !c.answer ? 0 : c.ends ? 2 : 1);
        if (c.mayAsk) {
            EXPECT_EQ(quits, c.ends ? 1 : 0);
            EXPECT_EQ(controller.documents().isEmpty(), c.ends);
        } else {
            // Nothing asked: what was typed is in each document all the same.
            EXPECT_EQ(a->text, "first");
            EXPECT_EQ(b->text, "second");
        }
        closeAll(controller);
        KTDocumentControllerBase::setQuitHandler({});
    }
}

// Another document's window comes to the front: what was typed in the one left reaches it, and
// marks it changed.
TEST(KTEditsUnderWay, AnotherDocumentInFrontTakesTheEditOfTheOneLeft)
{
    TextController controller;
    QString error;
    auto* a = static_cast<TextDocument*>(controller.openUntitledDocument(false, &error));
    auto* b = static_cast<TextDocument*>(controller.openUntitledDocument(false, &error));
    buildAndType(b, Kind::Field, "");
    const Window wa = buildAndType(a, Kind::ReturnField, "typed in A");
    ASSERT_TRUE(KTTestWait::until([&] { return controller.currentDocument() == a; }));
    QApplication::setActiveWindow(b->window());
    EXPECT_TRUE(KTTestWait::until([&] { return a->isDocumentEdited(); }));
    EXPECT_EQ(a->text, "typed in A");
    EXPECT_FALSE(a->hasEditsUnderWay());
    closeAll(controller);
}
