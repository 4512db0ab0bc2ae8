// Stored objects as an intruder would write them, opened as a person opens them: a form whose
// shape's title, in the report editor's form, names a local picture and a named pipe nobody
// writes to in every way HTML reads a file; a report whose text does the same, shown and
// previewed; and a saved query of thirty thousand conditions. Nothing named is opened, the
// window goes on answering, and the query is cut to what the filter bar takes with an alert. A
// stored name that looks like markup shows as written wherever it shows.

#include "app/tests/KTJourney.h"

#include "core/data/FDControlArchiver.h"
#include "core/data/KTDatabase.h"
#include "core/data/KTSavedQuery.h"
#include "forms/FormDefinition.h"
#include "forms/controls/FDButton.h"
#include "forms/controls/FDControlCoder.h"
#include "forms/controls/FDShapeControl.h"
#include "platform/KTAttributedString.h"
#include "platform/KTList.h"
#include "platform/KTToolbar.h"
#include "platform/KTToolbarItem.h"
#include "platform/testing/KTTestFileWatch.h"
#include "records/DVTableEditContainer.h"
#include "records/DVTableEditView.h"
#include "records/DVTableRowCache.h"
#include "reports/editor/DVReportView.h"
#include "shell/bars/DVQueryFilterView.h"

#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>

namespace {

class JourneyHostile : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(path(QStringLiteral("red.png")), "PNG"));
        picture = std::make_unique<KTTestFileWatch>(path(QStringLiteral("red.png")));
        pipe = std::make_unique<KTTestFileWatch>(path(QStringLiteral("pipe")), KTTestFileWatch::Make::Pipe);
        ASSERT_TRUE(picture->isValid());
        ASSERT_TRUE(pipe->isValid());
    }

    // HTML around the text that names both files as a body's background, a style's
    // background-image, a table's background, pictures and a style sheet.
    QString hostileHtml(const QString& text) const
    {
        QString html = QStringLiteral("<html><head>");
        QString body;
        for (const QString& at : {picture->path(), pipe->path()}) {
            html += QStringLiteral("<link rel='stylesheet' href='%1'>").arg(at);
            body += QStringLiteral("<p style=\"background-image: url('%1')\"><img src='%1'></p>"
                                   "<table background='%1'><tr><td>cell</td></tr></table>")
                        .arg(at);
        }
        return html + QStringLiteral("</head><body background='%1'>%2<p>%3</p></body></html>").arg(pipe->path(), body, text);
    }

    // The window's thread answers: a call queued to it now runs.
    bool windowAnswers(MyDocument* doc)
    {
        bool ran = false;
        QTimer::singleShot(0, doc->window(), [&ran] { ran = true; });
        return settleUntil([&ran] { return ran; });
    }

    void expectNothingOpened()
    {
        EXPECT_FALSE(picture->opened());
        EXPECT_FALSE(pipe->opened());
    }

    std::unique_ptr<KTTestFileWatch> picture;
    std::unique_ptr<KTTestFileWatch> pipe;
};

FDShapeControl* shownShape(MyDocument* doc)
{
    for (FDShapeControl* shape : doc->window()->findChildren<FDShapeControl*>())
        if (shape->isVisible())
            return shape;
    return nullptr;
}

}  // namespace

