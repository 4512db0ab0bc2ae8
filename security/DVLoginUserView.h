#pragma once
// One user's tile in the login window: the user's picture in a frame ("Overlay"), the name in
// white and a white rule along the bottom edge; dark while chosen. A press on a tile that is not
// chosen yet chooses it and tells the sender windowDidSelectUser() with the tile's user index (or,
// for a tile without one, windowDidSelectUserName() with its name). The picture is drawn as given:
// the controller decodes it at the size of its frame.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class DVLoginController;

class DVLoginUserView : public QWidget {
    Q_OBJECT
public:
    DVLoginUserView(const QRect& frame, const QString& userName, const QImage& image, DVLoginController* sender,
                    QWidget* parent = nullptr);

    QString name() const { return name_; }
    // The index of the tile's user in the controller's list; -1: none (the tile goes by name).
    int userIndex() const { return userIndex_; }
    void setUserIndex(int index) { userIndex_ = index; }
    QImage image() const { return image_; }
    bool isHighlighted() const { return highlight_; }
    void dehighlight();

    // The picture's place, the frame of the image "Overlay".
    static constexpr int pictureX = 13;
    static constexpr int pictureY = 11;  // from the bottom
    static constexpr int pictureSize = 48;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString name_;
    QImage image_;
    int userIndex_ = -1;
    bool highlight_ = false;
    QPointer<DVLoginController> sender_;
};
