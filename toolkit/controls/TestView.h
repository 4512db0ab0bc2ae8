#pragma once
// A test view that layouts may place: it fills itself with its text colour unless it is
// printing, takes the keyboard, and opens the page layout dialog on print().

#include <QWidget>

class TestView : public QWidget {
    Q_OBJECT
public:
    explicit TestView(QWidget* parent = nullptr);

    bool isPrinting() const { return printing_; }
    // Makes fresh page settings the shared ones and runs the page layout dialog.
    void startPageLayoutSheet();
    void print();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool printing_ = false;
};