// A form whose shape's title is longer than a shape keeps, in the report editor's form: shown
// in the form's data view and in the designer as its plain characters.
TEST_F(JourneyHostile, AFormWhoseShapeTitleNamesFilesOpensWithoutReadingThem)
{
    const QString package = copyOfSample();
    std::optional<KTDict> top = objectsOf(package);
    ASSERT_TRUE(top);
    KTList forms = top->value(QStringLiteral("Forms")).value<KTList>();
    const FormDefinition card = FormDefinition::named(forms, QStringLiteral("Contact Card"));
    ASSERT_FALSE(card.isNull());
    FDControlCoder::registerArchiving();
    std::unique_ptr<QWidget> shape(FDControlCoder::makeControl(QStringLiteral("FDShapeControl")));
    FDArchivedControl archived = FDControlCoder::archivedControl(shape.get());
    const QString words(5000, QLatin1Char('x'));
    archived.fields.set(QStringLiteral("Title"),
                        QVariant::fromValue(KTAttributedString(words, KTDict{{QStringLiteral("HTML"), hostileHtml(words)}})));
    FormControlEntry entry = FormControlEntry::make();
    entry.setClassName(QStringLiteral("FDShapeControl"));
    entry.setFrame(QRectF(20, 20, 260, 80));
    entry.setSpringsStruts(FormControlEntry::NewControlSprings);
    entry.setInfo(ControlInfo::makeForNewControl());
    const QByteArray data = FDControlArchiver::archiveControl(QVariant::fromValue(archived));
    ASSERT_FALSE(data.isEmpty());
    entry.setControlData(data);
    FormDefinition hostile = FormDefinition::make();
    hostile.setName(QStringLiteral("Hostile Card"));
    hostile.setContentTable(card.contentTable());
    hostile.setCanvas(FormCanvasSettings::makeNew(QRectF(0, 0, 300, 120)));
    hostile.setControls({entry});
    forms.append(hostile.record());
    top->set(QStringLiteral("Forms"), forms);
    ASSERT_TRUE(writeObjects(package, *top));

    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Hostile Card"));
    ASSERT_EQ(selectedTabType(doc), DVTabType::FormData);
    FDShapeControl* shown = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (shown = shownShape(doc)) != nullptr; }));
    EXPECT_EQ(shown->title().string(), words.left(FDShapeControl::kMaxTitleLength));
    EXPECT_FALSE(shown->title().hasOwnRuns());
    (void)shown->grab();
    EXPECT_TRUE(windowAnswers(doc));
    openFromSourceList(doc, QStringLiteral("Hostile Card"), Qt::AltModifier);
    ASSERT_EQ(selectedTabType(doc), DVTabType::FormDesign);
    EXPECT_TRUE(windowAnswers(doc));
    expectNothingOpened();
}

// A form whose button carries a title as long as a control's text may be (a million characters,
// stored as another program may store it): the form opens in its data view, the button draws what shows of its title
// while the window answers, and the title comes back whole after a save and a new opening.
TEST_F(JourneyHostile, AFormButtonWithATitleOfAMillionCharactersOpensAndKeepsIt)
{
    const QString package = copyOfSample();
    std::optional<KTDict> top = objectsOf(package);
    ASSERT_TRUE(top);
    KTList forms = top->value(QStringLiteral("Forms")).value<KTList>();
    const FormDefinition card = FormDefinition::named(forms, QStringLiteral("Contact Card"));
    ASSERT_FALSE(card.isNull());
    FDControlCoder::registerArchiving();
    const QString title = QStringLiteral("three chairs and a table ").repeated(42000).left(FDControlCoder::MaxTextLength);
    std::unique_ptr<QWidget> button(FDControlCoder::makeControl(QStringLiteral("NSButton")));
    qobject_cast<QPushButton*>(button.get())->setText(title);
    FormControlEntry entry = FormControlEntry::make();
    entry.setClassName(QStringLiteral("NSButton"));
    entry.setFrame(QRectF(20, 20, 160, 28));
    entry.setSpringsStruts(FormControlEntry::NewControlSprings);
    entry.setInfo(ControlInfo::makeForNewControl());
    entry.setControlData(FDControlCoder::archiveControl(button.get()));
    FormDefinition form = FormDefinition::make();
    form.setName(QStringLiteral("Long Button"));
    form.setContentTable(card.contentTable());
    form.setCanvas(FormCanvasSettings::makeNew(QRectF(0, 0, 300, 80)));
    form.setControls({entry});
    forms.append(form.record());
    top->set(QStringLiteral("Forms"), forms);
    ASSERT_TRUE(writeObjects(package, *top));

    auto shownButton = [](MyDocument* doc) -> FDButton* {
        for (FDButton* b : doc->window()->findChildren<FDButton*>())
            if (b->isVisible())
                return b;
        return nullptr;
    };
    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Long Button"));
    ASSERT_EQ(selectedTabType(doc), DVTabType::FormData);
    FDButton* shown = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (shown = shownButton(doc)) != nullptr; }));
    EXPECT_EQ(shown->text(), title);
    (void)doc->window()->grab();
    EXPECT_TRUE(windowAnswers(doc));
    clickTabClose(doc, QStringLiteral("Long Button"));
    settle();
    doc->setChanged(true);
    doc = saveCloseAndReopen(doc);
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Long Button"));
    ASSERT_TRUE(settleUntil([&] { return (shown = shownButton(doc)) != nullptr; }));
    EXPECT_EQ(shown->text(), title);
}

