#pragma once
// A field of the find bar. The main menu's find commands reach the bar while the user types in
// a field: the field hands them to its superview, the bar.
#include "scripting/editor/KTScriptEditorTextView.h"

#include <QLineEdit>

class KTFileFindTextField : public QLineEdit, public KTFileFindResponder {
    Q_OBJECT
public:
    explicit KTFileFindTextField(QWidget* parent = nullptr);

    void performFileFindPanelAction(int tag) override;
    bool validateFileFindPanelAction(int tag) const override;
};
