/*
 * Turns the choices made in a sheet into a table formula between @@ marks. A change to a section
 * or a colour well leads to refreshStyle(), which has KTTextTable build the preview anew and call
 * back into this object for the text and colours of the cells. Typing the name of an existing
 * table fills the field list and proposes a row count, and leaves the preview alone. OK gathers
 * the controls into a Choice, has formulaForChoice() write the formula from that alone, and hands
 * it to the inserter before the sheet closes.
 */
#include "reports/editor/DVReportTextTableWindow.h"

#include "platform/KTWorkHold.h"

#include "core/data/KTDatabase.h"
#include "core/util/RNHex.h"
#include "platform/KTBoundedTextEdit.h"
#include "platform/KTSealedTextDocument.h"

#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const char* kPlaceholder =
    "Lorem ipsum dolor sit amet, consectetuer adipiscing elit. Maecenas aliquam, felis sed bibendum venenatis, "
    "urna arcu rhoncus nisl, nec lobortis nisi";

// The wells' colours when the sheet opens: E1E1E1 for header and side, white for data, EDF4FF
// for alternating rows; borders grey.
const QColor kInitialBackground[4] = {QColor(0xE1, 0xE1, 0xE1), QColor(0xE1, 0xE1, 0xE1), QColor(Qt::white),
                                      QColor(0xED, 0xF4, 0xFF)};

void paintWell(QPushButton* well, const QColor& color)
{
    // The property is the colour that wellColor() reads back and the style sheet merely shows it,
    // so set both here together.
    well->setProperty("wellColor", color);
    well->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #808080;").arg(color.name()));
}

}  // namespace