// A report whose text names the files: shown in its editor, evaluated for the preview, and
// its pictures never read.
TEST_F(JourneyHostile, AReportWhoseTextNamesFilesIsShownAndPreviewedWithoutReadingThem)
{
    const QString package = copyOfSample();
    std::optional<KTDict> top = objectsOf(package);
    ASSERT_TRUE(top);
    KTList reports = top->value(QStringLiteral("Reports")).value<KTList>();
    ASSERT_FALSE(reports.isNull());
    const QString text = QStringLiteral("Dear reader");
    reports.append(KTDict{{QStringLiteral("Name"), QStringLiteral("Hostile Report")},
                          {QStringLiteral("Content Table"), QStringLiteral("Contacts")},
                          {QStringLiteral("Attributed String"),
                           QVariant::fromValue(KTAttributedString(text, KTDict{{QStringLiteral("HTML"), hostileHtml(text)}}))}});
    top->set(QStringLiteral("Reports"), reports);
    ASSERT_TRUE(writeObjects(package, *top));

    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Hostile Report"));
    auto* report = qobject_cast<DVReportView*>(selectedController(doc));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->textView()->toPlainText().contains(text));
    (void)report->textView()->grab();
    EXPECT_TRUE(windowAnswers(doc));

    KTToolbarItem* preview = doc->window()->toolbar()->itemWithIdentifier(QStringLiteral("Formulas"));
    ASSERT_NE(preview, nullptr);
    auto* toggle = qobject_cast<QAbstractButton*>(preview->view());
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    ASSERT_TRUE(settleUntil([&] { return report->inPreviewMode() && !report->isEvaluating(); }));
    EXPECT_TRUE(report->textView()->toPlainText().contains(text));
    (void)report->textView()->grab();
    EXPECT_TRUE(windowAnswers(doc));
    expectNothingOpened();
}

