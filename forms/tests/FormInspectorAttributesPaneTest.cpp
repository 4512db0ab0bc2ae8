// The Attributes pane: the rows it shows for the selected control, its empty states, edits that
// reach the control through its typed properties (text at every keystroke, enumerations by tag,
// doubles at full precision, fonts and colours), the label row, the inspector's section height,
// and control definitions that cannot be read.

#include "FormDataTestSupport.h"
#include "FormDesignTestSupport.h"
#include "core/data/FDControlAccessors.h"
#include "core/data/FDControlDefinition.h"
#include "forms/controls/FDControlCoder.h"
#include "forms/controls/FDShapeControl.h"
#include "forms/controls/FDTextField.h"
#include "forms/controls/RNFormProgressIndicator.h"
#include "forms/design/DVFormDesignController.h"
#include "forms/inspector/FDOptionsForm.h"
#include "forms/inspector/FDOptionsView.h"
#include "forms/tests/ShapeTitleTestSupport.h"
#include "platform/KTSettings.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/controls/KTColorWell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Exercises the inspector's attributes form in both directions: what its rows show for the
// selected control, and what an edit in a row writes to that control. The fixture tests place a
// control, select it, find a row's editor by its label, edit it, and read the control or its
// archived copy back. Editors and the definition's properties are parallel lists, so a row index
// serves for both. Later tests put the form inside a bare inspector and inside the designer,
// compare the shipped definitions with real controls, and try the by-name accessors on a small
// fixture object.
FDControlProperty prop(const char* label, const char* type, const char* key)
{
    FDControlProperty p;
    p.label = QString::fromLatin1(label);
    p.type = QString::fromLatin1(type);
    p.key = QString::fromLatin1(key);
    return p;
}

class AttributesPaneTest : public FormDesignTest {
protected:
    void SetUp() override
    {
        FormDesignTest::SetUp();
        // The form is attached to the canvas, which belongs to the base fixture, so the base
        // set-up has to run first.
        pane = FDOptionsForm::attachedTo(canvas.get());
    }
    void TearDown() override
    {
        // The fixture owns the form and deletes it before the base tear-down, so the form does not
        // outlive the canvas it is attached to.
        delete pane;
        FormDesignTest::TearDown();
    }
    // A placed control around any widget, with a caption.
    FDControl* placeWidget(QWidget* control, const QString& label = QStringLiteral("Name"))
    {
        FDControl* c = FDControl::fdcontrolFromControl(control, canvas.get(), true);
        canvas->addControl(c);
        // The caption goes in through the stored entry, as a loaded form would have it, and
        // refreshLabel() then brings the visible caption in line with it.
        c->info().set(QStringLiteral("Label Text"), label);
        c->refreshLabel();
        return c;
    }
    // The cast is unchecked, so call this just for a control that wraps an FDTextField, as place()
    // gives here, and not for one that placeWidget() made around another widget.
    FDTextField* textField(FDControl* c) const { return static_cast<FDTextField*>(c->NSControl()); }
    // Finds a row by its label and gives -1 when there is none. With equal labels the first one
    // wins, so a definition that repeats a label has to be addressed by index.
    int row(const QString& label) const
    {
        const auto& props = pane->controlDef().properties;
        for (int i = 0; i < props.size(); ++i)
            if (props[i].label == label)
                return i;
        return -1;
    }
    template <typename T>
    T* editor(const QString& label) const
    {
        // A null result means either that there is no such row or that its editor is of another
        // type, since qobject_cast gives null on a mismatch. Tests that go on to use the editor
        // should assert on it first.
        const int i = row(label);
        return i < 0 ? nullptr : qobject_cast<T*>(pane->editors().value(i));
    }

    FDOptionsForm* pane = nullptr;
};

