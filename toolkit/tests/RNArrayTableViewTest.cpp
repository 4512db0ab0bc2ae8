#include "toolkit/controls/RNArrayTableView.h"
#include "toolkit/controls/RNArrayTableViewScrollView.h"

#include <QAbstractButton>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <gtest/gtest.h>

namespace {

// The live form: it hears forceAction with the control after every change of a row.
class FormView : public QObject {
    Q_OBJECT
public:
    QList<QWidget*> forced;

public slots:
    void forceAction(QWidget* control) { forced.append(control); }
};

// A form that stores the list at once and shows what it holds then: the list itself, or the
// list stored before when the write was refused.
class StoringForm : public QObject {
    Q_OBJECT
public:
    bool refuses = false;
    KTList stored = KTList::make();

public slots:
    void forceAction(QWidget* control)
    {
        auto* list = qobject_cast<RNArrayTableViewScrollView*>(control);
        if (!refuses)
            stored = list->objectValue();
        list->setObjectValue(stored);
    }
};

class ScrollerStyle : public QProxyStyle {
public:
    explicit ScrollerStyle(int extent) : QProxyStyle(QStyleFactory::create("Fusion")), extent_(extent) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_ScrollBarExtent)
            return extent_;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int extent_;
};

QStringList entries(const RNArrayTableViewScrollView& control)
{
    return control.objectValue().toStringList();
}

int buttonCount(const QWidget& control)
{
    return int(control.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly).size());
}

}  // namespace

TEST(RNArrayTableView, RowChangesAreMadeAndReportedToTheForm)
{
    RNArrayTableViewScrollView control;
    control.resize(200, 120);
    control.show();
    FormView form;
    control.setProperty("t1", QVariant::fromValue<QObject*>(&form));  // as the form hands itself over
    RNArrayTableView* table = control.cell();
    ASSERT_EQ(table->t1(), &form);

    // Remove with nothing selected: nothing changes, nobody is told.
    table->removeButton();
    EXPECT_TRUE(form.forced.isEmpty());

    control.addButton()->click();
    EXPECT_EQ(entries(control), QStringList({"New Item"}));
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->currentIndex().row(), 0);
    EXPECT_NE(table->indexWidget(table->currentIndex()), nullptr);  // the editor is open
    ASSERT_EQ(form.forced.size(), 1);
    EXPECT_EQ(form.forced.at(0), &control);

    // Editing in place replaces the entry.
    table->model()->setData(table->model()->index(0, 0), "Paris", Qt::EditRole);
    EXPECT_EQ(entries(control), QStringList({"Paris"}));
    EXPECT_EQ(form.forced.size(), 2);

    control.setObjectValue(KTList::fromStrings({"a", "b", "c"}));
    EXPECT_EQ(form.forced.size(), 2);  // a whole new list is not a row change
    table->selectRow(1);
    control.removeButton()->click();
    EXPECT_EQ(entries(control), QStringList({"a", "c"}));
    EXPECT_EQ(form.forced.size(), 3);

    control.setObjectValue(KTList());
    EXPECT_EQ(table->model()->rowCount(), 0);
    EXPECT_TRUE(control.objectValue().isEmpty());
}

// + leaves the new entry selected and open for editing after the form has stored the list and
// shown it again, so that what is typed next goes into it; when the form kept the list it had,
// there is no new entry to open.
TEST(RNArrayTableView, PlusOpensTheEntryTheFormKept)
{
    for (const bool refuses : {false, true}) {
        SCOPED_TRACE(refuses ? "refused" : "stored");
        RNArrayTableViewScrollView control;
        control.resize(200, 120);
        control.show();
        StoringForm form;
        form.refuses = refuses;
        form.stored = KTList::fromStrings({"a"});
        control.setObjectValue(form.stored);
        control.setProperty("t1", QVariant::fromValue<QObject*>(&form));
        RNArrayTableView* table = control.cell();
        control.addButton()->click();
        EXPECT_EQ(entries(control), refuses ? QStringList({"a"}) : QStringList({"a", "New Item"}));
        const QModelIndex current = table->currentIndex();
        EXPECT_EQ(current.isValid() && table->indexWidget(current) != nullptr, !refuses) << "the editor is open";
        if (refuses)
            continue;
        EXPECT_EQ(current.row(), 1);
        EXPECT_EQ(table->selectionModel()->selectedRows().value(0).row(), 1);
        // What is typed replaces the entry, and the form stores it.
        table->model()->setData(current, "b", Qt::EditRole);
        EXPECT_EQ(form.stored.toStringList(), QStringList({"a", "b"}));
        EXPECT_EQ(table->selectionModel()->selectedRows().value(0).row(), 1) << "the row stays selected";
    }
}

