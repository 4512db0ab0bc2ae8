// The live form: where controls land, the wash, the four paths of a record, the size of the
// view and its springs, and what a stored form may not make it do.

#include "forms/tests/FormTestSupport.h"

#include "forms/FDSpringsStruts.h"
#include "forms/controls/FDPopUpButton.h"
#include "forms/controls/FDSwitchButton.h"
#include "forms/controls/FDTextField.h"
#include "forms/controls/RNFormRadioButtonMatrix.h"

#include <QLabel>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace {
const QString kName = QStringLiteral("Name");
KTDict valuePath(const QString& field) { return KTDict{{ControlInfo::ValuePath, field}}; }
}  // namespace

TEST(FormWrapper, FramesOfTheWrapperTheLabelAndTheScriptsView)
{
    // A control at (100, 50, 150, 22) and its wrapper; L is the label's fitted width.
    auto* field = new FDTextField;
    field->setGeometry(100, 50, 150, 22);
    // From here on the field's geometry is relative to the wrapper, while the wrapper's frame
    // takes over the place in the form.
    std::unique_ptr<FEControl> w(FEControl::fecontrolFromControl(field));
    const double L = w->labelWidth();
    ASSERT_GT(L, 10);
    // The label and a gap of 8 lie left of the control. With L = 40 the wrapper is (52, 50, 198,
    // 22) and the control sits at x = 48 in it, which is 100 in the form again. Without the label
    // the frame is (96, 50, 154, 22), 4 wider on the left than the control, and the exposed frame
    // is (56, 49, 150, 22).
    EXPECT_EQ(w->frame(), QRectF(100 - (L + 8), 50, 150 + L + 8, 22));
    EXPECT_EQ(w->frameExcludingLabel(), QRectF(100 - 4, 50, 154, 22));
    EXPECT_EQ(w->userExposedFrame(), QRectF(100 - (L + 8) + 4, 49, 150, 22));
    EXPECT_EQ(w->labelView()->pos(), QPoint(0, 2));
    EXPECT_EQ(field->geometry(), QRect(int(L + 8), 0, 150, 22));

    // Writing back what a getter returned must change nothing. The writes run one after another on
    // the same wrapper, so a small offset left by one of them also shows in the next.
    const struct {
        const char* what;
        std::function<void()> write;
    } writesBack[] = {
        {"user-exposed frame", [&] { w->setUserExposedFrame(w->userExposedFrame(), false); }},
        {"frame excluding label", [&] { w->setFrameExcludingLabel(w->frameExcludingLabel()); }},
        {"info without a label", [&] { w->setInfo(ControlInfo::make()); }},
    };
    const QRectF before = w->frame();
    for (const auto& c : writesBack) {
        c.write();
        EXPECT_EQ(w->frame(), before) << c.what;
        EXPECT_EQ(field->geometry(), QRect(int(L + 8), 0, 150, 22)) << c.what;
    }
    // An info without label text falls back to the default label, which is why the label's width
    // is still L here.
    EXPECT_EQ(w->labelView()->text(), ControlInfo::DefaultLabel);

    // A new size through the scripts' frame: the control takes it, the wrapper keeps its place.
    const QRectF exposed = w->userExposedFrame();
    // Only the size differs from the frame just read. With L = 40 the wrapper becomes 248 wide and
    // 40 high, its top left corner unmoved.
    w->setUserExposedFrame(QRectF(exposed.x(), exposed.y(), 200, 40), false);
    EXPECT_EQ(w->frame(), QRectF(before.x(), before.y(), L + 200 + 8, 40));
    EXPECT_EQ(field->size(), QSize(200, 40));

    // A wider label moves the wrapper's left edge; the control stays in the form.
    const QPointF controlInForm = w->frame().topLeft() + QPointF(field->geometry().topLeft());
    ControlInfo info = ControlInfo::make();
    info.setText(ControlInfo::LabelText, QStringLiteral("A much longer label:"));
    w->setInfo(info);
    // The wrapper's left edge moves out by exactly what the label gained. If the label grows by
    // 60, the wrapper's x drops by 60 and the control's x inside it rises by 60, so their sum
    // stays the same.
    const double grown = w->labelWidth() - L;
    EXPECT_GT(grown, 0);
    EXPECT_EQ(w->frame().x(), before.x() - grown);
    EXPECT_EQ(w->frame().topLeft() + QPointF(field->geometry().topLeft()), controlInForm);
    EXPECT_EQ(info.labelText(), QStringLiteral("A much longer label:"));
}

