#pragma once
// The scroll view around an RNArrayTableView: it places an add and a remove button in its bottom
// row, to the left of its horizontal scroller, forwards the list value to the table and archives
// the list under "arrayValue", so that the control can live in a stored form. The live form
// hands itself over as the property "t1".

#include "platform/KTDict.h"

#include <QFrame>

class QAbstractButton;
class QScrollBar;
class RNArrayTableView;

class RNArrayTableViewScrollView : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QObject* t1 READ t1 WRITE setT1)
public:
    explicit RNArrayTableViewScrollView(QWidget* parent = nullptr);
    // Reads the control from its archive (see encodeWithCoder).
    explicit RNArrayTableViewScrollView(const KTDict& coder, QWidget* parent = nullptr);
    ~RNArrayTableViewScrollView() override;

    static const QString arrayValueKey;  // "arrayValue"

    // Writes the control into a keyed archive: the list under "arrayValue".
    void encodeWithCoder(KTDict& coder) const;
    // The archive as bytes, and a control read back from such bytes (nullptr when unreadable).
    QByteArray archivedData() const;
    static RNArrayTableViewScrollView* fromArchivedData(const QByteArray& data, QWidget* parent = nullptr);

    bool containsButtons() const { return false; }
    RNArrayTableView* cell() const { return table_; }
    QObject* t1() const;
    void setT1(QObject* t1);
    void setObjectValue(const KTList& list);
    KTList objectValue() const;

    QAbstractButton* addButton() const { return addButton_; }
    QAbstractButton* removeButton() const { return removeButton_; }
    QScrollBar* horizontalScroller() const { return horizontalScroller_; }

    // Lays out the table, the scroller and the two buttons.
    void tile();

    QSize sizeHint() const override { return {200, 150}; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void setUp();
    void setUpButton(QAbstractButton* button, const QString& image);

    RNArrayTableView* table_;
    QScrollBar* horizontalScroller_;
    QAbstractButton* addButton_ = nullptr;
    QAbstractButton* removeButton_ = nullptr;
};