TEST(RNArrayTableView, TheValueIsACopyBothWays)
{
    RNArrayTableView table;
    KTList list = KTList::fromStrings({"x"});
    table.setObjectValue(list);
    list.append("y");
    EXPECT_EQ(table.objectValue().count(), 1);
    KTList out = table.objectValue();
    out.append("z");
    EXPECT_EQ(table.objectValue().count(), 1);
    table.addButton();  // without a form nothing is told and nothing fails
    EXPECT_EQ(table.objectValue().toStringList(), QStringList({"x", "New Item"}));
}

TEST(RNArrayTableView, ButtonsSitBesideTheHorizontalScroller)
{
    struct Case { int scroller; int width; int height; };
    const Case cases[] = {{15, 200, 120}, {12, 150, 90}};
    for (const Case& c : cases) {
        RNArrayTableViewScrollView control;
        ScrollerStyle style(c.scroller);
        control.setStyle(&style);
        control.resize(c.width, c.height);
        control.tile();
        const int s = c.scroller;
        EXPECT_EQ(control.addButton()->geometry(), QRect(-1, c.height - s - 1, s + 3, s + 3)) << s;
        EXPECT_EQ(control.removeButton()->geometry(), QRect(s + 1, c.height - s - 1, s + 3, s + 3)) << s;
        const QRect scroller = control.horizontalScroller()->geometry();
        EXPECT_EQ(scroller.x(), 2 * s + 4) << s;
        EXPECT_EQ(scroller.width(), c.width - 2 * s - 4) << s;
        EXPECT_EQ(scroller.y(), c.height - s) << s;
        EXPECT_EQ(scroller.height(), s) << s;
        EXPECT_EQ(buttonCount(control), 2);  // every tiling reuses the same two buttons
        control.setStyle(nullptr);
    }
    RNArrayTableViewScrollView control;
    ScrollerStyle style(15);
    control.setStyle(&style);
    control.resize(200, 120);
    control.tile();
    EXPECT_EQ(control.addButton()->geometry(), QRect(-1, 104, 18, 18));
    EXPECT_EQ(control.removeButton()->x(), 16);
    EXPECT_EQ(control.horizontalScroller()->x(), 34);
    control.setStyle(nullptr);
}

TEST(RNArrayTableView, TheListIsArchivedUnderArrayValue)
{
    RNArrayTableViewScrollView control;
    control.setObjectValue(KTList::fromStrings({"Red", "Green"}));
    KTDict coder = KTDict::make();
    control.encodeWithCoder(coder);
    EXPECT_EQ(coder.stringList("arrayValue"), QStringList({"Red", "Green"}));

    std::unique_ptr<RNArrayTableViewScrollView> copy(RNArrayTableViewScrollView::fromArchivedData(control.archivedData()));
    ASSERT_TRUE(copy);
    copy->resize(200, 120);
    copy->tile();
    EXPECT_EQ(entries(*copy), QStringList({"Red", "Green"}));
    EXPECT_EQ(buttonCount(*copy), 2);
    EXPECT_NE(copy->addButton(), nullptr);
    EXPECT_NE(copy->removeButton(), nullptr);

    // An archive without the key reads as an empty list; unreadable bytes give no control.
    RNArrayTableViewScrollView empty(KTDict::make());
    EXPECT_TRUE(empty.objectValue().isEmpty());
    EXPECT_EQ(RNArrayTableViewScrollView::fromArchivedData("not an archive"), nullptr);
}

#include "RNArrayTableViewTest.moc"