TEST_F(AttributesPaneTest, OneTextFieldShowsItsLabelAndOneRowPerAttribute)
{
    FDControl* c = place(QRect(10, 10, 120, 30), true);
    c->info().set(QStringLiteral("Label Text"), QStringLiteral("Surname"));
    textField(c)->setText(QStringLiteral("Smith"));
    // This is a tag and not a Qt alignment flag: 1 is shown as "Right" below, and 2 is "Center" in
    // the enumeration test.
    textField(c)->setTextAlignment(1);
    textField(c)->setEditable(false);
    // Selecting comes after the properties are set, so the values seen below must have been read
    // from the control when the rows were filled.
    canvas->selectControls({c});

    EXPECT_TRUE(pane->message().isEmpty());
    EXPECT_FALSE(pane->labelField()->isHidden());
    EXPECT_EQ(pane->labelField()->text(), QStringLiteral("Surname"));
    const auto& props = pane->controlDef().properties;
    ASSERT_GE(props.size(), 5);
    // The two lists must have the same length, because editor() looks up an index in the
    // properties and uses it in the editors.
    ASSERT_EQ(pane->editors().size(), props.size());
    EXPECT_EQ(editor<QLineEdit>(QStringLiteral("Text"))->text(), QStringLiteral("Smith"));
    EXPECT_EQ(editor<QComboBox>(QStringLiteral("Alignment"))->currentText(), QStringLiteral("Right"));
    EXPECT_FALSE(editor<QCheckBox>(QStringLiteral("Editable"))->isChecked());
    EXPECT_TRUE(editor<QCheckBox>(QStringLiteral("Enabled"))->isChecked());

    // Rows 27 points apart from y 44, editors right of the widest label, inside the margins.
    const int x = pane->editors().first()->x();
    for (int i = 0; i < pane->editors().size(); ++i) {
        QWidget* e = pane->editors()[i];
        // Row 0 sits at y 44, row 1 at 71 and row 4 at 152.
        EXPECT_EQ(e->y(), 44 + 27 * i) << i;
        // QRect::right() is the last column inside the rectangle, so 1 is added to get the outer
        // edge before it is held against the 8 point margin.
        EXPECT_LE(e->geometry().right() + 1, pane->width() - 8) << i;
        // One point of slack to the left is allowed, as editors of different kinds need not start
        // at exactly the same x.
        EXPECT_GE(e->x(), x - 1) << i;
    }
    EXPECT_EQ(pane->labelField()->geometry(), QRect(x, 8, pane->width() - x - 8, 19));
    // The editors' column is the left margin of 8, the label column and a gap of 5: a label column
    // 60 wide would put x at 73.
    EXPECT_EQ(x, 8 + pane->labelColumnWidth() + 5);

    // Tab runs from the label field through the editors and back to the label field.
    pane->show();
    // Keyboard focus needs an active window; without one QApplication::focusWidget() can be null
    // and the key clicks below would have no target.
    QApplication::setActiveWindow(pane);
    pane->labelField()->setFocus();
    QList<QWidget*> visited;
    // One Tab more than there are editors: with five editors the sixth Tab has to wrap round to
    // the label field.
    for (int i = 0; i <= pane->editors().size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    QList<QWidget*> expected = pane->editors();
    expected << pane->labelField();
    EXPECT_EQ(visited, expected);
}

TEST_F(AttributesPaneTest, EmptyStatesFollowTheSelection)
{
    FDControl* a = place(QRect(10, 10, 100, 30));
    FDControl* b = place(QRect(10, 60, 100, 30));
    // A plain QLabel has no attributes listed for it, which makes it the case of a control that is
    // selected but has nothing to edit.
    FDControl* unlisted = placeWidget(new QLabel(QStringLiteral("plain")));
    struct Case {
        QList<FDControl*> selection;
        const char* message;
    };
    // The order matters. Filled and empty states alternate, so rows or a message left over from
    // the selection before would show up in the next case, and the last case checks that the pane
    // recovers from "No Attributes".
    const Case cases[] = {
        {{a, b}, "Multiple Controls"},
        {{a}, ""},
        {{}, "No Selection"},
        {{unlisted}, "No Attributes"},
        {{b}, ""},
    };
    for (const Case& k : cases) {
        canvas->selectControls(k.selection);
        EXPECT_EQ(pane->message(), QString::fromLatin1(k.message)) << k.message;
        // The first character of an empty message is the terminating 0, so the comparison is false
        // for "" and rows are expected; for a real message it is true and there must be none.
        EXPECT_EQ(pane->editors().isEmpty(), *k.message != 0) << k.message;
        EXPECT_EQ(pane->labelField()->isHidden(), *k.message != 0) << k.message;
    }
}

TEST_F(AttributesPaneTest, UnreadableDefinitionsGiveNoAttributes)
{
    QTemporaryDir dir;
    const QByteArray goodHead = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>FDTextField</key>";
    // The garbage entry gives its length by hand because it starts with a zero byte: measured as a
    // C string it would be empty and be taken for the missing file. The too large entry describes
    // a usable "Text" row for the very class under test, padded with 2 MB of spaces, so its size
    // is what has to get it refused. The unknown class entry is well formed but has nothing for a
    // text field.
    const QList<std::pair<const char*, QByteArray>> files = {
        {"missing", QByteArray()},
        {"not a property list", QByteArray("\x00\x01garbage<<<", 13)},
        {"an array at the top", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>"},
        {"properties not an array", goodHead + "<dict><key>Properties</key><string>x</string></dict></dict></plist>"},
        {"truncated", goodHead + "<dict><key>Properties</key><array><dict>"},
        {"unknown class name", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>NoSuchClass</key>"
                               "<dict><key>Properties</key><array/></dict></dict></plist>"},
        {"deep nesting", goodHead + QByteArray(4000, 'x').replace('x', "<array>") + "</plist>"},
        {"too large", goodHead + "<dict><key>Properties</key><array><dict><key>Label</key><string>Text</string>"
                                 "<key>Type</key><string>NSString</string><key>Key</key><string>text</string></dict>"
                          + QByteArray(2 * 1024 * 1024, ' ') + "</array></dict></dict></plist>"},
    };
    FDControl* c = place(QRect(10, 10, 100, 30));
    for (const auto& [name, bytes] : files) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // Empty bytes mean that no file is written, so the path handed to the pane leads nowhere.
        if (!bytes.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        pane->setDefinitionsFile(path);
        // The selection is emptied first so that selecting the control again is a real change and
        // the pane has to work out its rows anew with this file.
        canvas->selectControls({});
        canvas->selectControls({c});
        EXPECT_EQ(pane->message(), QStringLiteral("No Attributes")) << name;
        EXPECT_TRUE(pane->editors().isEmpty()) << name;
    }
}

TEST_F(AttributesPaneTest, TypingReachesTheControlAtEveryKeystroke)
{
    FDControl* c = place(QRect(10, 10, 120, 30), true);
    canvas->selectControls({c});
    QLineEdit* text = editor<QLineEdit>(QStringLiteral("Text"));
    ASSERT_TRUE(text);
    QStringList seen;
    for (const QChar ch : QStringLiteral("abc")) {
        QTest::keyClick(text, ch.toLatin1());
        // The text is collected after each key. A pane that wrote at Return or on loss of focus
        // would leave the control's text behind and fail here, though the final text might still
        // come out right.
        seen << textField(c)->text();
    }
    EXPECT_EQ(seen, (QStringList{"a", "ab", "abc"}));

    // The label row writes "Label Text" and refits the caption; emptied it stores "".
    pane->labelField()->clear();
    QTest::keyClicks(pane->labelField(), QStringLiteral("City"));
    EXPECT_EQ(c->info().string(QStringLiteral("Label Text")), QStringLiteral("City"));
    EXPECT_EQ(c->labelText(), QStringLiteral("City"));
    pane->labelField()->selectAll();
    QTest::keyClick(pane->labelField(), Qt::Key_Backspace);
    // An emptied caption is kept as an entry holding "", which differs from a removed entry, so
    // presence and value are checked separately.
    EXPECT_TRUE(c->info().contains(QStringLiteral("Label Text")));
    EXPECT_EQ(c->info().string(QStringLiteral("Label Text")), QString());

    // With nothing selected the label row changes nothing.
    canvas->selectControls({});
    pane->labelField()->setText(QStringLiteral("Lost"));
    // QLineEdit does not report setText() as an edit by the user, so the handler is called by hand
    // to make sure that it copes with an empty selection.
    pane->labelFieldChanged();
    EXPECT_EQ(c->info().string(QStringLiteral("Label Text")), QString());
}

TEST_F(AttributesPaneTest, EnumerationShowsAndWritesTags)
{
    FDControl* c = place(QRect(10, 10, 120, 30));
    textField(c)->setTextAlignment(2);
    canvas->selectControls({c});
    QComboBox* popup = editor<QComboBox>(QStringLiteral("Alignment"));
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->currentText(), QStringLiteral("Center"));
    popup->setCurrentIndex(popup->findText(QStringLiteral("Right")));
    // QComboBox emits activated() for a choice by the user and not for setCurrentIndex(), so the
    // test emits it to stand for the click.
    emit popup->activated(popup->currentIndex());
    // The tag of the chosen item must arrive, whatever position the item has in the list.
    EXPECT_EQ(textField(c)->textAlignment(), 1);
    // The tag also has to take effect as the field's real Qt alignment, not just be remembered.
    EXPECT_TRUE(textField(c)->alignment() & Qt::AlignRight);
}

TEST_F(AttributesPaneTest, DoublesRoundTripAtFullPrecision)
{
    auto* bar = new RNFormProgressIndicator;
    // The range covers the values typed below, so limiting to the range cannot alter them and hide
    // a loss of precision.
    bar->setRange(0, 1);
    bar->setDoubleValue(0.1);
    FDControl* c = placeWidget(bar);
    canvas->selectControls({c});
    QLineEdit* value = editor<QLineEdit>(QStringLiteral("Value"));
    ASSERT_TRUE(value);
    // The shortest text that reads back as the same double is expected, not a long expansion such
    // as 0.1000000000000000055.
    EXPECT_EQ(value->text(), QStringLiteral("0.1"));
    for (const char* typed : {"0.30000000000000004", "0.1", "1e-9"}) {
        value->setText(QString::fromLatin1(typed));
        pane->action(value);
        // The comparison is exact on purpose. 0.30000000000000004 is a different double from 0.3
        // and needs 17 digits, so passing it through a float or a shorter text would fail here.
        EXPECT_EQ(bar->doubleValue(), QString::fromLatin1(typed).toDouble()) << typed;
    }
    // What the pane wrote is what the stored form keeps.
    auto* back = qobject_cast<RNFormProgressIndicator*>(FDControlCoder::unarchiveControl(FDControlCoder::archiveControl(bar)));
    ASSERT_TRUE(back);
    // The last value typed in the loop is the one that was archived.
    EXPECT_EQ(back->doubleValue(), 1e-9);
    // The unarchived control belongs to the caller and has no parent here, so the test has to
    // delete it.
    delete back;
}

TEST_F(AttributesPaneTest, MissingAccessorsAndRefusedInput)
{
    FDControl* c = place(QRect(10, 10, 120, 30));
    canvas->selectControls({c});
    FDControlDefinition def;
    // The first two keys have no getter on a text field, maxLength can be read and written, and
    // acceptableInput can be read but not set.
    def.properties = {prop("Angle", "float", "noSuchAngle"), prop("Ratio", "double", "noSuchRatio"),
                      prop("Limit", "int", "maxLength"), prop("Valid", "BOOL", "acceptableInput")};
    // Handing over a definition replaces the rows directly, without a definitions file, while the
    // control stays selected.
    pane->setControlDef(def);
    ASSERT_EQ(pane->editors().size(), 4);
    auto field = [&](int i) { return qobject_cast<QLineEdit*>(pane->editors()[i]); };
    // -23 is what the number accessors return for a key without a getter; the accessor test at the
    // end expects the same number.
    EXPECT_EQ(field(0)->text(), QStringLiteral("-23"));
    EXPECT_EQ(field(1)->text(), QStringLiteral("-23"));
    EXPECT_EQ(field(2)->text(), QString::number(textField(c)->maxLength()));

    // No setter: nothing is written, nothing breaks.
    field(0)->setText(QStringLiteral("12.5"));
    pane->action(field(0));
    auto* box = qobject_cast<QCheckBox*>(pane->editors()[3]);
    // The click flips the box and makes the pane try to write false; with no setter for the key
    // the control must keep reporting true.
    box->click();
    EXPECT_TRUE(textField(c)->hasAcceptableInput());

    // A whole number that is no number is refused, not written as 0.
    for (const auto& [typed, expected] : QList<std::pair<const char*, int>>{{"40", 40}, {"abc", 40}, {"", 40}, {"7.9", 7}}) {
        // The cases build on each other: "40" is stored, "abc" and "" must leave that 40 alone,
        // and "7.9" is read up to its whole part, 7. Reordering them changes what the refused ones
        // prove.
        field(2)->setText(QString::fromLatin1(typed));
        pane->action(field(2));
        EXPECT_EQ(textField(c)->maxLength(), expected) << typed;
    }
    // A sender that is no editor of the pane changes nothing.
    QLineEdit stranger;
    stranger.setText(QStringLiteral("1"));
    pane->action(&stranger);
    // The 7 comes from the last case of the loop; the stranger's 1 must not get through.
    EXPECT_EQ(textField(c)->maxLength(), 7);
}

TEST_F(AttributesPaneTest, ColourAndFontReachTheStoredControl)
{
    FDControl* c = place(QRect(10, 10, 120, 30));
    canvas->selectControls({c});
    auto* well = editor<KTColorWell>(QStringLiteral("Text Color"));
    ASSERT_TRUE(well);
    // Setting the well's colour is enough to write it, with no call to action() as for the text
    // rows. The alpha of 128 has to survive both this write and the archive below.
    well->setColor(QColor(10, 20, 30, 128));
    EXPECT_EQ(textField(c)->textColor(), QColor(10, 20, 30, 128));

    auto* fonts = editor<QPushButton>(QStringLiteral("Font"));
    ASSERT_TRUE(fonts);
    // changeFont() takes a font but no row, so the panel is opened for this row's button first.
    pane->openFontPanel(fonts);
    ASSERT_TRUE(pane->fontPanel());
    // Starting from the control's own font means that just the size and the italic flag differ.
    QFont chosen = textField(c)->font();
    chosen.setPointSize(23);
    chosen.setItalic(true);
    pane->changeFont(chosen);
    EXPECT_EQ(textField(c)->font().pointSize(), 23);
    EXPECT_TRUE(textField(c)->font().italic());
    pane->fontPanel()->hide();

    // The round trip through the coder shows that the edits reached properties which are stored,
    // not merely the widget on screen.
    QWidget* back = FDControlCoder::unarchiveControl(FDControlCoder::archiveControl(textField(c)));
    ASSERT_TRUE(qobject_cast<FDTextField*>(back));
    EXPECT_EQ(static_cast<FDTextField*>(back)->textColor(), QColor(10, 20, 30, 128));
    EXPECT_EQ(back->font().pointSize(), 23);
    delete back;
}

TEST_F(AttributesPaneTest, ShapeAttributesReachTheStoredShape)
{
    auto* shape = new FDShapeControl;
    shape->resize(60, 40);
    shape->setShapeType(FDShapeControl::Oval);
    FDControl* c = placeWidget(shape);
    canvas->selectControls({c});
    QComboBox* type = editor<QComboBox>(QStringLiteral("Shape"));
    ASSERT_TRUE(type);
    EXPECT_EQ(type->currentText(), QStringLiteral("Oval"));
    type->setCurrentIndex(type->findText(QStringLiteral("Circle")));
    emit type->activated(type->currentIndex());

    QLineEdit* angle = editor<QLineEdit>(QStringLiteral("Gradient Angle"));
    ASSERT_TRUE(angle);
    // The angle has not been touched yet, so this is the shape's own starting value, shown without
    // decimals.
    EXPECT_EQ(angle->text(), QStringLiteral("90"));
    angle->setText(QStringLiteral("12.5"));
    pane->action(angle);
    QLineEdit* width = editor<QLineEdit>(QStringLiteral("Outline Width"));
    width->setText(QStringLiteral("-4"));  // kept within its range
    pane->action(width);
    editor<KTColorWell>(QStringLiteral("Fill Color"))->setColor(QColor(0, 128, 255));

    std::unique_ptr<QWidget> back(FDControlCoder::unarchiveControl(FDControlCoder::archiveControl(shape)));
    auto* stored = qobject_cast<FDShapeControl*>(back.get());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->shapeType(), int(FDShapeControl::Circle));
    // 12.5 is exact in binary, so the float can be compared without a tolerance.
    EXPECT_EQ(stored->fillGradientAngle(), 12.5f);
    // The -4 typed above has been raised to 0, the lowest width.
    EXPECT_EQ(stored->strokeWidth(), 0u);
    // The stored colour is optional; comparing with a filled optional also fails when no colour
    // was stored.
    EXPECT_EQ(stored->fillColor(), std::optional<QColor>(QColor(0, 128, 255)));
}

