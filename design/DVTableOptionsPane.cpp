/*
 * Edits the options of one field record: the controls common to the field types, below them the
 * one inspector that suits the record's type, or a status line instead. Edits go straight into
 * dictionary_, and each bound control also registers a closure that reads its value back;
 * setDictionary() runs these closures to show another record. While refreshing_ is on, values are
 * being set by code, and the handlers that fire for such changes must not store them. A Number's
 * or Date's default is read when the typing ends, then refused or stored, and shown again in the
 * field's form. Inspectors are built once and move in and out of the widget tree as the type
 * changes.
 */
#include "design/DVTableOptionsPane.h"

#include "core/data/KTDatabase.h"
#include "core/data/KTFieldFormatting.h"
#include "design/DVTableDesignView.h"
#include "design/FieldDesign.h"
#include "platform/KTEditsUnderWay.h"
#include "platform/KTEnvironment.h"
#include "toolkit/animation/RNAnimationClock.h"
#include "toolkit/animation/RNBlockAnimator.h"
#include "toolkit/animation/RNViewAnimation.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <unicode/unum.h>
#include <unicode/uloc.h>

using namespace FieldDesign;

// ---- The choices of an Options field ---------------------------------------------------------

class DVOptionsListModel : public QAbstractTableModel {
public:
    // The model keeps no rows of its own: every answer is read from the pane's present record.
    // Whoever changes the choices or the record must therefore call reload(), or the view goes on
    // with a stale row count.
    explicit DVOptionsListModel(DVTableOptionsPane* pane)
        : QAbstractTableModel(pane)
        , pane_(pane)
    {
    }
    bool isOptions() const { return pane_->dictionary_.string(kType) == QLatin1String("Options"); }
    KTList options() const { return pane_->dictionary_.list(kOptions); }
    int rowCount(const QModelIndex& parent) const override
    {
        // A flat table has no rows below a valid parent. A record of another type has none either,
        // even if it holds a list of choices.
        return parent.isValid() || !isOptions() ? 0 : options().count();
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return isOptions() ? options().stringAt(index.row()) : QString();
    }
    Qt::ItemFlags flags(const QModelIndex&) const override
    {
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        // The pane does the writing, so that the default can follow a renamed choice. It also
        // resets the model, which is why no dataChanged is emitted here.
        pane_->setOptionText(index.row(), value.toString());
        return true;
    }
    void reload()
    {
        // A reset makes the view drop its indexes and its selection, so a caller that wants a
        // current row must set it afterwards.
        beginResetModel();
        endResetModel();
    }

private:
    DVTableOptionsPane* pane_;
};

// ---- Building ---------------------------------------------------------------------------------

DVTableOptionsPane::DVTableOptionsPane(QWidget* parent)
    : QWidget(parent)
{
    buildControls();
}

// An inspector on show, or hidden so recently that it has not been taken out yet, still has
// controlsView_ as its parent and is deleted with it.
DVTableOptionsPane::~DVTableOptionsPane()
{
    // The inspectors not shown live outside the view tree.
    for (QWidget* insp : std::as_const(inspectors_))
        if (!insp->parent())
            delete insp;
}

// The inspector is returned without a parent, so it is the caller's to keep or place. Its layout
// must stay a QFormLayout: the bound...() helpers cast to that without checking.
QWidget* DVTableOptionsPane::makeInspector(const QString& title)
{
    auto* insp = new QWidget;
    insp->setObjectName(title);
    auto* layout = new QFormLayout(insp);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    return insp;
}

// Ties a line to one text key in both directions. textEdited fires for typing but not for
// setText(), so the refresh closure cannot write back and the handler needs no look at
// refreshing_.
QLineEdit* DVTableOptionsPane::boundLine(QWidget* inspector, const QString& label, const QString& key)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(key);
    static_cast<QFormLayout*>(inspector->layout())->addRow(label, edit);
    connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& text) {
        if (!dictionary_.isNull())
            dictionary_.set(key, text);
    });
    bind([this, edit, key] { edit->setText(dictionary_.string(key)); });
    return edit;
}

// Works as boundLine() does, for a yes/no key: clicked comes from the user only and not from
// setChecked(), so a refresh stores nothing.
QCheckBox* DVTableOptionsPane::boundCheck(QWidget* inspector, const QString& label, const QString& key)
{
    auto* box = new QCheckBox(label);
    box->setObjectName(key);
    static_cast<QFormLayout*>(inspector->layout())->addRow(box);
    connect(box, &QCheckBox::clicked, this, [this, key](bool on) {
        if (!dictionary_.isNull())
            dictionary_.set(key, on);
    });
    bind([this, box, key] { box->setChecked(dictionary_.boolValue(key)); });
    return box;
}

