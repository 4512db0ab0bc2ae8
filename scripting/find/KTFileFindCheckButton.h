#pragma once
// A check box of the find bar: a small gradient box with a check mark when on, the title beside.
#include <QAbstractButton>

class KTFileFindCheckButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit KTFileFindCheckButton(const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