// The Title row shows a formatted title's characters and leaves its formatting alone until the
// person types: what is typed there is plain text, stored as a plain string.
TEST_F(AttributesPaneTest, ATitleTypedIntoTheShapesTitleRowIsPlain)
{
    auto* shape = new FDShapeControl;
    shape->resize(120, 40);
    shape->setTitle(ShapeTitle::twoStyles());
    FDControl* c = placeWidget(shape);
    canvas->selectControls({c});
    QLineEdit* title = editor<QLineEdit>(QStringLiteral("Title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Total sum"));
    // Deselecting and selecting again fills the Title row a second time, so a write caused by
    // filling it would flatten the two styles and be caught below.
    canvas->selectControls({});
    canvas->selectControls({c});
    EXPECT_EQ(shape->title(), ShapeTitle::twoStyles()) << "showing the title changed it";

    // The editor is looked up again because the rows may have been rebuilt by the new selection,
    // which would leave the earlier pointer dangling.
    title = editor<QLineEdit>(QStringLiteral("Title"));
    title->setFocus();
    // Moves the cursor to the end without selecting anything, so the typed character is appended
    // and does not replace the text.
    title->end(false);
    QTest::keyClicks(title, QStringLiteral("!"));
    EXPECT_EQ(shape->title(), KTAttributedString(QStringLiteral("Total sum!")));
    std::unique_ptr<QWidget> back(FDControlCoder::unarchiveControl(FDControlCoder::archiveControl(shape)));
    auto* stored = qobject_cast<FDShapeControl*>(back.get());
    ASSERT_TRUE(stored);
    // Having no runs of its own is what tells a plain title from a formatted one after the round
    // trip; the text alone would not show the difference.
    EXPECT_FALSE(stored->title().hasOwnRuns());
    EXPECT_EQ(stored->titleText(), QStringLiteral("Total sum!"));
}