QComboBox* DVTableOptionsPane::boundCombo(QWidget* inspector, const QString& label, const QString& key,
                                          const QStringList& items, bool editable)
{
    auto* menu = new QComboBox;
    menu->setObjectName(key);
    menu->setEditable(editable);
    menu->addItems(items);
    static_cast<QFormLayout*>(inspector->layout())->addRow(label, menu);
    // "No check" stands for no operator (an empty one, or any text beginning with x).
    const QString none = QStringLiteral("No check");
    // currentTextChanged fires for changes made by code too, unlike the signals used for lines and
    // check boxes. Without the check of refreshing_, merely showing a record could write into it.
    connect(menu, &QComboBox::currentTextChanged, this, [this, key, none](const QString& text) {
        if (!dictionary_.isNull() && !refreshing_)
            dictionary_.set(key, text == none ? QString() : text);
    });
    // A stored "" or "x<" shows as "No check" where the menu has that item, and the stored text
    // stays until the user picks something else. The date and time style menus have no such item,
    // so they show the value as it is.
    bind([this, menu, key, none] {
        const QString value = dictionary_.string(key);
        const bool noCheck = value.isEmpty() || value.startsWith(QLatin1Char('x'));
        menu->setCurrentText(noCheck && menu->findText(none) >= 0 ? none : value);
    });
    return menu;
}