TEST(FormWrapper, LabelFontFollowsTheControlSize)
{
    // Size 0 is the regular one; 1 and 2 get smaller in turn.
    const double regular = FDFormControl::fontSizeForControlSize(0);
    EXPECT_LT(FDFormControl::fontSizeForControlSize(1), regular);
    EXPECT_LT(FDFormControl::fontSizeForControlSize(2), FDFormControl::fontSizeForControlSize(1));
    for (int size : {-1, 0, 1, 2}) {
        auto* field = new FDTextField;
        // The size is set before wrapping, so this checks the font the label gets when the wrapper
        // is made.
        field->setControlSize(size);
        std::unique_ptr<FEControl> w(FEControl::fecontrolFromControl(field));
        EXPECT_DOUBLE_EQ(w->labelView()->font().pointSizeF(), FDFormControl::fontSizeForControlSize(size)) << size;
    }
    // A plain QWidget has no control size, so its label takes the regular font.
    std::unique_ptr<FEControl> plain(FEControl::fecontrolFromControl(new QWidget));
    EXPECT_DOUBLE_EQ(plain->labelView()->font().pointSizeF(), regular);
}

TEST(FormView, ControlLandsTwoPointsBelowItsStoredFrame)
{
    FormFixture f;
    f.add(QStringLiteral("NSTextField"), QRectF(20, 20, 150, 22), valuePath(kName));
    auto view = f.makeView();
    ASSERT_EQ(view->controls().size(), 1);
    FEControl* w = view->controls()[0];
    // The control's place in the view is the wrapper's position plus the control's position inside
    // the wrapper.
    const QRect control(w->pos() + w->NSControl()->pos(), w->NSControl()->size());
    EXPECT_EQ(control, QRect(20, 22, 150, 22));
    const QLabel* label = w->labelView();
    // QRect::right() is the last column inside the rectangle, hence the + 1. The label ends at 12,
    // the gap of 8 before the control at 20.
    EXPECT_EQ(w->pos().x() + label->geometry().right() + 1, 12);
    EXPECT_EQ(label->text(), ControlInfo::DefaultLabel);
    // The wrapper's info is the stored dictionary itself.
    EXPECT_TRUE(w->info().record().isSame(f.form.controls()[0].info().record()));
}

TEST(FormView, WashFollowsTheContentTableAndTheRecord)
{
    // A null value, empty text and the text "None" all count as no content table, and such a form
    // is not washed even before a record is set.
    const struct {
        QVariant table;
        bool washedWhenDisabled;
    } cases[] = {{QVariant(), false}, {QStringLiteral(""), false}, {QStringLiteral("None"), false},
                 {QStringLiteral("Person"), true}};
    for (const auto& c : cases) {
        FormFixture f;
        // The value is written straight into the form's record so that a null QVariant can be
        // tried as well, and before makeView(), which hands the form over.
        f.form.record().set(FormDefinition::ContentTable, c.table);
        f.add(QStringLiteral("NSTextField"), QRectF(20, 20, 150, 22), valuePath(kName));
        auto view = f.makeView();
        EXPECT_EQ(view->isWashed(), c.washedWhenDisabled) << c.table.toString().toStdString();
        view->setRecordNumber(QStringLiteral("1"));
        EXPECT_FALSE(view->isWashed());
    }

    FormFixture f;
    f.add(QStringLiteral("NSTextField"), QRectF(20, 20, 150, 22), valuePath(kName));
    auto view = f.makeView();
    auto* field = qobject_cast<FDTextField*>(view->controls()[0]->NSControl());
    view->setRecordNumber(QStringLiteral("1"));
    EXPECT_EQ(field->text(), QStringLiteral("Ann"));
    // No row for the id (also when the id tries to be SQL): cleared and washed, id kept.
    for (const QString& id : {QStringLiteral("99"), QStringLiteral("1' OR '1'='1"), QString()}) {
        // Going back to record 1 fills the field and takes the wash away, so each bad id has
        // something to clear. Without this step the later ids would pass on the state left by the
        // first.
        view->setRecordNumber(QStringLiteral("1"));
        view->setRecordNumber(id);
        EXPECT_TRUE(view->isWashed()) << id.toStdString();
        EXPECT_EQ(field->text(), QString()) << id.toStdString();
        EXPECT_EQ(view->recordNumber(), id);
    }
}

