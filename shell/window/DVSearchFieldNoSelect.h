#pragma once
// The document's toolbar search field. Taking the keyboard focus (a click, Tab, a shortcut)
// leaves its text unselected and tells the delegate searchFieldWillBecomeFirstResponder(field);
// the focus coming back with its window does not, as the field never lost it then. Every
// change of its text by the user is sent to the delegate as controlTextDidChange(field). Both
// messages are optional.

#include <QLineEdit>
#include <QPointer>

class QPainter;

class DVSearchFieldNoSelect : public QLineEdit {
    Q_OBJECT
public:
    explicit DVSearchFieldNoSelect(QWidget* parent = nullptr);

    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    // The rounded white well with its magnifier that search fields draw under their text.
    static void paintWell(QPainter& painter, const QRect& rect, bool focused);
    // Text margins that keep the text clear of the magnifier.
    static QMargins wellTextMargins() { return QMargins(18, 0, 4, 0); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QObject> delegate_;
};
