// The form's own control classes: values as one object, options, and their archives.

#include "forms/controls/FDButton.h"
#include "forms/controls/FDControlCoder.h"
#include "forms/controls/FDPopUpButton.h"
#include "forms/controls/FDSwitchButton.h"
#include "forms/controls/FDTextField.h"
#include "forms/controls/FDTokenField.h"
#include "forms/controls/RNFormDatePicker.h"
#include "forms/controls/RNFormPopUpButton.h"
#include "forms/controls/RNFormProgressIndicator.h"
#include "forms/controls/RNFormRadioButtonMatrix.h"
#include "forms/controls/RNFormSegmentedControl.h"
#include "forms/controls/RNFormTextViewScrollView.h"

#include "core/data/FDControlArchiver.h"
#include "platform/KTKeyedArchive.h"
#include "platform/KTList.h"
#include "toolkit/controls/KTShownText.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QFocusEvent>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {

// Counts the actions a control sends.
class ActionCounter : public QObject {
    Q_OBJECT
public:
    int count = 0;
    QObject* last = nullptr;
public slots:
    void controlAction(QObject* sender)
    {
        ++count;
        last = sender;
    }
};

}  // namespace

TEST(FormControls, RadioMatrixSelectsTheLastRowOfATitle)
{
    RNFormRadioButtonMatrix m;
    m.setOptions({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")});
    m.setObjectValue(QStringLiteral("A"));
    EXPECT_EQ(m.selectedRow(), 2);
    EXPECT_EQ(m.objectValue().toString(), QStringLiteral("A"));
    m.setObjectValue(QStringLiteral("C"));
    EXPECT_EQ(m.selectedRow(), -1);
    EXPECT_EQ(m.objectValue(), QVariant(QStringLiteral("")));
    m.setOptions({});
    EXPECT_EQ(m.options(), QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}));
}

