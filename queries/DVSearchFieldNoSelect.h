#pragma once
// The document's search field: taking the keyboard focus leaves its text unselected and tells
// the delegate searchFieldWillBecomeFirstResponder(field); every change of its text is sent
// to the delegate as controlTextDidChange(field). Both messages are optional.

#include <QLineEdit>
#include <QPointer>

class DVSearchFieldNoSelect : public QLineEdit {
    Q_OBJECT
public:
    explicit DVSearchFieldNoSelect(QWidget* parent = nullptr);

    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QObject> delegate_;
};
