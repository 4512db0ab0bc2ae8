#pragma once
// Gives one text view of a window script colouring, outside the script editor: made with the
// view (and a button of the window, which has no behaviour of its own here), it sets the view's
// font, writes its colour choices into the user's settings and colours the view with its own
// engine. highlight() recolours the whole text at once.

#include "scripting/colouring/SMLSyntaxColouring.h"

#include <QObject>
#include <QAbstractButton>
#include <QPointer>

class QPlainTextEdit;

class KTSyntaxHighlighterController : public QObject, public SMLSyntaxColouringOwner {
    Q_OBJECT
public:
    explicit KTSyntaxHighlighterController(QPlainTextEdit* textView, QAbstractButton* button = nullptr,
                                           QObject* parent = nullptr);
    ~KTSyntaxHighlighterController() override;

    // The view's font (Monaco 12), the colour settings, then the engine.
    void awakeFromNib();
    Q_INVOKABLE void highlight();

    QPlainTextEdit* firstTextView() const override { return textView_; }
    bool isSyntaxColoured() const override { return true; }
    QAbstractButton* button() const { return button_; }
    SMLSyntaxColouring* syntaxColouring() const { return syntaxColouring_; }

private:
    QPointer<QPlainTextEdit> textView_;
    QPointer<QAbstractButton> button_;
    SMLSyntaxColouring* syntaxColouring_ = nullptr;
};