// A saved query of thirty thousand conditions opens its table with the first conditions the filter
// bar takes, and an alert says the rest were left out. (The bar's own test loads a hundred
// thousand; a package of them takes long to write under the sanitizers.)
TEST_F(JourneyHostile, AQueryOfThirtyThousandConditionsIsCutAndSaysSo)
{
    const QString package = copyOfSample();
    std::optional<KTDict> top = objectsOf(package);
    ASSERT_TRUE(top);
    KTList queries = top->value(QStringLiteral("Queries")).value<KTList>();
    if (queries.isNull())
        queries = KTList::make();
    KTList conditions = KTList::make();
    for (int i = 0; i < 30000; ++i)
        conditions.append(KTDict{{QStringLiteral("Type"), QStringLiteral("Parameters")},
                                 {QStringLiteral("Table"), QStringLiteral("Contacts")},
                                 {QStringLiteral("Field"), QStringLiteral("Name")},
                                 {QStringLiteral("Datatype"), QStringLiteral("Text")},
                                 {QStringLiteral("Compare Op"), QStringLiteral("is not equal to")},
                                 {QStringLiteral("Operand"), QStringLiteral("nobody %1").arg(i)}});
    queries.append(KTDict{{QStringLiteral("Name"), QStringLiteral("Hostile Query")},
                          {QStringLiteral("Table Name"), QStringLiteral("Contacts")},
                          {QStringLiteral("Parameters"), conditions},
                          {QStringLiteral("Parameter Boolean"), QStringLiteral("all")}});
    top->set(QStringLiteral("Queries"), queries);
    ASSERT_TRUE(writeObjects(package, *top));

    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    openFromSourceList(doc, QStringLiteral("Hostile Query"));
    ASSERT_TRUE(settleUntil([&] { return !shownAlertText().isEmpty(); }));
    EXPECT_EQ(shownAlertText(), QStringLiteral("The query \u201cHostile Query\u201d has too many conditions.\n"
                                               "It holds %1 conditions: only the first %2 are shown and used.")
                                    .arg(QLocale().toString(30000))
                                    .arg(KTSavedQuery::maxConditions));
    EXPECT_TRUE(answer(QStringLiteral("OK")));
    auto* container = qobject_cast<DVTableEditContainer*>(selectedController(doc));
    ASSERT_NE(container, nullptr);
    DVTableEditView* view = container->activeEditor();
    ASSERT_NE(view, nullptr);
    DVQueryFilterView* bar = nullptr;
    for (DVQueryFilterView* b : doc->window()->findChildren<DVQueryFilterView*>())
        if (b->dictionary().string(QStringLiteral("Name")) == QStringLiteral("Hostile Query"))
            bar = b;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parameterComps().size(), KTSavedQuery::maxConditions);
    // Every contact is none of "nobody 0" ... "nobody 99": all show.
    ASSERT_TRUE(settleUntil([&] { return view->rowCache().isCounted(); }));
    EXPECT_EQ(view->rowCount(), doc->database()->rowCountForTable(QStringLiteral("Contacts")));
    EXPECT_TRUE(windowAnswers(doc));
}

// A script whose stored name is markup naming the files: its source-list row, the tooltip a
// person's pointer brings up over it and its editor's tab show the name as written, and neither
// file is read.
TEST_F(JourneyHostile, AStoredNameThatLooksLikeMarkupShowsAsWrittenWithoutReadingFiles)
{
    const QString package = copyOfSample();
    std::optional<KTDict> top = objectsOf(package);
    ASSERT_TRUE(top);
    const QString name = QStringLiteral("<img src='%1'><body background='%2'>Loud").arg(picture->path(), pipe->path());
    KTList scripts = top->value(QStringLiteral("Scripts")).value<KTList>();
    if (scripts.isNull())
        scripts = KTList::make();
    scripts.append(KTDict{{QStringLiteral("Name"), name}, {QStringLiteral("Code String"), QStringLiteral("1;")}});
    top->set(QStringLiteral("Scripts"), scripts);
    ASSERT_TRUE(writeObjects(package, *top));

    MyDocument* doc = open(package);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(sourceListRows(doc).contains(name));
    KTNewSourceList* list = doc->sourceList();
    int row = -1;
    for (int r = 0; r < list->numberOfRows(); ++r)
        if (list->itemAtRow(r).data().toString() == name)
            row = r;
    ASSERT_GE(row, 0);
    list->scrollTo(list->itemAtRow(row));
    const QPoint at = list->rectOfRow(row).center();
    QHelpEvent hover(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &hover);
    QLabel* tip = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                tip = qobject_cast<QLabel*>(w);
        return tip != nullptr;
    }));
    EXPECT_EQ(tip->text(), name);
    EXPECT_EQ(tip->textFormat(), Qt::PlainText);
    (void)tip->grab();
    QToolTip::hideText();

    openFromSourceList(doc, name);
    EXPECT_EQ(selectedTabType(doc), DVTabType::ScriptEditor);
    EXPECT_TRUE(tabLabels(doc).contains(name));
    (void)doc->window()->grab();
    EXPECT_TRUE(windowAnswers(doc));
    expectNothingOpened();
}
