#pragma once
// The quick-search pop-up's own text field. Its delegate hears every change of the text the
// user makes and is offered the field's key commands first ("moveUp:", "moveDown:",
// "scrollToBeginningOfDocument:", "scrollToEndOfDocument:", "insertNewline:"); an Up or Down
// arrow that the delegate leaves alone goes on to the arrow-key delegate. Both are optional.

#include <QByteArray>
#include <QLineEdit>
#include <QPointer>

class QKeyEvent;

class DVSearchMenuFieldDelegate {
public:
    virtual ~DVSearchMenuFieldDelegate() = default;
    virtual void controlTextDidChange(QObject* field) = 0;
    // True when the command was handled; the field then does nothing more with the key.
    virtual bool doCommandBySelector(QObject* field, const QByteArray& command) = 0;
};

class DVArrowKeyDelegate {
public:
    virtual ~DVArrowKeyDelegate() = default;
    virtual void arrowKeyMove(int key) = 0;  // Qt::Key_Up or Qt::Key_Down
};

class DVSearchMenuField : public QLineEdit {
    Q_OBJECT
public:
    explicit DVSearchMenuField(QWidget* parent = nullptr);

    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }
    QObject* arrowKeyDelegate() const { return arrowKeyDelegate_; }
    void setArrowKeyDelegate(QObject* delegate) { arrowKeyDelegate_ = delegate; }

    // The command a key gives in a text field; empty for keys that only edit.
    static QByteArray commandForKey(const QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QObject> delegate_;
    QPointer<QObject> arrowKeyDelegate_;
};