void DVTableOptionsPane::buildControls()
{
    mainView_ = new QWidget(this);
    mainView_->setObjectName(QStringLiteral("mainView"));
    mainView_->setGeometry(0, 0, kWidth, 400);

    statusView_ = new QLabel(mainView_);
    statusView_->setObjectName(QStringLiteral("statusView"));
    statusView_->setAlignment(Qt::AlignCenter);
    statusView_->setGeometry(8, 150, kWidth - 16, 30);
    QFont statusFont = statusView_->font();
    statusFont.setPointSize(13);
    statusView_->setFont(statusFont);
    statusView_->setStyleSheet(QStringLiteral("color: #808080"));

    controlsView_ = new QWidget(mainView_);
    controlsView_->setObjectName(QStringLiteral("controlsView"));
    controlsView_->setGeometry(0, 0, kWidth, 400);

    // The common part: every type but "Relationship".
    allInsp_ = makeInspector(QStringLiteral("allInsp"));
    allInsp_->setParent(controlsView_);
    auto* common = static_cast<QFormLayout*>(allInsp_->layout());
    auto* heading = new QLabel(QStringLiteral("<b>Field Options</b>"));
    heading->setTextFormat(Qt::RichText);
    common->addRow(heading);
    boundCheck(allInsp_, QStringLiteral("Unique"), kUnique);
    boundCheck(allInsp_, QStringLiteral("Not Null"), kNotNull);
    humanKey_ = boundCheck(allInsp_, QStringLiteral("Names the record"), kHumanKey);
    // Takes away the handler boundCheck() has just connected, which would write the key into this
    // record alone. The naming field is a matter of the whole table, so the click goes through the
    // designer; the refresh closure stays in use.
    disconnect(humanKey_, &QCheckBox::clicked, this, nullptr);
    connect(humanKey_, &QCheckBox::clicked, this, [this](bool on) { humanKey(on); });
    // The default of a field whose values are typed text. A Number's or a Date's is read when
    // the typing ends, as the field reads a value (a text it cannot read is refused, said under
    // the box, and the default before stays); an Options field's is chosen from its choices in
    // its own pop-up, and the box is not shown for it.
    defaultField_ = new QLineEdit;
    defaultField_->setObjectName(kDefault);
    common->addRow(QStringLiteral("Default:"), defaultField_);
    // Both this handler and the one for editingFinished stay connected whatever the type;
    // readsTypedDefault() decides which of them acts. Other types store every keystroke here.
    connect(defaultField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!dictionary_.isNull() && !readsTypedDefault())
            dictionary_.set(kDefault, text);
    });
    connect(defaultField_, &QLineEdit::editingFinished, this, [this] { takeTypedDefault(); });
    // A Number's or a Date's default being typed is read before the document saves or closes; one
    // it cannot read is said in the field's words.
    KTEditsUnderWay::add(defaultField_,
                         {[this] { return defaultField_->isVisible() && defaultField_->isModified() && readsTypedDefault(); },
                          [this] { return takeTypedDefault() ? QString() : defaultRefusal_->text(); },
                          {}});
    bind([this] { showDefault(); });
    defaultRefusal_ = new QLabel;
    defaultRefusal_->setObjectName(QStringLiteral("defaultRefusal"));
    defaultRefusal_->setTextFormat(Qt::PlainText);
    defaultRefusal_->setWordWrap(true);
    defaultRefusal_->setStyleSheet(QStringLiteral("color: #b00000"));
    common->addRow(defaultRefusal_);
    common->setRowVisible(defaultRefusal_, false);

    // One inspector per type.
    QWidget* text = makeInspector(QStringLiteral("textInsp"));
    boundLine(text, QStringLiteral("Pattern:"), kRegex)->setPlaceholderText(QStringLiteral("Regular expression"));
    inspectors_.insert(QStringLiteral("Text"), text);

    QWidget* number = makeInspector(QStringLiteral("numberInsp"));
    auto* numberForm = static_cast<QFormLayout*>(number->layout());
    formatterMenu_ = new QComboBox;
    formatterMenu_->setObjectName(QStringLiteral("formatterMenu"));
    formatterMenu_->addItem(QStringLiteral("None"));
    // The separator takes up an index of its own: "None" is 0, "Decimal" 2 and "Currency" 5.
    formatterMenu_->insertSeparator(1);
    for (const char* title : {"Decimal", "Comma", "Percent", "Currency"})
        formatterMenu_->addItem(QString::fromLatin1(title));
    numberForm->addRow(QStringLiteral("Style:"), formatterMenu_);
    // activated fires only for the user's choice, so setting the index while a record is being
    // shown does not overwrite its format.
    connect(formatterMenu_, &QComboBox::activated, this,
            [this](int i) { formatterMenu(formatterMenu_->itemText(i)); });
    formatterField_ = new QLineEdit;
    formatterField_->setObjectName(QStringLiteral("formatterField"));
    numberForm->addRow(QStringLiteral("Format:"), formatterField_);
    connect(formatterField_, &QLineEdit::textEdited, this, [this](const QString& t) { formatterField(t); });
    boundCheck(number, QStringLiteral("Whole numbers only"), kIsInteger);
    boundCheck(number, QStringLiteral("Positive numbers only"), kIsPositive);
    boundCombo(number, QStringLiteral("Lower check:"), kCheckLowerBoundOperator,
               {QStringLiteral("No check"), QStringLiteral("="), QStringLiteral("≠"), QStringLiteral("<"), QStringLiteral(">"),
                QStringLiteral("≤"), QStringLiteral("≥")},
               false);
    boundLine(number, QStringLiteral("Lower bound:"), kCheckLowerBound);
    boundCombo(number, QStringLiteral("Upper check:"), kCheckUpperBoundOperator,
               {QStringLiteral("No check"), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("≤"),
                QStringLiteral("≥")},
               false);
    boundLine(number, QStringLiteral("Upper bound:"), kCheckUpperBound);
    inspectors_.insert(QStringLiteral("Number"), number);

    QWidget* date = makeInspector(QStringLiteral("dateInsp"));
    dateDefaultField_ = new QDateTimeEdit;
    dateDefaultField_->setObjectName(QStringLiteral("dateDefaultField"));
    dateDefaultField_->setCalendarPopup(true);
    dateDefaultField_->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    static_cast<QFormLayout*>(date->layout())->addRow(QStringLiteral("Default:"), dateDefaultField_);
    // setDateTime() fires this signal as well. Without the check, showing a Date field that has no
    // default would store today's date as its default.
    connect(dateDefaultField_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& d) {
        if (!refreshing_)
            dateDefaultField(d);
    });
    const QStringList styles{QStringLiteral("Default"), QStringLiteral("None"), QStringLiteral("Short"),
                             QStringLiteral("Medium"), QStringLiteral("Long"), QStringLiteral("Full")};
    // These two menus are editable, so a style text outside the list can be typed, and a stored
    // one can be shown.
    boundCombo(date, QStringLiteral("Date style:"), kDateFormat, styles, true);
    boundCombo(date, QStringLiteral("Time style:"), kTimeFormat, styles, true);
    inspectors_.insert(QStringLiteral("Date"), date);

    QWidget* yesno = makeInspector(QStringLiteral("yesnoInsp"));
    boundLine(yesno, QStringLiteral("Yes text:"), kYesValue);
    boundLine(yesno, QStringLiteral("No text:"), kNoValue);
    inspectors_.insert(QStringLiteral("Yes/No"), yesno);

    // Makes the inspector of a type that has nothing to set, only a line of explanation. The type
    // given here is the key inspForType() looks up, so it must match the text stored under kType
    // exactly.
    auto note = [this](const QString& object, const QString& type, const QString& text) {
        QWidget* insp = makeInspector(object);
        auto* label = new QLabel(text);
        label->setWordWrap(true);
        static_cast<QFormLayout*>(insp->layout())->addRow(label);
        inspectors_.insert(type, insp);
    };
    note(QStringLiteral("imageInsp"), QStringLiteral("Image"), QStringLiteral("Holds a picture."));
    note(QStringLiteral("audioInsp"), QStringLiteral("Audio"), QStringLiteral("Holds a sound."));
    note(QStringLiteral("videoInsp"), QStringLiteral("Video"), QStringLiteral("Holds a movie."));

    QWidget* list = makeInspector(QStringLiteral("listInsp"));
    boundLine(list, QStringLiteral("Separator:"), kListSeparator);
    inspectors_.insert(QStringLiteral("List"), list);

    QWidget* options = makeInspector(QStringLiteral("optionsInsp"));
    auto* optionsForm = static_cast<QFormLayout*>(options->layout());
    optionsTable_ = new QTableView;
    optionsTable_->setObjectName(QStringLiteral("optionsTable"));
    optionsModel_ = new DVOptionsListModel(this);
    optionsTable_->setModel(optionsModel_);
    optionsTable_->horizontalHeader()->hide();
    optionsTable_->verticalHeader()->hide();
    optionsTable_->horizontalHeader()->setStretchLastSection(true);
    optionsTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    optionsTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    optionsTable_->setFixedHeight(130);
    optionsForm->addRow(new QLabel(QStringLiteral("Choices:")));
    optionsForm->addRow(optionsTable_);
    auto* buttons = new QWidget;
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    auto* addChoice = new QPushButton(QStringLiteral("+"));
    addChoice->setObjectName(QStringLiteral("optionsAddButton"));
    auto* removeChoice = new QPushButton(QStringLiteral("−"));
    removeChoice->setObjectName(QStringLiteral("optionsRemoveButton"));
    addChoice->setFixedWidth(32);
    removeChoice->setFixedWidth(32);
    buttonsLayout->addWidget(addChoice);
    buttonsLayout->addWidget(removeChoice);
    buttonsLayout->addStretch();
    optionsForm->addRow(buttons);
    connect(addChoice, &QPushButton::clicked, this, [this] { optionsAddButton(); });
    connect(removeChoice, &QPushButton::clicked, this, [this] {
        // The table allows one selected row at most. With none selected, -1 is passed, which
        // optionsRemoveButton() turns down.
        const QModelIndexList rows = optionsTable_->selectionModel()->selectedRows();
        optionsRemoveButton(rows.isEmpty() ? -1 : rows.first().row());
    });
    optionsDefaultMenu_ = new QComboBox;
    optionsDefaultMenu_->setObjectName(QStringLiteral("optionsDefaultMenu"));
    optionsForm->addRow(QStringLiteral("Default:"), optionsDefaultMenu_);
    connect(optionsDefaultMenu_, &QComboBox::activated, this,
            [this](int i) { optionsDefaultMenu(optionsDefaultMenu_->itemText(i)); });
    inspectors_.insert(QStringLiteral("Options"), options);

    note(QStringLiteral("attachmentInsp"), QStringLiteral("Attachment"), QStringLiteral("Holds a file."));
    note(QStringLiteral("filepathInsp"), QStringLiteral("File Path"), QStringLiteral("Holds the path of a file."));
    note(QStringLiteral("relationshipInsp"), QStringLiteral("Relationship"),
         QStringLiteral("Links records of another table. Draw the link in the Relationships view."));

    // Every inspector starts hidden and outside the view tree. showInspector() puts one in when it
    // is needed, and the destructor deletes those that are outside.
    for (QWidget* insp : std::as_const(inspectors_)) {
        insp->setParent(nullptr);
        insp->hide();
    }
    allInsp_->setGeometry(8, 14, kWidth - 16, allInsp_->sizeHint().height());
    allInsp_->show();
    controlsView_->hide();
    statusView_->show();
}

