#pragma once
// The text view the report's pages are edited in. All pages share one text, one layout and one
// selection, so one text view spans the whole column of page sheets: the text's layout is
// paginated at the sheets' pitch (paper height plus the gap between sheets) with the margins of
// the page setup, which puts every page's text on its sheet. The view draws no background of its
// own; the paginated view behind it draws the sheets.
//
// It does not scroll by itself: it is as tall as the pages, and the scroll area around the
// paginated view keeps the insertion point in sight.
//
// Completion (Ctrl+Space, or Alt+Escape) offers "@@A", "@@B" and "@@C" for the word being typed.
// Pasting lays the pages out again once what was pasted is in.

#include "platform/KTBoundedTextEdit.h"

class DVReportTextView;
class QCompleter;

class DVReportNSTextView : public KTBoundedTextEdit {
    Q_OBJECT
public:
    explicit DVReportNSTextView(DVReportTextView* pages);

    // Opens the completion list at the insertion point; the chosen completion replaces the word
    // before the insertion point.
    void complete();
    QCompleter* completer() const { return completer_; }
    // The word before the insertion point that a completion replaces (letters, digits, "@").
    QString partialWord() const;
    void insertCompletion(const QString& completion);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    DVReportTextView* pages_;
    QCompleter* completer_;
};