TEST(AttributesPaneInspector, ManyAttributesGrowTheAttributesSection)
{
    // The clock and the Animations setting are shared by the whole process. With a manual clock
    // and animations off, section heights can be read right after a change.
    RNAnimationClock::setManual(true);
    RNBlockAnimator::reset();
    KTSettings::standard().setValue(QStringLiteral("Animations"), false);
    {
        // The inner block destroys the scroll area and the inspector set in it while the clock is
        // still manual.
        QScrollArea scroll;
        scroll.resize(FDOptionsView::inspectorWidth, 400);
        auto* inspector = new FDOptionsView;
        auto* form = new FDOptionsForm;
        QList<QWidget*> panes;
        // Just the first section receives the form; the other five are made without content, so
        // growth in the first is what moves the next one.
        for (int i = 0; i < 6; ++i)
            panes << FDOptionsView::makePane(FDOptionsView::titles()[i], i + 1, i == 0 ? form : nullptr);
        inspector->setPanes(panes);
        scroll.setWidget(inspector);
        inspector->awakeFromNib();

        FDControlDefinition def;
        for (int i = 0; i < 20; ++i)
            def.properties << prop("Row", "NSString", "objectName");
        form->setControlDef(def);
        // Twenty rows have 19 steps between them: 44 + 513 + 19 for the last row's height + 8 for
        // the bottom margin = 584.
        const int content = 44 + 27 * 19 + 19 + 8;
        EXPECT_EQ(form->height(), content);
        EXPECT_EQ(inspector->pane(QStringLiteral("Attributes"))->height(), FDOptionsView::collapsedHeight + content);
        // The next section starts one point above the sum of the heights, hence the -1.
        EXPECT_EQ(inspector->pane(QStringLiteral("Data"))->y(), -1 + FDOptionsView::collapsedHeight + content);

        form->setControlDef({});
        // Without rows the content shrinks to the 44 points above the first row, so the section
        // must give back the height it gained.
        EXPECT_EQ(inspector->pane(QStringLiteral("Attributes"))->height(), FDOptionsView::collapsedHeight + 44);
        EXPECT_EQ(form->message(), QStringLiteral("No Selection"));
    }
    // Time is moved on before real time returns, so that anything still waiting on the clock has
    // its turn now and not in a later test.
    RNAnimationClock::advance(5);
    RNAnimationClock::setManual(false);
    // The checks above are EXPECTs, which do not return from the test, so this is reached even
    // when one fails. An ASSERT in the block would skip it and leave animations off for later
    // tests.
    KTSettings::standard().setValue(QStringLiteral("Animations"), true);
}