DVReportTextTableWindow::DVReportTextTableWindow(KTDatabase* database, QWidget* parent)
    : QDialog(parent), database_(database)
{
    setWindowTitle(tr("Insert Text Table"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);

    auto* form = new QFormLayout;
    contentSource_ = new QLineEdit;
    form->addRow(tr("Table:"), contentSource_);
    auto* limitRow = new QHBoxLayout;
    limitToButton_ = new QCheckBox(tr("Limit to"));
    limitToNumRows_ = new QLineEdit;
    limitToStartRow_ = new QLineEdit(QStringLiteral("1"));
    for (QLineEdit* field : {limitToNumRows_, limitToStartRow_}) {
        // The upper bound fits an int, so choice() can read what the user types with toInt().
        field->setValidator(new QIntValidator(0, 1000000000, field));
        field->setMaximumWidth(80);
        field->setEnabled(false);
    }
    limitRow->addWidget(limitToButton_);
    limitRow->addWidget(limitToNumRows_);
    limitRow->addWidget(new QLabel(tr("rows, starting at row")));
    limitRow->addWidget(limitToStartRow_);
    limitRow->addStretch();
    form->addRow(limitRow);
    layout->addLayout(form);

    auto* middle = new QHBoxLayout;
    columnsTableView_ = new QListWidget;
    columnsTableView_->setMinimumWidth(160);
    middle->addWidget(columnsTableView_);

    auto* styles = new QGridLayout;
    styles->addWidget(new QLabel(tr("Background")), 0, 1);
    styles->addWidget(new QLabel(tr("Border")), 0, 2);
    const QString titles[4] = {tr("Header row"), tr("Row numbers"), tr("Data cells"), tr("Alternating rows")};
    for (int s = 0; s < 4; ++s) {
        sectionButtons_[s] = new QCheckBox(titles[s]);
        styles->addWidget(sectionButtons_[s], s + 1, 0);
        wells_[s][0] = makeWell(kInitialBackground[s]);
        wells_[s][1] = makeWell(QColor(0x80, 0x80, 0x80));
        styles->addWidget(wells_[s][0], s + 1, 1);
        styles->addWidget(wells_[s][1], s + 1, 2);
        // Data cells are what a cell falls back to when no other section claims it, so their wells
        // work without a tick.
        const bool alwaysOn = s == Data;
        wells_[s][0]->setEnabled(alwaysOn);
        wells_[s][1]->setEnabled(alwaysOn);
        connect(sectionButtons_[s], &QCheckBox::toggled, this, &DVReportTextTableWindow::sectionButtonChanged);
    }
    middle->addLayout(styles);
    previewTV_ = new KTBoundedTextEdit;
    KTSealedTextDocument::seal(previewTV_);  // it shows the table's stored values
    previewTV_->setReadOnly(true);
    previewTV_->setMinimumSize(280, 200);
    middle->addWidget(previewTV_);
    layout->addLayout(middle);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancelButton_ = new QPushButton(tr("Cancel"));
    okButton_ = new QPushButton(tr("OK"));
    okButton_->setDefault(true);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(okButton_);
    layout->addLayout(buttons);

    connect(contentSource_, &QLineEdit::textChanged, this, &DVReportTextTableWindow::controlTextDidChange);
    connect(limitToButton_, &QCheckBox::toggled, this, &DVReportTextTableWindow::limitToButtonChanged);
    connect(okButton_, &QPushButton::clicked, this, &DVReportTextTableWindow::okButton);
    connect(cancelButton_, &QPushButton::clicked, this, &DVReportTextTableWindow::cancelButton);
    // Comes last because drawing the preview reads the section buttons, the wells and the preview
    // view, which must all exist by now.
    refreshStyle();
}

DVReportTextTableWindow::~DVReportTextTableWindow() = default;

QPushButton* DVReportTextTableWindow::makeWell(const QColor& color)
{
    auto* well = new QPushButton;
    well->setFixedSize(44, 22);
    paintWell(well, color);
    connect(well, &QPushButton::clicked, this, [this, well] {
        // The colour dialog runs its own event loop, in which the sheet may be destroyed. The well
        // belongs to the sheet and goes with it, so testing the well before anything else also
        // covers the use of this below.
        const QPointer<QPushButton> still(well);
        QColor chosen;
        {
            const KTWorkHold hold(this);  // the sheet and its tab stay while the dialog waits
            chosen = QColorDialog::getColor(well->property("wellColor").value<QColor>(), this);
        }
        if (!still)
            return;
        // Cancelling the dialog gives an invalid colour, and the well keeps the one it had.
        if (chosen.isValid()) {
            paintWell(well, chosen);
            refreshStyle();
        }
    });
    return well;
}

// Does what a pick in the colour dialog does, without the dialog. The section is used as an array
// index unchecked, so it must be one of the Section values.
void DVReportTextTableWindow::setWellColor(int section, bool border, const QColor& color)
{
    paintWell(wells_[section][border ? 1 : 0], color);
    refreshStyle();
}

QColor DVReportTextTableWindow::wellColor(int section, bool border) const
{
    return wells_[section][border ? 1 : 0]->property("wellColor").value<QColor>();
}

void DVReportTextTableWindow::showSheet()
{
    // Returns at once; the outcome arrives later through okButton() or cancelButton().
    open();
}

// Takes the sheet down without passing through okButton(), so no formula is written, and leaves
// Rejected as the result.
void DVReportTextTableWindow::removeSheet()
{
    hide();
    setResult(QDialog::Rejected);
}

void DVReportTextTableWindow::controlTextDidChange()
{
    // Runs at each change of the text, so the fields of the table named before go first; a
    // half-typed name leaves the list empty.
    columnsTableView_->clear();
    const QString table = contentSource_->text();
    if (database_ && database_->tablesList().contains(table)) {
        for (const QString& name : database_->namesForTable(table)) {
            auto* item = new QListWidgetItem(name, columnsTableView_);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // All fields start ticked, which formulaForChoice() treats as no choice of fields.
            item->setCheckState(Qt::Checked);
        }
        // The rows from the start row on; a start past the last row still asks for one row (which
        // shows none), never for a count below one. A count that could not be read proposes no
        // number of rows (never one made of 0).
        const qint64 rows = database_->rowCountForTable(table);
        // With 10 rows and a start at row 4 this proposes 7; with a start at row 15 the sum gives
        // -4 and 1 is proposed.
        if (database_->lastSucceeded())
            limitToNumRows_->setText(QString::number(std::max<qint64>(1, rows - limitToStartRow_->text().toLongLong() + 1)));
    }
}

void DVReportTextTableWindow::limitToButtonChanged()
{
    limitToStartRow_->setEnabled(limitToButton_->isChecked());
    limitToNumRows_->setEnabled(limitToButton_->isChecked());
}

void DVReportTextTableWindow::sectionButtonChanged()
{
    // Data is left out because its wells stay enabled.
    for (int s : {Header, Side, Alternating}) {
        wells_[s][0]->setEnabled(sectionButtons_[s]->isChecked());
        wells_[s][1]->setEnabled(sectionButtons_[s]->isChecked());
    }
    refreshStyle();
}

// The header wins over the row-number column, and that over the alternating rows, so the top left
// cell is a header cell when both are on. Alternating takes rows 2, 4 and 6 below a header and
// rows 1, 3 and 5 without one; either way the first data row keeps the data colours.
void DVReportTextTableWindow::styleForColumn(int column, int row, QColor& border, QColor& background)
{
    int section = Data;
    if (row == 0 && sectionButtons_[Header]->isChecked())
        section = Header;
    else if (column == 0 && sectionButtons_[Side]->isChecked())
        section = Side;
    else if (sectionButtons_[Alternating]->isChecked()
             && ((sectionButtons_[Header]->isChecked() && row % 2 == 0)
                 || (!sectionButtons_[Header]->isChecked() && row % 2 == 1)))
        section = Alternating;
    background = wellColor(section, false);
    border = wellColor(section, true);
}

QString DVReportTextTableWindow::formattedStringValueForTableColumn(int column, int row)
{
    static const QStringList words = QString::fromLatin1(kPlaceholder).split(QLatin1Char(' '));
    // Counts the words row by row, three to a row: column 2 of row 1 takes word 5, "consectetuer".
    // The 7 rows of 3 columns use up all 21 words; past the end value() gives an empty string, so
    // a larger preview needs a longer text.
    return words.value(column + 3 * row) + QLatin1Char('\n');
}

void DVReportTextTableWindow::refreshStyle()
{
    // Without this each refresh would add another table to the preview.
    previewTV_->clear();
    QTextCursor cursor(previewTV_->document());
    KTTextTable::insertTextTable(*this, cursor);
}

DVReportTextTableWindow::Choice DVReportTextTableWindow::choice() const
{
    Choice c;
    c.table = contentSource_->text();
    c.limit = limitToButton_->isChecked();
    // An empty field reads as 0, which formulaForChoice() takes as no limit.
    c.startRow = limitToStartRow_->text().toInt();
    c.numberOfRows = limitToNumRows_->text().toInt();
    // Names and ticks are added in step, so the same index in both lists means the same field.
    for (int i = 0; i < columnsTableView_->count(); ++i) {
        c.fields << columnsTableView_->item(i)->text();
        c.switches << (columnsTableView_->item(i)->checkState() == Qt::Checked);
    }
    c.header = sectionButtons_[Header]->isChecked();
    c.side = sectionButtons_[Side]->isChecked();
    c.alternating = sectionButtons_[Alternating]->isChecked();
    c.headerBackground = wellColor(Header, false);
    c.sideBackground = wellColor(Side, false);
    c.dataBackground = wellColor(Data, false);
    c.alternatingBackground = wellColor(Alternating, false);
    return c;
}

// Builds the formula from parts that are left out when they would say nothing. Table Books limited
// to 5 rows from row 1, with Title ticked, another field not, and a header in its initial colour,
// gives @@Books.:asTable.:limit(1, 5).:showOnly(Title).:header@@.
QString DVReportTextTableWindow::formulaForChoice(const Choice& c)
{
    QString formula = QStringLiteral("@@%1.:asTable").arg(c.table);
    if (c.limit && c.startRow != 0 && c.numberOfRows != 0)
        formula += QStringLiteral(".:limit(%1, %2)").arg(c.startRow).arg(c.numberOfRows);
    // Fields are listed only when some are on and some off; with none ticked the formula is the
    // same as with all ticked.
    if (c.switches.contains(true) && c.switches.contains(false)) {
        QStringList on;
        for (int i = 0; i < c.fields.size(); ++i) {
            if (c.switches.value(i))
                on << c.fields.at(i);
        }
        formula += QStringLiteral(".:showOnly(") + on.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // Adds a section only when it is on, and its colour only when it differs from the plain one:
    // .:side, or .:side(ff0000) for red. The plain values passed below match the wells' initial
    // colours, so change them together.
    auto colourPart = [&formula](bool on, const QColor& colour, const char* plain, const char* name) {
        if (!on)
            return;
        const QString hex = RNHex::hexString(colour);
        if (hex.compare(QLatin1String(plain), Qt::CaseInsensitive) == 0)
            formula += QStringLiteral(".:") + QLatin1String(name);
        else
            formula += QStringLiteral(".:%1(%2)").arg(QLatin1String(name), hex);
    };
    colourPart(c.header, c.headerBackground, "e1e1e1", "header");
    colourPart(c.side, c.sideBackground, "e1e1e1", "side");
    const QString data = RNHex::hexString(c.dataBackground);
    // Data has no switch to test; white, its initial colour, adds nothing.
    if (data.compare(QLatin1String("ffffff"), Qt::CaseInsensitive) != 0)
        formula += QStringLiteral(".:data(%1)").arg(data);
    colourPart(c.alternating, c.alternatingBackground, "edf4ff", "alternating");
    return formula + QStringLiteral("@@");
}

void DVReportTextTableWindow::okButton()
{
    // The name is free text, so it is checked again here; an unknown table or a missing database
    // beeps and leaves the sheet open.
    if (!database_ || !database_->tablesList().contains(contentSource_->text())) {
        QApplication::beep();
        return;
    }
    const QString formula = formulaForChoice(choice());
    // With no inserter set, OK just closes the sheet.
    if (inserter_)
        inserter_(formula);
    accept();
}

void DVReportTextTableWindow::cancelButton()
{
    reject();
}