// ---- Drawing ----------------------------------------------------------------------------------

void DVTableOptionsPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0.95, 0.95, 0.95));
    p.setPen(QColor::fromRgbF(0.65, 0.65, 0.65));
    p.drawLine(0, 0, 0, height());
}

void DVTableOptionsPane::resizeEvent(QResizeEvent*)
{
    // The width is fixed and the height never goes below 400, so a lower pane cuts off the bottom
    // of the controls instead of squeezing them.
    mainView_->setGeometry(0, 0, kWidth, qMax(400, height()));
    controlsView_->setGeometry(0, 0, kWidth, qMax(400, height()));
}

// ---- Showing ---------------------------------------------------------------------------------

QString DVTableOptionsPane::statusText() const
{
    // isVisibleTo() asks whether the label would be seen if mainView_ were, so the answer is right
    // even while the window is not on screen.
    return statusView_->isVisibleTo(mainView_) ? statusView_->text() : QString();
}

bool DVTableOptionsPane::controlsShown() const
{
    return controlsView_->isVisibleTo(mainView_);
}

// Answers null for a type without an inspector, such as an empty one; showInspector() then shows
// the common part alone.
QWidget* DVTableOptionsPane::inspForType(const QString& type) const
{
    return inspectors_.value(type, nullptr);
}