// Segments of numbers answer with the label chosen: a number selects the segment whose label
// reads as it, never the segment at that position. Segments of other labels are chosen by
// position, as stored forms and scripts use them: a number (a yes or no too) selects the segment
// of that index and is answered with the index; a text selects and answers the label.
TEST(FormControls, SegmentedControlAnswersWithTheLabelOrThePositionChosen)
{
    const struct {
        const char* what;
        QStringList labels;
        QVariant given;
        int selected;
        QVariant value;
    } cases[] = {
        {"a number of number labels", {"10", "20", "30"}, 20, 1, QStringLiteral("20")},
        {"a fraction of number labels", {"10", "20", "30"}, 30.0, 2, QStringLiteral("30")},
        {"a position of number labels", {"10", "20", "30"}, 2, -1, QVariant()},  // no label reads as 2
        {"a label of number labels", {"10", "20", "30"}, QStringLiteral("10"), 0, QStringLiteral("10")},
        {"a position of words", {"Low", "Medium", "High"}, 2, 2, 2},
        {"a number of words", {"Low", "Medium", "High"}, 1.0, 1, 1},
        {"a position past the words", {"Low", "Medium", "High"}, 3, -1, QVariant()},
        {"a label of words", {"Low", "Medium", "High"}, QStringLiteral("Medium"), 1, QStringLiteral("Medium")},
        {"yes over No and Yes", {"No", "Yes"}, true, 1, 1},
        {"no over No and Yes", {"No", "Yes"}, false, 0, 0},
        {"a text no label holds", {"Low", "Medium", "High"}, QStringLiteral("nope"), -1, QVariant()},
        {"no value", {"Low", "Medium", "High"}, QVariant(), -1, QVariant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RNFormSegmentedControl s;
        s.setLabels(c.labels);
        s.setObjectValue(c.given);
        EXPECT_EQ(s.selectedIndex(), c.selected);
        EXPECT_EQ(s.objectValue(), c.value);
    }
    // A click answers as the last value given asked: the position after a number, the label after
    // a text; over a field that takes numbers, the position whatever came before.
    RNFormSegmentedControl s;
    s.setLabels({QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")});
    s.setObjectValue(QStringLiteral("Low"));
    s.selectSegment(2);
    EXPECT_EQ(s.objectValue(), QStringLiteral("High"));
    s.setTakesNumbers(true);
    EXPECT_EQ(s.objectValue(), 2);
    EXPECT_TRUE(s.choiceTitles().isEmpty()) << "no title stands for a number";
    s.setLabels({});
    EXPECT_EQ(s.labels(), QStringList({QStringLiteral("")}));
}

TEST(FormControls, ProgressIndicatorRunsOnTruth)
{
    RNFormProgressIndicator p;
    p.setIndeterminate(true);
    p.setObjectValue(true);
    EXPECT_TRUE(p.isAnimating());
    EXPECT_EQ(p.objectValue(), QVariant(true));
    p.setObjectValue(QStringLiteral("NO"));
    EXPECT_FALSE(p.isAnimating());
    EXPECT_EQ(p.objectValue(), QVariant(false));
    p.setIndeterminate(false);
    p.setObjectValue(42.5);
    EXPECT_EQ(p.objectValue(), QVariant(42.5));
}

TEST(FormControls, DatePickerElementFlags)
{
    RNFormDatePicker d;
    d.setDatePickerElements(0xEE);
    d.setShowsTime(false);
    EXPECT_EQ(d.datePickerElements(), 0xE0);
    d.setShowsDate(false);
    EXPECT_EQ(d.datePickerElements(), 0);
    d.setShowsTime(true);
    EXPECT_EQ(d.datePickerElements(), 0x0E);
    d.setDatePickerElements(0x0C);  // hours and minutes only count as time
    EXPECT_TRUE(d.showsTime());
    EXPECT_FALSE(d.showsDate());

    EXPECT_FALSE(d.objectValue().isValid());
    const QDateTime when(QDate(2020, 5, 17), QTime(10, 30));
    d.setObjectValue(when);
    EXPECT_EQ(d.objectValue().toDateTime(), when);
    d.setObjectValue(QVariant());
    EXPECT_FALSE(d.objectValue().isValid());
}

TEST(FormControls, ValuesThroughTheFirstSetterAnswered)
{
    RNFormTextViewScrollView text;
    text.showValue(QVariant());
    EXPECT_EQ(text.objectValue(), QVariant(QStringLiteral("")));

    FDPopUpButton pop;
    pop.addItemsWithTitles({QStringLiteral("Red"), QStringLiteral("Green")});
    pop.showValue(QStringLiteral("Green"));
    EXPECT_EQ(pop.dv_objectValue(), QVariant(QStringLiteral("Green")));
    EXPECT_EQ(pop.valueForWrite(false), std::optional<QVariant>(QStringLiteral("Green")));
    pop.showValue(QStringLiteral("Blue"));
    EXPECT_FALSE(pop.dv_objectValue().isValid());

    FDSwitchButton check;
    for (const QVariant& on : {QVariant(1), QVariant(true), QVariant(QStringLiteral("YES"))}) {
        check.showValue(QVariant());
        check.showValue(on);
        EXPECT_EQ(check.objectValue(), QVariant(1)) << on.toString().toStdString();
    }
    check.showValue(QStringLiteral("0"));
    EXPECT_EQ(check.objectValue(), QVariant(0));

    FDTokenField tokens;
    tokens.showValue(QVariant(KTList::fromStrings({QStringLiteral("a"), QStringLiteral("b")})));
    EXPECT_EQ(tokens.text(), QStringLiteral("a, b"));
    EXPECT_EQ(tokens.objectValue().toStringList(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));

    RNFormPopUpButton titles;
    titles.setItemTitles({QStringLiteral("1"), QStringLiteral("2")});
    titles.setItemTitles({QStringLiteral("3")});
    EXPECT_EQ(titles.itemTitles(), QStringList({QStringLiteral("3")}));
}

TEST(FormControls, TextFieldActsOncePerEdit)
{
    QWidget window;
    auto* field = new FDTextField(&window);
    auto* other = new FDTextField(&window);
    ActionCounter counter;
    field->setTarget(&counter);
    field->setAction("controlAction:");
    window.show();
    QApplication::setActiveWindow(&window);

    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("abc"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(counter.last, field);
    // Leaving the field after Return is the same edit.
    other->setFocus();
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
    EXPECT_EQ(counter.count, 1);

    // An edit ended by leaving the field acts once.
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("d"));
    QApplication::sendEvent(field, &out);
    QApplication::sendEvent(field, &out);
    EXPECT_EQ(counter.count, 2);

    // A value shown by the form is no edit, whether the field is left or Return is pressed.
    field->setObjectValue(QStringLiteral("shown"));
    QApplication::sendEvent(field, &out);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(counter.count, 2);
}

TEST(ControlArchives, EveryKnownClassComesBackWithItsAttributes)
{
    for (const QString& name : FDControlCoder::knownClasses()) {
        std::unique_ptr<QWidget> control(FDControlCoder::makeControl(name));
        ASSERT_TRUE(control) << name.toStdString();
        control->setGeometry(10, 20, 130, 40);
        control->setToolTip(QStringLiteral("tip"));
        const QByteArray data = FDControlCoder::archiveControl(control.get());
        ASSERT_FALSE(data.isEmpty()) << name.toStdString();
        std::unique_ptr<QWidget> back(FDControlCoder::unarchiveControl(data));
        ASSERT_TRUE(back) << name.toStdString();
        EXPECT_EQ(FDFormControl::of(back.get())->archivedClassName(), name);
        EXPECT_EQ(back->geometry(), QRect(10, 20, 130, 40)) << name.toStdString();
        EXPECT_EQ(back->toolTip(), QStringLiteral("tip"));
    }

    // Class-specific attributes.
    RNFormRadioButtonMatrix radio;
    radio.setOptions({QStringLiteral("p"), QStringLiteral("q")});
    radio.selectRow(1);
    std::unique_ptr<QWidget> r(FDControlCoder::unarchiveControl(FDControlCoder::archiveControl(&radio)));
    auto* radioBack = dynamic_cast<RNFormRadioButtonMatrix*>(r.get());
    ASSERT_TRUE(radioBack);
    EXPECT_EQ(radioBack->options(), radio.options());
    EXPECT_EQ(radioBack->selectedRow(), 1);

    FDSwitchButton check;
    check.setText(QStringLiteral("Paid"));
    check.setChecked(true);
    std::unique_ptr<QWidget> c(FDControlCoder::unarchiveControl(FDControlCoder::archiveControl(&check)));
    auto* checkBack = dynamic_cast<FDSwitchButton*>(c.get());
    ASSERT_TRUE(checkBack);
    EXPECT_EQ(checkBack->text(), QStringLiteral("Paid"));
    EXPECT_TRUE(checkBack->isChecked());

    RNFormDatePicker date;
    date.setDatePickerElements(0xEE);
    std::unique_ptr<QWidget> d(FDControlCoder::unarchiveControl(FDControlCoder::archiveControl(&date)));
    EXPECT_EQ(dynamic_cast<RNFormDatePicker*>(d.get())->datePickerElements(), 0xEE);
}

TEST(ControlArchives, OnlyKnownClassesAndBoundedAttributesAreRead)
{
    // An archive of something that is no control, bytes that are no archive, nothing at all.
    EXPECT_EQ(FDControlCoder::unarchiveControl(FDControlArchiver::archiveControl(QStringLiteral("text"))), nullptr);
    EXPECT_EQ(FDControlCoder::unarchiveControl(QByteArray("bplist00 garbage")), nullptr);
    EXPECT_EQ(FDControlCoder::unarchiveControl(QByteArray()), nullptr);

    // A class outside the list, written as a control.
    FDControlCoder::registerArchiving();
    FDArchivedControl unknown{QStringLiteral("WebView"), KTDict::make()};
    EXPECT_TRUE(FDControlArchiver::archiveControl(QVariant::fromValue(unknown)).isEmpty());

    // A list longer than any control needs fails the read; an attribute of the wrong kind is
    // left out.
    FDPopUpButton pop;
    const QByteArray fine = FDControlCoder::archiveControl(&pop);
    KTList many = KTList::make();
    for (int i = 0; i <= FDControlCoder::MaxListItems; ++i)
        many.append(QStringLiteral("x"));
    FDArchivedControl big = FDControlCoder::archivedControl(&pop);
    big.fields.set(QStringLiteral("items"), many);
    EXPECT_EQ(FDControlCoder::unarchiveControl(FDControlArchiver::archiveControl(QVariant::fromValue(big))), nullptr);
    EXPECT_NE(std::unique_ptr<QWidget>(FDControlCoder::unarchiveControl(fine)), nullptr);

    FDArchivedControl wrong = FDControlCoder::archivedControl(&pop);
    wrong.fields.set(QStringLiteral("frame"), QStringLiteral("{{1e999, 0}, {1e300, 5}}"));
    std::unique_ptr<QWidget> bounded(FDControlCoder::unarchiveControl(
        FDControlArchiver::archiveControl(QVariant::fromValue(wrong))));
    ASSERT_TRUE(bounded);
    EXPECT_EQ(bounded->width(), 4000);

    // Bytes beyond the bound are refused before they are read.
    EXPECT_EQ(FDControlCoder::unarchiveControl(QByteArray(FDControlCoder::MaxArchiveBytes + 1, 'x')), nullptr);
}

#include "ControlClassesTest.moc"

namespace {

// Records the longest text a control hands its style to draw.
class RecordingStyle : public QProxyStyle {
public:
    mutable qsizetype longest = 0;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override
    {
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
            longest = std::max(longest, button->text.size());
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option))
            longest = std::max(longest, combo->currentText.size());
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole role) const override
    {
        longest = std::max(longest, text.size());
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
    }
};

}  // namespace

// Titles stored with a control can be megabytes long (laid out whole, a title of four million
// characters takes Qt a second at every paint). Each control draws and measures only what can
// show, and keeps and stores the title whole: its value is the whole title.
TEST(FormControls, LongTitlesAreDrawnAsFarAsTheyShowAndKeptWhole)
{
    const QString title = QStringLiteral("three chairs and a table ").repeated(40000);
    const qsizetype shown = qsizetype(KTShownText::kWidest) + 2;
    RecordingStyle style;
    auto drawn = [&](QWidget* control) {
        style.longest = 0;
        control->setStyle(&style);
        control->resize(160, 28);
        control->grab();
        return style.longest;
    };

    FDButton button;
    button.initWithCoder(KTDict{{"title", title}});
    EXPECT_LE(drawn(&button), shown);
    KTDict coder = KTDict::make();
    button.encodeWithCoder(coder);
    EXPECT_EQ(coder.string("title"), title);

    FDSwitchButton check;
    check.initWithCoder(KTDict{{"title", title}, {"state", 1}});
    EXPECT_LE(drawn(&check), shown);
    coder = KTDict::make();
    check.encodeWithCoder(coder);
    EXPECT_EQ(coder.string("title"), title);

    FDPopUpButton popUp;
    popUp.initWithCoder(KTDict{{"items", KTList::fromStrings({title, "short"})}, {"selectedTitle", title}});
    EXPECT_LE(drawn(&popUp), shown);
    EXPECT_EQ(popUp.dv_objectValue().toString(), title);
    EXPECT_LE(popUp.view()->sizeHintForColumn(0), int(KTShownText::kWidest) + 100);

    RNFormRadioButtonMatrix radio;
    radio.initWithCoder(KTDict{{"options", KTList::fromStrings({"short", title})}, {"selectedRow", 1}});
    EXPECT_LE(radio.cellAtRow(1)->text().size(), shown);
    EXPECT_EQ(radio.objectValue().toString(), title);
    EXPECT_EQ(radio.options().value(1), title);
    radio.setObjectValue("short");
    EXPECT_EQ(radio.selectedRow(), 0);

    RNFormSegmentedControl segments;
    segments.initWithCoder(KTDict{{"labels", KTList::fromStrings({title, "short"})}, {"selectedSegment", 0}});
    EXPECT_LE(segments.label(0).size(), shown);
    EXPECT_EQ(segments.objectValue().toString(), title);
    segments.setObjectValue("short");
    EXPECT_EQ(segments.selectedIndex(), 1);
    segments.setObjectValue(title);
    EXPECT_EQ(segments.selectedIndex(), 0);
}
