/*
 * Keeps one movie as bytes and plays it through a QBuffer. Both a drop and an assigned value end
 * in setMovie(), which detaches the old bytes from the player and resets the controls; the player
 * itself is built on the first play() with a movie and then reused. play() and setMovie() share
 * one rule: the buffer counts as loaded only while it is the player's source device. Player
 * signals drive the slider and the button text, while the user's clicks and slider drags drive the
 * player.
 */
#include "toolkit/controls/RNMovieViewWell.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QEvent>
#include <QMediaPlayer>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVideoWidget>

const QString RNMovieViewWell::movieMimeType = QStringLiteral("application/x-kelto-movie");

namespace {

constexpr int kBarHeight = 24;

// Draws the outline over the movie picture.
class OutlineOverlay : public QWidget {
public:
    explicit OutlineOverlay(RNMovieViewWell* well) : QWidget(well), well_(well)
    {
        // Mouse events pass through to the button, slider and well beneath, though the overlay
        // covers them all.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        RNFileWell::drawOutline(p, size(), well_->phase());
    }

private:
    RNMovieViewWell* well_;
};

}  // namespace

RNMovieViewWell::RNMovieViewWell(QWidget* parent) : RNFileWell(parent)
{
    setObjectName(QStringLiteral("movieWell"));
    video_ = new QVideoWidget(this);
    video_->setObjectName(QStringLiteral("movieView"));
    video_->hide();
    playButton_ = new QPushButton(QStringLiteral("Play"), this);
    playButton_->setObjectName(QStringLiteral("playButton"));
    playButton_->setEnabled(false);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setEnabled(false);
    overlay_ = new OutlineOverlay(this);
    connect(playButton_, &QPushButton::clicked, this, [this] { isPlaying() ? pause() : play(); });
    // sliderMoved comes from the user's dragging, not from setValue(), so the updates that follow
    // playback do not seek the player.
    connect(slider_, &QSlider::sliderMoved, this, [this](int ms) { if (player_) player_->setPosition(ms); });
    layoutChildren();
}

RNMovieViewWell::~RNMovieViewWell()
{
    // Stopped while the button and slider still exist, because the resulting signals touch them.
    if (player_)
        player_->stop();
}

void RNMovieViewWell::setMovie(const QByteArray& movie)
{
    if (player_) {
        player_->stop();
        // The player must let go of the buffer before its data changes; the null source also makes
        // the next play() load it again.
        player_->setSourceDevice(nullptr);
    }
    movie_ = movie;
    if (buffer_) {
        // QBuffer ignores setData() while it is open, so it is closed first.
        buffer_->close();
        buffer_->setData(movie_);
    }
    playButton_->setEnabled(!movie_.isEmpty());
    playButton_->setText(QStringLiteral("Play"));
    slider_->setEnabled(!movie_.isEmpty());
    slider_->setValue(0);
    // Hidden for sounds, which lets paintEvent() write the kind of sound instead.
    video_->setVisible(!movie_.isEmpty() && mimeTypeForMovie(movie_).startsWith(QLatin1String("video/")));
    overlay_->raise();
    update();
}

QVariant RNMovieViewWell::objectValue() const
{
    return movie_.isEmpty() ? QVariant() : QVariant(movie_);
}

void RNMovieViewWell::setObjectValue(const QVariant& value)
{
    // A value of any other type empties the well.
    setMovie(value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray());
}

bool RNMovieViewWell::isMovieData(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
    const QString name = QMimeDatabase().mimeTypeForData(bytes).name();
    // Ogg and RealMedia containers are listed under application/, so the two prefixes alone would
    // miss them.
    return name.startsWith(QLatin1String("video/")) || name.startsWith(QLatin1String("audio/"))
           || name == QLatin1String("application/ogg") || name == QLatin1String("application/vnd.rn-realmedia");
}

QString RNMovieViewWell::mimeTypeForMovie(const QByteArray& bytes)
{
    const QString name = QMimeDatabase().mimeTypeForData(bytes).name();
    return name.startsWith(QLatin1String("video/")) || name.startsWith(QLatin1String("audio/")) ? name : movieMimeType;
}

QByteArray RNMovieViewWell::movieBytes(const QMimeData* data)
{
    if (!data)
        return QByteArray();
    // The private type wins; otherwise the first audio or video format in the drag's own order is
    // taken.
    if (data->hasFormat(movieMimeType))
        return data->data(movieMimeType);
    for (const QString& format : data->formats())
        if (format.startsWith(QLatin1String("video/")) || format.startsWith(QLatin1String("audio/")))
            return data->data(format);
    return QByteArray();
}