void DVTableOptionsPane::hideInspector()
{
    if (!lastInsp_)
        return;
    // A guarded pointer, because the inspector may be deleted before the delayed block runs.
    QPointer<QWidget> old = lastInsp_;
    lastInsp_ = nullptr;
    old->hide();
    // Taken out of the view tree once the block has run.
    RNAnimationClock::schedule(0.15, this, [this, old] {
        // The same inspector may be on show again by now, as when the type goes from Text to
        // Number and quickly back to Text. It is then lastInsp_ once more and must stay in the
        // tree.
        if (old && old != lastInsp_) {
            old->hide();
            old->setParent(nullptr);
        }
    });
}

void DVTableOptionsPane::showInspector(QWidget* inspector)
{
    if (inspector == lastInsp_)
        return;
    // Must run before lastInsp_ is set below, since it hides whatever lastInsp_ points to and
    // clears it.
    hideInspector();
    controlsView_->show();
    statusView_->hide();
    if (!inspector)
        return;
    // The inspector starts 12 below the common part: one 200 high at top 14 has its bottom at 213,
    // so the inspector's top is 225. Where the common part is hidden, for a Relationship, the
    // inspector takes its place at 14.
    const int top = allInsp_->isVisibleTo(controlsView_) ? allInsp_->geometry().bottom() + 12 : 14;
    // Giving a widget a new parent hides it, so show() has to come after this.
    inspector->setParent(controlsView_);
    inspector->setGeometry(8, top, kWidth - 16, inspector->sizeHint().height());
    inspector->show();
    lastInsp_ = inspector;
}

// Emptying also lets go of the record and its row. Leaving the empty state only shows the controls
// again; the record itself comes through setDictionary().
void DVTableOptionsPane::setEmpty(bool empty)
{
    controlsView_->setVisible(!empty);
    if (empty) {
        statusView_->setText(QStringLiteral("No Selection"));
        hideInspector();
        // From here on an edit that arrives late no longer reaches the field shown before.
        dictionary_ = KTDict();
        index_ = -1;
    }
    statusView_->setVisible(empty);
}

void DVTableOptionsPane::refreshBindings()
{
    // The flag is cleared at the end, not put back to what it was, so this must not be called from
    // within another refresh. showDefault(), which runs as one of the closures, does put it back.
    refreshing_ = true;
    for (const auto& refresh : std::as_const(bindings_))
        refresh();
    refreshing_ = false;
}

// The order matters. The rows of the common part are shown or hidden and its values filled first,
// because its height decides where the inspector goes; only then is the inspector for the type put
// in.
void DVTableOptionsPane::setDictionary(const KTDict& record, int index)
{
    dictionary_ = record;
    index_ = index;
    const QString type = record.string(kType);
    allInsp_->setVisible(type != QLatin1String("Relationship"));
    static_cast<QFormLayout*>(allInsp_->layout())->setRowVisible(defaultField_, type != QLatin1String("Options"));
    refreshBindings();
    layoutCommonPart();

    // The id's controls are hidden as a whole, whatever its type. hideInspector() also clears
    // lastInsp_, so the next field gets its inspector put in place anew.
    if (record.string(kName) == kIdName) {
        controlsView_->hide();
        statusView_->setText(QStringLiteral("Cannot edit ID"));
        statusView_->show();
        hideInspector();
        return;
    }
    QWidget* insp = inspForType(type);
    // Fields of the same type share one inspector: going from one Text field to another leaves it
    // in place, and only its values change.
    if (insp != lastInsp_ || !insp)
        showInspector(insp);
    controlsView_->show();
    statusView_->hide();

    // The controls below have no refresh closure and are filled by hand according to the type. The
    // flag keeps the date picker's change from being stored.
    refreshing_ = true;
    if (type == QLatin1String("Options")) {
        optionsModel_->reload();
        refreshOptionsMenu();
    } else if (type == QLatin1String("Date")) {
        // The picker shows the stored default, or today without storing it: only the user's
        // choice of a date makes it the default.
        const QString def = record.string(kDefault);
        dateDefaultField_->setDateTime(def.isEmpty() ? QDateTime::currentDateTime()
                                                     : KTDatabase::dateFromString(def).toLocalTime());
    } else if (type == QLatin1String("Number")) {
        formatterField_->setText(record.contains(kFormat) ? record.string(kFormat) : QString());
        const QString format = record.string(kFormat);
        // A format is not traced back to the style that made it, so a record with any format shows
        // no style at all, and only an empty format shows "None".
        formatterMenu_->setCurrentIndex(format.isEmpty() ? 0 : -1);
    }
    refreshing_ = false;
}

