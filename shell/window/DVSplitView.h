#pragma once
// The split view of a document window: the source list on the left, the tabs on the right,
// a 1-point divider drawn in grey with a darker shade at its top. While disabled the divider
// cannot be moved. The delegate sets the divider's limits and lays out the panes on resize.

#include <QPointer>
#include <QSplitter>

class DVSplitViewDelegate;
class QObject;

class DVSplitView : public QSplitter {
    Q_OBJECT
public:
    explicit DVSplitView(const QRect& frame = QRect(), QWidget* parent = nullptr);

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    double dividerThickness() const { return 1.0; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }
    QObject* delegate() const { return delegate_; }
    void setAutosaveName(const QString& name);
    QString autosaveName() const { return autosaveName_; }

    // Moves divider 0 to a position within the delegate's limits (as a drag would).
    void moveDivider(double position);
    double dividerPosition() const;
    // Lays the panes out as the delegate asks.
    void adjustSubviews(const QSizeF& oldSize);

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DVSplitViewHandle;
    DVSplitViewDelegate* splitDelegate() const;
    void saveDivider();
    void restoreDivider();
    void placeGrip();

    bool enabled_ = true;
    QPointer<QObject> delegate_;
    QString autosaveName_;
    QPointer<QWidget> grip_;
    bool laying_ = false;
    bool restored_ = false;
};