TEST(FormView, PathsOfARecordApplyEachOnItsOwn)
{
    FormFixture f;
    // Each path of this control reads another field, so a path that used the wrong field would
    // show up in the records below.
    f.add(QStringLiteral("NSTextField"), QRectF(20, 20, 150, 22),
          KTDict{{ControlInfo::ValuePath, kName}, {ControlInfo::VisiblePath, QStringLiteral("Member")},
                 {ControlInfo::TooltipPath, QStringLiteral("Notes")}});
    f.add(QStringLiteral("NSTextField"), QRectF(20, 60, 150, 22),
          KTDict{{ControlInfo::ValuePath, QStringLiteral("Age")}, {ControlInfo::VisiblePath, QStringLiteral("Notes")},
                 {ControlInfo::EnabledPath, QStringLiteral("Age")}});
    f.add(QStringLiteral("NSPopUpButton"), QRectF(20, 100, 150, 22), valuePath(QStringLiteral("Colour")));
    f.add(QStringLiteral("RNFormRadioButtonMatrix"), QRectF(20, 140, 150, 60), valuePath(QStringLiteral("Colour")));
    f.add(QStringLiteral("NSTextField"), QRectF(20, 220, 150, 22),
          KTDict{{ControlInfo::ValuePath, QStringLiteral("None")}, {ControlInfo::VisiblePath, QStringLiteral("Friends")}});
    auto view = f.makeView();
    const auto& c = view->controls();
    ASSERT_EQ(c.size(), 5);
    auto* pop = qobject_cast<FDPopUpButton*>(c[2]->NSControl());
    auto* radio = qobject_cast<RNFormRadioButtonMatrix*>(c[3]->NSControl());
    // Both lists come from the options of the Colour field in the table design; no titles were
    // given to either control in add().
    EXPECT_EQ(pop->itemTitles(), QStringList({"Red", "Green", "Blue"}));
    EXPECT_EQ(radio->options(), QStringList({"Red", "Green", "Blue"}));
    view->setDictionary(f.form);  // the default is chosen before any record
    // Showing the form a second time must leave three titles, not six. The button is looked up
    // again because pop belongs to the earlier build.
    EXPECT_EQ(qobject_cast<FDPopUpButton*>(view->controls()[2]->NSControl())->itemTitles().size(), 3);

    // The order of the rows matters. Record 3 expects the tooltip "No" and the hidden, enabled Age
    // control that record 2 left; straight after record 1 it would find "Yes" and a visible
    // control instead.
    const struct {
        const char* id;
        bool nameVisible;
        QString tooltip;
        bool ageVisible;
        bool ageEnabled;
        QString colour;
    } records[] = {
        // Yes/No "1" shows, Text "Yes" shows, Number 34 enables.
        {"1", true, "Yes", true, true, "Blue"},
        // "0" hides, Text "No" hides, Number 41 still enables.
        {"2", false, "No", false, true, "Red"},
        // Empty Notes and Age leave what the record before set.
        {"3", true, "No", false, true, ""},
    };
    for (const auto& r : records) {
        view->setRecordNumber(QString::fromLatin1(r.id));
        const auto& w = view->controls();
        // The view is not on screen, so isVisible() would be false for every control;
        // isVisibleTo() tells whether the control itself was hidden.
        EXPECT_EQ(w[0]->isVisibleTo(view.get()), r.nameVisible) << r.id;
        EXPECT_EQ(w[0]->NSControl()->toolTip(), r.tooltip) << r.id;
        EXPECT_EQ(w[1]->isVisibleTo(view.get()), r.ageVisible) << r.id;
        EXPECT_EQ(w[1]->NSControl()->isEnabled(), r.ageEnabled) << r.id;
        // Unlike the tooltip, the colour does not carry over: for record 3 the selection becomes
        // empty, neither Bob's Red nor the default Green.
        EXPECT_EQ(qobject_cast<FDPopUpButton*>(w[2]->NSControl())->titleOfSelectedItem(), r.colour) << r.id;
        EXPECT_EQ(qobject_cast<RNFormRadioButtonMatrix*>(w[3]->NSControl())->objectValue().toString(), r.colour);
        EXPECT_TRUE(w[4]->isVisibleTo(view.get())) << "a path naming a Relationship or no field is skipped";
    }
    // Leading white space, a sign and zeros do not decide the answer: "  -007" is true because of
    // its 7, while "000" has nothing but zeros and is false.
    EXPECT_TRUE(FEView::textReadsTrue(QStringLiteral("  -007")));
    EXPECT_FALSE(FEView::textReadsTrue(QStringLiteral("000")));
    EXPECT_TRUE(FEView::textReadsTrue(QStringLiteral("\ttrue")));
    EXPECT_FALSE(FEView::textReadsTrue(QStringLiteral("No")));
}