// Notices a type changed within the record on show by comparing inspectors. If the type now asks
// for another one, the whole pane is set up again from the same record, including the default row
// and its refusal line.
void DVTableOptionsPane::typeFieldDynamic()
{
    if (dictionary_.isNull())
        return;
    if (inspForType(dictionary_.string(kType)) != lastInsp_)
        setDictionary(dictionary_, index_);
}

// ---- Actions ----------------------------------------------------------------------------------

void DVTableOptionsPane::humanKey(bool on)
{
    // The designer is given the row, not the record; -1 means that no field names the record.
    if (designer_)
        designer_->setHumanKey(on ? index_ : -1);
    // Brings the box into line when the call did not come from a click on it. setChecked() emits
    // no clicked, so this does not call itself again.
    if (humanKey_->isChecked() != on)
        humanKey_->setChecked(on);
}

void DVTableOptionsPane::dateDefaultField(const QDateTime& date)
{
    if (dictionary_.isNull())
        return;
    // The picker and the typed box show the same key, so after a choice in the picker the box has
    // to be shown afresh. takeTypedDefault() does the reverse.
    dictionary_.set(kDefault, KTDatabase::stringFromDate(date));
    showDefault();
}

bool DVTableOptionsPane::readsTypedDefault() const
{
    const QString type = dictionary_.string(kType);
    return type == QLatin1String("Number") || type == QLatin1String("Date");
}

void DVTableOptionsPane::showDefault()
{
    // A default the field takes is shown as the person reads a value of the field (a Number's
    // in the person's own form of numbers, a Date's as the field shows dates); one it cannot
    // take (brought by a stored document, or kept from another type) is shown as it is, with
    // what the field takes.
    const bool wasRefreshing = refreshing_;
    // This may run inside refreshBindings(). Ending with the earlier value rather than false keeps
    // the flag on for the menus refreshed after it, whose handlers would otherwise store what they
    // are given.
    refreshing_ = true;
    QString words;
    // No record counts as an empty default, which clears the box without a refusal. Otherwise a
    // missing result means the field cannot take its default, and words holds the reason.
    const std::optional<QString> stored = dictionary_.isNull() ? std::optional<QString>(QString())
                                                                : KTDatabase::storedDefault(dictionary_, &words);
    const QString typed = dictionary_.string(kDefault);
    QString shown = typed;
    // Only a readable, non-blank default of a Number or Date is put into the user's form: 0.5
    // shows as 0,5 under a German locale. The record itself is not touched.
    if (stored && readsTypedDefault() && !typed.trimmed().isEmpty()) {
        if (dictionary_.string(kType) == QLatin1String("Number"))
            shown = QLocale().toString(KTDatabase::storedNumber(*stored), 'g', QLocale::FloatingPointShortest);
        else
            shown = KTFieldFormatting(dictionary_).text(KTDatabase::dateFromString(*stored));
    }
    defaultField_->setText(shown);
    // The modified flag stands for typing that has not been read yet. Text put in by code must not
    // carry it, or takeTypedDefault() would read it as the user's.
    defaultField_->setModified(false);
    sayDefaultRefusal(stored ? QString() : words);
    refreshing_ = wasRefreshing;
}

void DVTableOptionsPane::sayDefaultRefusal(const QString& words)
{
    // Empty words hide the line. Either way the common part may change its height, so the
    // inspector below it has to be moved.
    defaultRefusal_->setText(words);
    static_cast<QFormLayout*>(allInsp_->layout())->setRowVisible(defaultRefusal_, !words.isEmpty());
    layoutCommonPart();
}

