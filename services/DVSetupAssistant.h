#pragma once
// The setup assistant: a window shown at the first start (and from Help ▸ Setup Assistant…)
// that greets the user, says where help is found, offers to check for a new version and ends
// with a finished page. A row of five marks on its left shows the step: "Before" for a step
// passed, "Now" for the current one, "Later" for those to come.
//
// The window flies in from below the screen: it starts below the main screen's bottom edge,
// rises into the middle of the screen while growing 0.5 s later, sizes itself around each page
// (page width + 156, page height + 88, keeping its bottom-left corner) and sinks below the
// screen again when done. Frames below are in the desktop convention (origin at the main
// screen's bottom left, y up; see RNGeometry.h) and are converted where they are applied.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>

class ImagePushButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

class DVSetupAssistant : public QObject {
    Q_OBJECT
public:
    explicit DVSetupAssistant(QObject* parent = nullptr);
    ~DVSetupAssistant() override;

    // The window's first frame (below the screen) and its frame in the middle of the screen, for
    // a main screen of the given size.
    static QRectF firstFrame(const QSizeF& screen);
    static QRectF centreFrame(const QSizeF& screen);
    // The window's frame around a page of the given size, keeping the frame's origin.
    static QRectF frameForPage(const QRectF& frame, const QSizeF& page);

    QWidget* window() const { return window_; }
    QWidget* mainView() const { return mainView_; }
    QWidget* currentPage() const;
    QLabel* dot(int n) const;  // 1 to 5
    // The image a mark shows now: "Before", "Now" or "Later".
    QString markImage(int n) const;
    ImagePushButton* quitButton() const { return quitButton_; }
    ImagePushButton* leftButton() const { return leftButton_; }
    ImagePushButton* rightButton() const { return rightButton_; }
    QWidget* welcomeView() const { return welcomeView_; }
    QWidget* helpView() const { return helpView_; }
    QWidget* updateStepView() const { return updateStepView_; }
    QWidget* loadingView() const { return loadingView_; }
    QLabel* loadingViewTitleField() const { return loadingViewTitleField_; }
    QWidget* upToDateView() const { return upToDateView_; }
    QLabel* upToDateText() const { return upToDateText_; }
    QPushButton* downloadButton() const { return downloadButton_; }
    QWidget* finished() const { return finished_; }

    void showMainWindow();
    void setView(QWidget* page);
    void goToHelpView();
    void goToUpdateStep();
    void checkForUpdates();
    void dontCheckForUpdates();
    // The update check answered: its result page, from which Next leads to the finished page.
    void goToUpToDateView(const QString& text, bool offerDownload);
    void goToFinishedView();
    void exitSetup();
    void quitApp();

signals:
    void pageShown(QWidget* page);

private:
    void awakeFromNib();
    void buildWindow();
    void placeContents();
    void setMarks(int current);
    // Moves the window to the frame (animated when the animations are on); answers the seconds
    // the move takes.
    double moveTo(const QRectF& frame);
    QRectF currentFrame() const;
    void setRightButton(const QString& kind, std::function<void()> action);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QWidget> window_;
    QWidget* mainView_ = nullptr;
    QWidget* sidebar_ = nullptr;
    QList<QLabel*> dots_;
    ImagePushButton* quitButton_ = nullptr;
    ImagePushButton* leftButton_ = nullptr;
    ImagePushButton* rightButton_ = nullptr;
    QWidget* welcomeView_ = nullptr;
    QWidget* helpView_ = nullptr;
    QWidget* updateStepView_ = nullptr;
    QWidget* loadingView_ = nullptr;
    QLabel* loadingViewTitleField_ = nullptr;
    QProgressBar* loadingViewProgressTwirl_ = nullptr;
    QWidget* upToDateView_ = nullptr;
    QLabel* upToDateText_ = nullptr;
    QPushButton* downloadButton_ = nullptr;
    QWidget* finished_ = nullptr;
    std::function<void()> rightAction_;
    QRectF frame_;             // where the window stands or is going
    double movingUntil_ = 0;  // the end of its current move on the animation clock
    QString downloadPage_;
};
