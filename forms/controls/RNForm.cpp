/*
 * Builds a column of labelled entries and passes each finished edit to a target by method name.
 * setFields() replaces all rows, setFieldValues() fills them in order, and a row's entryAction
 * signal leads to formAction(), which calls the target.
 */
#include "forms/controls/RNForm.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>

namespace {
constexpr int kRowHeight = 22;
constexpr int kRowPitch = 32;
constexpr int kLabelGap = 4;
}  // namespace

RNFormRow::RNFormRow(const QString& label, int labelWidth, QWidget* parent)
    : QWidget(parent)
    , label_(new QLabel(label, this))
    , entry_(new QLineEdit(this))
    , labelWidth_(labelWidth)
{
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(entry_, &QLineEdit::editingFinished, this, [this] { emit entryAction(this); });
}

QString RNFormRow::label() const { return label_->text(); }
QString RNFormRow::text() const { return entry_->text(); }
void RNFormRow::setText(const QString& text) { entry_->setText(text); }

void RNFormRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    label_->setGeometry(0, 0, labelWidth_, height());
    const int left = labelWidth_ + kLabelGap;
    // A row narrower than its label gets an entry of width 0 and not a negative one.
    entry_->setGeometry(left, 0, qMax(0, width() - left), height());
}

RNForm::RNForm(QWidget* parent)
    : QWidget(parent)
{
    forms_.reserve(10);
}

int RNForm::labelWidth(const QString& label) const
{
    return QFontMetrics(font()).horizontalAdvance(label);
}

void RNForm::setFields(const QStringList& labels)
{
    for (RNFormRow* row : std::as_const(forms_)) {
        row->hide();
        // Deleted later, since this may run from a signal of the row itself; dropping the parent
        // takes the row out of the form at once.
        row->deleteLater();
        row->setParent(nullptr);
    }
    forms_.clear();
    update();

    QList<int> widths;
    int widest = 0;
    for (const QString& label : labels) {
        widths << labelWidth(label);
        widest = qMax(widest, widths.last());
    }
    for (int i = 0; i < labels.size(); ++i) {
        const int offset = widths[i] == widest ? 0 : widest - widths[i] + 9;
        auto* row = new RNFormRow(labels[i], widths[i], this);
        // Rows start at 0, 32, 64 and so on, which leaves 10 between rows 22 high.
        row->setGeometry(offset, kRowPitch * i, width() - offset, kRowHeight);
        connect(row, &RNFormRow::entryAction, this, &RNForm::formAction);
        // A child added to a form already on screen stays hidden until it is shown.
        row->show();
        forms_ << row;
    }
}

bool RNForm::setFieldValues(const QStringList& values)
{
    if (values.size() != forms_.size())
        return false;
    for (int i = 0; i < values.size(); ++i)
        forms_[i]->setText(values[i]);
    return true;
}

void RNForm::formAction(RNFormRow* row)
{
    // target_ is a QPointer, so it is null once the target has been destroyed.
    if (!row || !target_ || action_.isEmpty())
        return;
    // An action "save" is looked up as "save(QString,QString)"; a target without that exact method
    // is passed over quietly.
    const QByteArray signature = QMetaObject::normalizedSignature(action_ + "(QString,QString)");
    if (target_->metaObject()->indexOfMethod(signature.constData()) < 0)
        return;
    QMetaObject::invokeMethod(target_, action_.constData(), Q_ARG(QString, row->text()),
                              Q_ARG(QString, row->label()));
}