bool RNMovieViewWell::hasUsableType(const QMimeData* data) const
{
    // Only presence is tested here; takeValue() judges the content on the drop.
    return !droppedPaths(data).isEmpty() || !movieBytes(data).isNull();
}

bool RNMovieViewWell::takeValue(const QMimeData* data)
{
    QByteArray bytes;
    const QStringList paths = droppedPaths(data);
    // Files win over data, and only the first path counts. A file that cannot be read becomes
    // empty bytes, which isMovieData() refuses, so the old movie stays.
    if (!paths.isEmpty())
        bytes = readDroppedFile(paths.first()).value_or(QByteArray());
    else
        bytes = movieBytes(data);
    if (!isMovieData(bytes))
        return false;
    setMovie(bytes);
    return true;
}

// ---- Playing ---------------------------------------------------------------------------------------

void RNMovieViewWell::ensurePlayer()
{
    // Player, audio output and buffer are made together, so a set player_ means buffer_ is set
    // too.
    if (player_)
        return;
    player_ = new QMediaPlayer(this);
    audio_ = new QAudioOutput(this);
    player_->setAudioOutput(audio_);
    player_->setVideoOutput(video_);
    buffer_ = new QBuffer(this);
    buffer_->setData(movie_);
    connect(player_, &QMediaPlayer::durationChanged, slider_, [this](qint64 ms) { slider_->setRange(0, int(ms)); });
    connect(player_, &QMediaPlayer::positionChanged, slider_, [this](qint64 ms) {
        // While the user holds the handle, playback must not pull it away.
        if (!slider_->isSliderDown())
            slider_->setValue(int(ms));
    });
    connect(player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        playButton_->setText(state == QMediaPlayer::PlayingState ? QStringLiteral("Pause") : QStringLiteral("Play"));
    });
}

bool RNMovieViewWell::isPlaying() const
{
    return player_ && player_->playbackState() == QMediaPlayer::PlayingState;
}

void RNMovieViewWell::play()
{
    if (movie_.isEmpty())
        return;
    ensurePlayer();
    // After a pause the buffer is still the source, so this is skipped and playback goes on from
    // where it stood.
    if (player_->sourceDevice() != buffer_) {
        buffer_->close();
        buffer_->setData(movie_);
        buffer_->open(QIODevice::ReadOnly);
        player_->setSourceDevice(buffer_, QUrl(QStringLiteral("movie")));
    }
    player_->play();
}

void RNMovieViewWell::pause()
{
    if (player_)
        player_->pause();
}

bool RNMovieViewWell::event(QEvent* event)
{
    // Leaving the window (a new parent, or hidden with it) pauses the movie.
    if (event->type() == QEvent::ParentAboutToChange || event->type() == QEvent::Hide)
        pause();
    return RNFileWell::event(event);
}

void RNMovieViewWell::setControllerVisible(bool visible)
{
    controllerVisible_ = visible;
    playButton_->setVisible(visible);
    slider_->setVisible(visible);
    layoutChildren();
}

void RNMovieViewWell::setPreservesAspectRatio(bool preserves)
{
    preservesAspectRatio_ = preserves;
    video_->setAspectRatioMode(preserves ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
}

void RNMovieViewWell::layoutChildren()
{
    const int w = width(), h = height();
    if (!controllerVisible_) {
        video_->setGeometry(0, 0, w, h);
    } else if (h < kBarHeight) {
        // Too low for a picture: the controller fills the well.
        video_->setGeometry(0, 0, w, 0);
        playButton_->setGeometry(0, 0, 44, h);
        slider_->setGeometry(48, 0, qMax(0, w - 50), h);
    } else {
        // In a well of 200 by 100 the picture gets the top 76, the button sits at y 78 with height
        // 20, and the slider runs from x 70 to 194.
        video_->setGeometry(0, 0, w, qMax(0, h - kBarHeight));
        playButton_->setGeometry(4, h - kBarHeight + 2, 60, kBarHeight - 4);
        slider_->setGeometry(70, h - kBarHeight + 2, qMax(0, w - 76), kBarHeight - 4);
    }
    overlay_->setGeometry(0, 0, w, h);
    overlay_->raise();
}

void RNMovieViewWell::resizeEvent(QResizeEvent* event)
{
    RNFileWell::resizeEvent(event);
    layoutChildren();
}

void RNMovieViewWell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!movie_.isEmpty() && !video_->isVisible()) {
        // A sound: its kind in the middle of the well.
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(0, 0, 0, -kBarHeight), Qt::AlignCenter, mimeTypeForMovie(movie_));
    }
}
