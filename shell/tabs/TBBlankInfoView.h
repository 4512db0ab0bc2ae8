#pragma once
// The page of a blank tab ("New Item"): a grey page with a curly bracket spanning the source
// list's rows and the hint to double click one of them.

#include <QPointer>
#include <QWidget>

// The document of the window tells where the source list's rows end.
class DVBlankInfoViewDelegate {
public:
    virtual ~DVBlankInfoViewDelegate() = default;
    virtual qreal yValueForBlankInfoView() = 0;
};

class TBBlankInfoView : public QWidget {
    Q_OBJECT
public:
    explicit TBBlankInfoView(QWidget* parent = nullptr);
    ~TBBlankInfoView() override;

    static const QString& hint();

    qreal offsetHeight();
    QObject* delegate() const { return delegate_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QObject> delegate_;
};