TEST(FormView, ControlAreaAndSprings)
{
    FormFixture f;
    f.add(QStringLiteral("NSTextField"), QRectF(20, 20, 150, 22), {}, 36);              // fixed
    f.add(QStringLiteral("NSTextField"), QRectF(20, 300, 400, 40), {}, 2 | 16);          // grows both ways
    f.add(QStringLiteral("NSTextField"), QRectF(300, 20, 100, 22), {}, 1 | 4);           // moves right, not down
    f.add(QStringLiteral("NSTextField"), QRectF(20, 200, 100, 22), {}, 8);               // moves down
    auto view = f.makeView();
    const QRectF area = view->controlArea();
    // Only the fixed one and the one moving down count; the one moving down counts to its
    // bottom (its top at 0).
    const QRectF fixed = view->controls()[0]->frame();
    const QRectF down = view->controls()[3]->frame();
    // The fixed control ends at x = 170 and the one moving down at 120, so the width is 170. The
    // latter adds only its own height of 22, less than the fixed one's bottom edge, so the fixed
    // one sets the height.
    EXPECT_EQ(area, QRectF(0, 0, std::max(fixed.right(), down.right()), fixed.bottom()))
        << area.width() << "x" << area.height();

    // The size and the frames are kept from before the resize; the moves are measured against
    // them, and the end of the test returns to them.
    const QSize before = view->size();
    QList<QRectF> frames;
    for (const FEControl* w : view->controls())
        frames.append(w->frame());

    QScrollArea scroll;
    scroll.resize(900, 700);
    // The scroll area must not resize the view by itself, so that the new size can only come from
    // setFrame().
    scroll.setWidgetResizable(false);
    // The scroll area owns the view from here until takeWidget(), while the unique_ptr still holds
    // it too. Use EXPECT and not ASSERT in between: an early return would have both delete it.
    scroll.setWidget(view.get());
    scroll.show();
    QApplication::processEvents();
    // The frame asked for is smaller than the visible part of the scroll area, and the view takes
    // the visible size instead.
    view->setFrame(QRect(0, 0, 10, 10));
    const QSize visible = scroll.viewport()->size();
    EXPECT_EQ(view->size(), visible);
    const double dx = visible.width() - before.width(), dy = visible.height() - before.height();
    const auto& c = view->controls();
    EXPECT_EQ(c[0]->frame(), frames[0]);
    EXPECT_NEAR(c[1]->frame().width(), frames[1].width() + dx, 0.01);
    EXPECT_NEAR(c[1]->frame().height(), frames[1].height() + dy, 0.01);
    // With springs on both sides the extra width is shared, so the control moves by half of it:
    // 100 for a view that grew by 200.
    EXPECT_NEAR(c[2]->frame().x(), frames[2].x() + dx / 2, 0.01);
    EXPECT_NEAR(c[3]->frame().y(), frames[3].y() + dy, 0.01);
    // Back to the size it had: every wrapper where it was, to the fraction.
    scroll.takeWidget();
    // superSetFrame() is expected to take the rectangle as given, where setFrame() above answered
    // with the visible size.
    view->superSetFrame(QRect(QPoint(0, 0), before));
    for (int i = 0; i < frames.size(); ++i)
        EXPECT_EQ(c[i]->frame(), frames[i]) << i;
}

TEST(FormView, WhatAStoredFormCannotMakeItDo)
{
    FormFixture f;
    f.add(QStringLiteral("NSTextField"), QRectF(20, 20, 150, 22), valuePath(kName));
    // Unknown bytes, an archive of another class, and an empty entry are skipped.
    FormControlEntry broken = FormControlEntry::make();
    // These bytes fail as an archive although the entry has a proper info, so it is the control
    // data that gets the entry skipped.
    broken.setControlData(QByteArray("not an archive"));
    broken.setInfo(ControlInfo::makeForNewControl());
    QList<FormControlEntry> list = f.form.controls();
    list.append(broken);
    list.append(FormControlEntry::make());
    f.form.setControls(list);
    // An outlet onto something that is no declared object property, and an action outside
    // the known ones.
    const FormControlEntry b = f.add(QStringLiteral("NSButton"), QRectF(20, 60, 90, 30),
                                     KTDict{{ControlInfo::OutletKey, QStringLiteral("deleteLater")},
                                            {ControlInfo::OutletValue, f.form.controls()[0].info().uuid()},
                                            {ControlInfo::Target, f.form.controls()[0].info().uuid()},
                                            {ControlInfo::Action, QStringLiteral("deleteLater")}});
    auto view = f.makeView();
    // Two of the four entries are left, and the view's list has no gaps for the skipped ones: the
    // button is the fourth entry but controls()[1].
    ASSERT_EQ(view->controls().size(), 2);
    // Record 1 puts "Ann" into the field; the selection checked at the end needs some text to
    // select.
    view->setRecordNumber(QStringLiteral("1"));
    // A QPointer turns null when its widget is deleted, so the check below does not touch a
    // dangling pointer.
    QPointer<QWidget> field = view->controls()[0]->NSControl();
    view->controlAction(view->controls()[1]->NSControl());
    QApplication::processEvents();
    EXPECT_TRUE(field);
    // QObject does have a deleteLater slot, so having a slot of that name is not enough for a
    // control to answer the action.
    EXPECT_FALSE(FEView::controlAnswersAction(field, QStringLiteral("deleteLater")));

    // A known action between controls does its one thing.
    b.info().setText(ControlInfo::Action, QStringLiteral("selectText:"));
    view->controlAction(view->controls()[1]->NSControl());
    EXPECT_TRUE(qobject_cast<FDTextField*>(field.data())->hasSelectedText());
}

