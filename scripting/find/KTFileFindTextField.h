#pragma once
// A field of the find bar. The find keys typed in it (Ctrl+F, Ctrl+G, Ctrl+Shift+G, Ctrl+E) go
// to the bar, so that searching from the keyboard works while the user types in a field.
#include <QLineEdit>

class KTFileFindTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit KTFileFindTextField(QWidget* parent = nullptr);

    // The find command a key stands for (1 show, 2 next, 3 previous, 4 use the selection), 0
    // for any other key.
    static int findCommandForKey(const QKeyEvent* event);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
