#pragma once
// The content of the document alert sheet: background, icon and title.

#include <QPointer>
#include <QWidget>

class KTDocumentAlertSheet;

extern const double KTDocumentAlertView_TopBarHeight;     // 43
extern const double KTDocumentAlertView_BottomBarHeight;  // 28

class KTDocumentAlertView : public QWidget {
    Q_OBJECT
public:
    explicit KTDocumentAlertView(QWidget* parent = nullptr);
    KTDocumentAlertSheet* controller() const { return controller_; }
    void setController(KTDocumentAlertSheet* controller) { controller_ = controller; }
    bool isOpaque() const { return false; }
    // Where the title is drawn, in the view's coordinates (top-down); empty when no title.
    QRectF titleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<KTDocumentAlertSheet> controller_;
};