TEST(FormView, NextKeyViewOutletSetsTheKeyboardOrder)
{
    FormFixture f;
    const FormControlEntry first = f.add(QStringLiteral("NSTextField"), QRectF(20, 20, 150, 22), KTDict::make());
    f.add(QStringLiteral("NSTextField"), QRectF(20, 60, 150, 22), KTDict::make());
    // The first field's next key view is the third control, not the one stored after it.
    const FormControlEntry third = f.add(QStringLiteral("NSButton"), QRectF(20, 100, 90, 30), KTDict::make());
    // The outlet names its target by uuid, so it can be set only once the third entry exists, and
    // it is set before the view is built from the form.
    first.info().setText(ControlInfo::OutletKey, QStringLiteral("nextKeyView"));
    first.info().setText(ControlInfo::OutletValue, third.info().uuid());
    auto view = f.makeView();
    ASSERT_EQ(view->controls().size(), 3);
    // By default Qt chains widgets in the order they are created, so the third control follows the
    // first directly only if the outlet was applied.
    EXPECT_EQ(view->controls()[0]->NSControl()->nextInFocusChain(), view->controls()[2]->NSControl());
}

// A stored form of 10,000 controls (outside input) opens with its first ones up to the bound,
// in their stored order, and shows a record in them.
TEST(FormView, AStoredFormOfTenThousandControlsShowsItsFirstUpToTheBound)
{
    FormFixture f;
    // One archive serves all the entries, which differ only in frame and info.
    std::unique_ptr<QWidget> control(FDControlCoder::makeControl(QStringLiteral("NSTextField")));
    const QByteArray data = FDControlCoder::archiveControl(control.get());
    QList<FormControlEntry> entries;
    for (int i = 0; i < 10000; ++i) {
        FormControlEntry e = FormControlEntry::make();
        e.setClassName(QStringLiteral("NSTextField"));
        // Four controls to a row: number 5 is in column 1 of row 1, at x = 360 and y = 40.
        e.setFrame(QRectF(100 + (i % 4) * 260, 10 + (i / 4) * 30, 150, 22));
        e.setSpringsStruts(36);
        e.setControlData(data);
        ControlInfo info = ControlInfo::makeForNewControl();
        // The number in the label shows later which stored entry a control in the view came from.
        info.setText(ControlInfo::LabelText, QStringLiteral("Name %1:").arg(i));
        info.setText(ControlInfo::ValuePath, kName);
        e.setInfo(info);
        entries.append(e);
    }
    // The list is set once; going through add() would read and set the growing list 10,000 times.
    f.form.setControls(entries);
    auto view = f.makeView();
    ASSERT_EQ(view->controls().size(), FormDefinition::maxControls);
    EXPECT_EQ(view->controls().first()->labelView()->text(), QStringLiteral("Name 0:"));
    // Labels count from 0, so the last control shown is number maxControls - 1. Together with the
    // first label this shows that the start of the list was kept.
    EXPECT_EQ(view->controls().last()->labelView()->text(), QStringLiteral("Name %1:").arg(FormDefinition::maxControls - 1));
    // The stored form keeps every control.
    EXPECT_EQ(f.form.controls().size(), 10000);
    view->setRecordNumber(QStringLiteral("1"));
    // The last control within the bound is checked because it shows that filling in a record
    // reaches the end of the list.
    auto* last = qobject_cast<FDTextField*>(view->controls().last()->NSControl());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(), QStringLiteral("Ann"));
}
