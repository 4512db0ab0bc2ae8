#pragma once
// One condition row of the filter bar: the field pop-up, the operator pop-up, the operand control
// for the field's type and the remove and add buttons. The row edits its condition record in
// place (the very entry of the saved query's "Parameters") and tells the bar after every choice.
//
// Rows are shaded in two alternating colours; while rows slide up after a removal each moving
// row cross-fades from its old shade to its new one.

#include "platform/KTDict.h"

#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>

class DVQueryFilterView;
class KTDatabase;
class WhiteAddButton;
class WhitePopUpButton;
class WhiteRemoveButton;

class DVQueryFilterComponent : public QWidget {
    Q_OBJECT
public:
    static constexpr int buttonMargin = 5;

    DVQueryFilterComponent(const QRect& frame, const KTDict& condition, bool evenRow, KTDatabase* database,
                           QWidget* parent = nullptr);

    // The operator labels offered for a field type, in menu order (none for media and links).
    static QStringList operatorsForType(const QString& type);

    // Attaches the row to its bar; the row then tells the bar once that its condition is set.
    void setSuperviewTo(DVQueryFilterView* bar);
    DVQueryFilterView* bar() const;
    KTDict d() const { return d_; }

    void setEvenRow(bool evenRow, const QRectF& oldFrame, const QRectF& newFrame);
    void finishSettingEvenRow();
    bool evenRow() const { return evenRow_; }
    bool inProgress() const { return inProgress_; }
    // The shade drawn now: the even colour's opacity over the odd colour (0 or 1 when still).
    qreal evenOpacity() const;

    // The bar's width changed.
    void superviewSizeDidChange();

    // Controls (tests drive them as a person would).
    WhitePopUpButton* fieldPopUp() const { return path2_; }
    WhitePopUpButton* operatorPopUp() const { return compareOp_; }
    QWidget* operandControl() const { return operand_; }
    WhiteAddButton* addB() const { return add_; }
    WhiteRemoveButton* removeB() const { return remove_; }

    // Actions: the field and operator chosen, the operand entered, the two buttons.
    void path2(const QString& fieldName);
    void compareOp(const QString& label);
    void operand();
    void addButton();
    void removeButton();

    // The area the operand control takes.
    QRect operandFrame() const;

    // Whether the stored condition's operator is one Kelto does not know for its field (kept as
    // stored, and matching no row): the operator pop-up says so until an operator is chosen.
    bool unknownOperator() const { return unknownOperator_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setUpOperandAndCompareOpWithDatatypePart1(const QString& type);
    void setUpOperandAndCompareOpWithDatatypePart2(const QString& type, qreal oldWidth);
    void setOldWidth(qreal oldWidth);
    void fitFieldPopUp();
    void putOperand(const QVariant& value);
    QVariant operandValue() const;
    void tellBar();
    QString fieldType(const QString& field) const;

    KTDict d_;
    KTDatabase* database_ = nullptr;
    QPointer<DVQueryFilterView> bar_;
    WhitePopUpButton* path2_ = nullptr;
    WhitePopUpButton* compareOp_ = nullptr;
    QPointer<QWidget> operand_;
    QString operandType_;
    WhiteAddButton* add_ = nullptr;
    WhiteRemoveButton* remove_ = nullptr;
    bool evenRow_ = true;
    bool inProgress_ = false;
    bool unknownOperator_ = false;
    QRectF startFrame_;
    QRectF endFrame_;
};
