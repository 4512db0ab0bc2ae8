#pragma once
// The movie well of "Video" and "Audio" values: the movie's bytes, played in the well (picture
// and sound, with a play button and a position slider), and taken from a drag that names a
// file or carries audio or video data. Data that is not a sound or a film refuses the drop and
// keeps the old movie. The outline is drawn on top always; the movie pauses whenever the well
// leaves its window.

#include "toolkit/controls/RNFileWell.h"

class QAudioOutput;
class QBuffer;
class QMediaPlayer;
class QPushButton;
class QSlider;
class QVideoWidget;

class RNMovieViewWell : public RNFileWell {
    Q_OBJECT
public:
    // The private clipboard type of movie bytes copied from a cell.
    static const QString movieMimeType;  // "application/x-kelto-movie"

    explicit RNMovieViewWell(QWidget* parent = nullptr);
    ~RNMovieViewWell() override;

    QByteArray movie() const { return movie_; }
    void setMovie(const QByteArray& movie);
    QVariant objectValue() const override;
    void setObjectValue(const QVariant& value) override;

    // Whether bytes hold a sound or a film (by their content, not a name).
    static bool isMovieData(const QByteArray& bytes);
    // The MIME type of movie bytes ("video/mp4", "audio/x-wav" ...), else the private type.
    static QString mimeTypeForMovie(const QByteArray& bytes);
    // The movie bytes a drag carries (no file is read); empty when none.
    static QByteArray movieBytes(const QMimeData* data);

    // The play button and position slider (shown by default). A well lower than the bar is
    // all bar: a sound well is only its controller.
    bool controllerVisible() const { return controllerVisible_; }
    void setControllerVisible(bool visible);
    // Whether a film keeps its proportions in the well (it does by default).
    bool preservesAspectRatio() const { return preservesAspectRatio_; }
    void setPreservesAspectRatio(bool preserves);

    bool isPlaying() const;
    void play();
    void pause();
    QPushButton* playButton() const { return playButton_; }

protected:
    bool hasUsableType(const QMimeData* data) const override;
    bool takeValue(const QMimeData* data) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ensurePlayer();
    void layoutChildren();

    QByteArray movie_;
    QMediaPlayer* player_ = nullptr;
    QAudioOutput* audio_ = nullptr;
    QBuffer* buffer_ = nullptr;
    QVideoWidget* video_ = nullptr;
    QWidget* overlay_ = nullptr;
    QPushButton* playButton_ = nullptr;
    QSlider* slider_ = nullptr;
    bool controllerVisible_ = true;
    bool preservesAspectRatio_ = true;
};
