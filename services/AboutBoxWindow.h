#pragma once
// The About window: a borderless, shadowed window showing one large picture ("About Box
// Leopard", "About Box Beta" or "About Box Easter"). A click closes it; where the picture leaves
// the background bare, the window can be dragged by it. Where image filters can run, what lies behind the window shows through its
// edges blurred. Two thin buttons in its lower right corner open the licence agreements and the
// product's web page. It also serves as the splash window at start.

#include <QImage>
#include <QPointer>
#include <QWidget>

class AboutBoxImageView;
class DVAboutBoxThinButton;

class AboutBoxWindow : public QWidget {
    Q_OBJECT
public:
    // Borderless whatever flags are passed.
    explicit AboutBoxWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    AboutBoxImageView* imgView() const { return imgView_; }
    // Shows the named picture; the window takes the picture's size.
    void setImageNamed(const QString& name);
    QString imageName() const;
    bool canBecomeKeyWindow() const { return true; }

    // Refreshes the shadow; without image filters the picture becomes "About Box Beta" and
    // nothing else happens, otherwise what lies behind the window is blurred (radius 18).
    void enableBlurForWindow(QWidget* window);
    bool blurEnabled() const { return !backdrop_.isNull(); }
    // Sets the Leopard picture (or the Beta one where the system lacks it) and the blur.
    void a1();

    static constexpr float blurRadius = 18.0f;
    static constexpr int cornerRadius = 14;

public slots:
    void showLicenceAgreements();
    void openWebSite();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Escape closes the box, as a click does: a window without a title bar has no other way
    // to be closed from the keyboard.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The application's other windows under this one, as one picture of this window's size.
    QImage pictureBehind() const;

    AboutBoxImageView* imgView_ = nullptr;
    DVAboutBoxThinButton* licenceButton_ = nullptr;
    DVAboutBoxThinButton* webButton_ = nullptr;
    QImage backdrop_;
    QPoint dragOffset_;
    bool dragged_ = false;
};