void DVTableOptionsPane::layoutCommonPart()
{
    // Reckons the places as setDictionary()'s showInspector() does; the two must agree, or the
    // inspector would jump when the refusal line comes or goes.
    allInsp_->setGeometry(8, 14, kWidth - 16, allInsp_->sizeHint().height());
    if (lastInsp_ && lastInsp_->parent() == controlsView_) {
        const int top = allInsp_->isVisibleTo(controlsView_) ? allInsp_->geometry().bottom() + 12 : 14;
        lastInsp_->setGeometry(8, top, kWidth - 16, lastInsp_->sizeHint().height());
    }
}

bool DVTableOptionsPane::takeTypedDefault()
{
    // True also means there was nothing to read; false is kept for a typed text that was refused.
    if (dictionary_.isNull() || !readsTypedDefault() || !defaultField_->isModified())
        return true;
    // Cleared first, because editingFinished can come twice, for Return and again when the focus
    // leaves. The second call then finds nothing to read and does not beep again.
    defaultField_->setModified(false);
    const QString typed = defaultField_->text();
    const KTFieldFormatting field(dictionary_);
    // There are three outcomes: no value at all when the text cannot be read, an invalid QVariant
    // for an empty default, or else a date or a number.
    const std::optional<QVariant> value = field.valueFromTypedText(typed);
    if (!value) {
        // Refused as a cell refuses it: the default before stays, and the line says why.
        KTEnvironment::beep();
        // Puts the earlier default back into the box and sets the refusal line to suit that
        // default, so the words about the typed text must come after it.
        showDefault();
        sayDefaultRefusal(field.whatFieldTakes(dictionary_.string(kName)));
        return false;
    }
    if (!value->isValid())
        dictionary_.set(kDefault, QStringLiteral(""));
    else if (value->typeId() == QMetaType::QDateTime)
        dictionary_.set(kDefault, KTDatabase::stringFromDate(value->toDateTime()));
    else
        dictionary_.set(kDefault, KTDatabase::decimalText(value->toDouble()));
    if (dictionary_.string(kType) == QLatin1String("Date") && value->isValid()) {
        // The picker follows the typed date; the flag stops its handler from storing the same
        // default a second time.
        refreshing_ = true;
        dateDefaultField_->setDateTime(value->toDateTime().toLocalTime());
        refreshing_ = false;
    }
    // Replaces the typed text with the field's own form of the value and removes an earlier
    // refusal.
    showDefault();
    return true;
}

void DVTableOptionsPane::optionsDefaultMenu(const QString& title)
{
    if (dictionary_.isNull())
        return;
    // The default is stored as the text of the choice, not its position. That is why renaming or
    // removing a choice has to look after the default as well.
    dictionary_.set(kDefault, title);
}

void DVTableOptionsPane::optionsAddButton()
{
    if (dictionary_.string(kType) != QLatin1String("Options"))
        return;
    KTList options = dictionary_.list(kOptions);
    // A field may have no list of choices yet; it gets one in its record before the first choice
    // is added.
    if (options.isNull()) {
        options = KTList::make();
        dictionary_.set(kOptions, options);
    }
    options.append(QStringLiteral(""));
    optionsModel_->reload();
    // The new row can be made current only after the reload, since the reset drops the view's
    // current index.
    const QModelIndex last = optionsModel_->index(options.count() - 1, 0);
    optionsTable_->setCurrentIndex(last);
    if (optionsTable_->isVisible())
        optionsTable_->edit(last);
    refreshOptionsMenu();
}

void DVTableOptionsPane::setOptionText(int row, const QString& text)
{
    if (dictionary_.string(kType) != QLatin1String("Options"))
        return;
    KTList options = dictionary_.list(kOptions);
    if (row < 0 || row >= options.count())
        return;
    // The default follows its entry when the entry is renamed.
    const QString before = options.at(row).toString();
    // An empty choice is left out because an empty default means none. Otherwise, adding a blank
    // choice to a field without a default and typing "Red" into it would make "Red" the default.
    if (!before.isEmpty() && dictionary_.string(kDefault) == before)
        dictionary_.set(kDefault, text);
    options.replace(row, text);
    optionsModel_->reload();
    refreshOptionsMenu();
}