TEST(AttributesPaneInDesigner, TheDesignersAttributesSectionFollowsTheSelection)
{
    // Declared before the controller, which is given pointers into it, so that it is destroyed
    // after the controller.
    FormDataDocument d;
    d.addTable(QStringLiteral("People"), {QStringLiteral("Name:Text"), QStringLiteral("City:Text")});
    DVFormDesignController c(QStringLiteral("People"), d.db.get(), &d.window, &d.doc);
    // The canvas's attributes pane and the inspector are asked for just below, so the subviews
    // have to be set up first.
    c.setUpSubviews();
    auto* form = qobject_cast<FDOptionsForm*>(c.canvas()->attributesPane());
    ASSERT_TRUE(form);
    auto* inspector = qobject_cast<FDOptionsView*>(c.inspector());
    ASSERT_TRUE(inspector);
    QWidget* section = inspector->pane(QStringLiteral("Attributes"));
    // The heights below say something about the form only if the form really sits in this section.
    ASSERT_EQ(form->parentWidget(), section);
    FDControl* placed = FDControl::fdcontrolFromControl(FDControlKit::makeTextField(QRect(0, 0, 80, 22)), c.canvas());
    c.canvas()->addControl(placed);

    c.canvas()->selectControls({placed});
    EXPECT_TRUE(form->message().isEmpty());
    EXPECT_FALSE(form->editors().isEmpty());
    EXPECT_EQ(section->height(), FDOptionsView::collapsedHeight + form->contentHeight());
    c.canvas()->selectControls({});
    EXPECT_EQ(form->message(), QStringLiteral("No Selection"));
    // With nothing selected there are no rows, and the form takes just its top margin.
    EXPECT_EQ(section->height(), FDOptionsView::collapsedHeight + FDOptionsForm::topMargin);

    // A picture of the designer with a captioned text field selected, when asked for.
    const QString dir = qEnvironmentVariable("KELTO_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    placed->setFrameExcludingLabel(QRect(90, 40, 200, 30));
    placed->setLabelText(QStringLiteral("Surname:"));
    auto* field = qobject_cast<FDTextField*>(placed->NSControl());
    field->setPlaceholderText(QStringLiteral("Family name"));
    FDControl* other = FDControl::fdcontrolFromControl(FDControlKit::makeTextField(QRect(0, 0, 80, 22)), c.canvas());
    c.canvas()->addControl(other);
    other->setFrameExcludingLabel(QRect(90, 90, 160, 30));
    other->setLabelText(QStringLiteral("City:"));
    c.canvas()->selectControls({placed});
    c.view()->resize(1180, 720);
    c.view()->show();
    // Twenty rounds of 20 ms, about 0.4 seconds, give layout and painting time to settle before
    // the picture is taken.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
    c.view()->grab().save(QDir(dir).filePath(QStringLiteral("i27-designer-attributes.png")));
}

TEST(ControlDefinitions, ShippedDefinitionsNameRealProperties)
{
    // Every class the shipped file lists is one of ours, and every key has a getter and a setter
    // on a control of that class: a slip in the file would show an empty row.
    const FDControlDefinition::Table table = FDControlDefinition::readTable();
    ASSERT_GE(table.size(), 10);
    int listedClasses = 0;
    // The switch button is added by hand as a variant of a class name, so that its own definition
    // is looked up too.
    for (const QString& archived : FDControlCoder::knownClasses() + QStringList{QStringLiteral("NSButton:switch")}) {
        std::unique_ptr<QWidget> control(FDControlCoder::makeControl(archived));
        QString listed;
        // Also reports the name under which the definition was found. That can be a base class of
        // the control, which is why inherits() is checked below and not equality.
        const FDControlDefinition def = FDControlDefinition::definitionFor(control.get(), table, &listed);
        if (def.isEmpty())
            continue;  // a class without attributes shows "No Attributes"
        ++listedClasses;
        EXPECT_TRUE(control->inherits(listed.toLatin1().constData())) << archived.toStdString();
        for (const FDControlProperty& p : def.properties) {
            EXPECT_TRUE(FDControlAccessors::hasGetter(control.get(), p.key)) << p.key.toStdString();
            EXPECT_TRUE(FDControlAccessors::hasSetter(control.get(), p.key)) << p.key.toStdString();
            // A pop-up row without options would leave nothing to choose.
            if (p.type == QLatin1String("enum"))
                EXPECT_FALSE(p.enumOptions.isEmpty()) << p.key.toStdString();
        }
    }
    // Classes without attributes are skipped, so a lookup that found nothing would pass the loop
    // unnoticed; this count prevents that.
    EXPECT_GE(listedClasses, 13);
    EXPECT_FALSE(FDControlDefinition::readDefinition().isEmpty());
}

// Accessors by name on a fixture with an invokable getter pair and a typed setter.
class Gauge : public QObject {
    Q_OBJECT
    Q_PROPERTY(double level READ level WRITE setLevel)
public:
    // level is a declared property, while lit and steps are reachable just through invokable
    // methods, so the accessors are tried on both kinds.
    double level() const { return level_; }
    void setLevel(double v) { level_ = v; }
    // The "is" form of a getter: the key "lit" has to lead here although no method is called lit.
    Q_INVOKABLE bool isLit() const { return lit_; }
    Q_INVOKABLE void setLit(bool on) { lit_ = on; }
    Q_INVOKABLE int steps() const { return steps_; }
    Q_INVOKABLE void setSteps(int n) { steps_ = n; }

    // The fields are public so that the test can check what a setter stored without going through
    // a getter.
    double level_ = 0.25;
    bool lit_ = true;
    int steps_ = 3;
};

TEST(ControlAccessors, GettersAndSettersByName)
{
    using namespace FDControlAccessors;
    Gauge g;
    EXPECT_EQ(getterName(QStringLiteral("lit")), QStringLiteral("isLit"));
    EXPECT_EQ(setterName(QStringLiteral("lit")), QStringLiteral("setLit"));
    EXPECT_EQ(valueForKey(QStringLiteral("lit"), &g), QVariant(true));
    EXPECT_EQ(longForKey(QStringLiteral("steps"), &g), 3);
    EXPECT_EQ(floatForKey(QStringLiteral("level"), &g), 0.25);
    // A missing getter gives -23 from the number accessors but an invalid QVariant from
    // valueForKey(), so the latter can tell "missing" from a real -23.
    EXPECT_EQ(floatForKey(QStringLiteral("none"), &g), -23.0);
    EXPECT_EQ(longForKey(QStringLiteral("none"), &g), -23);
    EXPECT_FALSE(valueForKey(QStringLiteral("none"), &g).isValid());

    // The integer 0 has to be converted to the bool that setLit() declares.
    EXPECT_TRUE(setValue(0, QStringLiteral("lit"), &g));
    EXPECT_FALSE(g.lit_);
    EXPECT_TRUE(setValue(0.1, QStringLiteral("level"), &g));
    EXPECT_EQ(g.level_, 0.1);
    EXPECT_TRUE(setValue(7.0, QStringLiteral("steps"), &g));  // converted to the declared int
    EXPECT_EQ(g.steps_, 7);
    // Text that does not convert to int is refused with false and the 7 stays; it must not turn
    // into 0.
    EXPECT_FALSE(setValue(QStringLiteral("many"), QStringLiteral("steps"), &g));
    EXPECT_EQ(g.steps_, 7);
    EXPECT_FALSE(setValue(1, QStringLiteral("none"), &g));
    // A null target is answered with false.
    EXPECT_FALSE(setValue(1, QStringLiteral("lit"), nullptr));
}

}  // namespace

#include "FormInspectorAttributesPaneTest.moc"