void DVTableOptionsPane::optionsRemoveButton(int row)
{
    if (dictionary_.string(kType) != QLatin1String("Options"))
        return;
    KTList options = dictionary_.list(kOptions);
    if (row < 0 || row >= options.count())
        return;
    options.removeAt(row);
    // A default no entry holds any more is no default.
    const QString def = dictionary_.string(kDefault);
    // Looked up after the removal, so duplicates count: with the choices A, B, A and the default
    // A, removing the first A keeps the default, as another one still holds it.
    if (!def.isEmpty() && !options.toStringList().contains(def))
        dictionary_.set(kDefault, QStringLiteral(""));
    optionsModel_->reload();
    refreshOptionsMenu();
}

void DVTableOptionsPane::refreshOptionsMenu()
{
    const QStringList entries = dictionary_.list(kOptions).toStringList();
    const bool wasRefreshing = refreshing_;
    refreshing_ = true;
    if (entries.isEmpty()) {
        optionsDefaultMenu_->clear();
        refreshing_ = wasRefreshing;
        return;
    }
    // The pop-up shows the default the commit writes, and nothing while there is none: a
    // choice it showed on its own (the first entry) would not be the field's default.
    optionsDefaultMenu_->clear();
    optionsDefaultMenu_->addItems(entries);
    const QString def = dictionary_.string(kDefault);
    // With S, M and L and the default M the index is 1. A default that is not among the choices
    // gives -1, and the menu shows nothing.
    optionsDefaultMenu_->setCurrentIndex(def.isEmpty() ? -1 : int(entries.indexOf(def)));
    refreshing_ = wasRefreshing;
}

// Asks ICU for the number pattern of a style in the default locale. An unknown title, or a
// formatter that cannot be opened, gives a null text.
QString DVTableOptionsPane::patternForStyle(const QString& title)
{
    UNumberFormatStyle style;
    if (title == QLatin1String("Decimal") || title == QLatin1String("Comma"))
        style = UNUM_DECIMAL;
    else if (title == QLatin1String("Currency"))
        style = UNUM_CURRENCY;
    else if (title == QLatin1String("Percent"))
        style = UNUM_PERCENT;
    else
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = unum_open(style, nullptr, 0, uloc_getDefault(), nullptr, &status);
    if (U_FAILURE(status) || !format)
        return QString();
    // "Comma" opens the same decimal style as "Decimal" and differs only in having grouping
    // switched on.
    if (title == QLatin1String("Comma"))
        unum_setAttribute(format, UNUM_GROUPING_USED, 1);
    UChar buffer[256];
    status = U_ZERO_ERROR;
    // false asks for the pattern in its neutral form, where a comma means grouping and a point the
    // decimals in every locale. A pattern too long for the buffer sets a failure status and comes
    // out empty.
    const int32_t length = unum_toPattern(format, false, buffer, 256, &status);
    QString pattern = U_SUCCESS(status) ? QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), qMin(length, 255))
                                        : QString();
    // Catches a pattern that failed or still has no grouping, so that "Comma" always yields one
    // that groups by thousands.
    if (title == QLatin1String("Comma") && !pattern.contains(QLatin1Char(',')))
        pattern = QStringLiteral("#,##0.###");
    if (title == QLatin1String("Currency")) {
        UChar symbol[32];
        // ICU calls do nothing when handed a failed status, so a failure with the pattern must not
        // carry over to the symbol.
        status = U_ZERO_ERROR;
        const int32_t n = unum_getSymbol(format, UNUM_CURRENCY_SYMBOL, symbol, 32, &status);
        const QString text = U_SUCCESS(status) ? QString::fromUtf16(reinterpret_cast<const char16_t*>(symbol), qMin(n, 31))
                                               : QStringLiteral("$");
        // The currency sign in the pattern is a placeholder. It is replaced by the locale's symbol
        // in quotes, which make it plain text: ¤#,##0.00 with $ becomes '$'#,##0.00.
        pattern.replace(QChar(0x00A4), QStringLiteral("'%1'").arg(text));
    }
    unum_close(format);
    return pattern;
}

void DVTableOptionsPane::formatterMenu(const QString& title)
{
    if (formatterMenu_->currentText() != title)
        formatterMenu_->setCurrentIndex(formatterMenu_->findText(title));
    // setText() emits no textEdited, so the new format reaches the record only through the call
    // below. "None" stores an empty format.
    formatterField_->setText(title == QLatin1String("None") ? QString() : patternForStyle(title));
    formatterField(formatterField_->text());
}

void DVTableOptionsPane::formatterField(const QString& text)
{
    // When the call comes from typing the texts are equal and the box is left alone; setting it
    // would send the cursor to the end at every keystroke.
    if (formatterField_->text() != text)
        formatterField_->setText(text);
    if (!dictionary_.isNull())
        dictionary_.set(kFormat, text);
}
