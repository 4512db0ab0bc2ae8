#pragma once
// The common part of the drop wells (image, movie, attachment, file path): a control that takes
// one value from a drag, shows a dashed rounded square with moving dashes while a drag it
// accepts is over it, and tells its owner (the outlet t1, not owned) with forceAction: once a
// dropped value is set.
//
// The drag steps are public so that owners and tests can drive them with plain mime data; the
// Qt drag events call them. A drop the well cannot use answers false and keeps the old value.
// Files named by a drag are outside input: they are read only up to maxDroppedFileBytes, and
// images are decoded with an allocation limit.

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <optional>

class QMimeData;
class QPainter;

class RNFileWell : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QObject* t1 READ t1 WRITE setT1)
    Q_PROPERTY(bool editable READ isEditable WRITE setEditable)
public:
    // The moving dashes: the phase starts at startPhase + phaseDiff, grows by 2 each frame and
    // wraps at phaseMax + phaseDiff; fps frames a second.
    static constexpr float startPhase = 0.0f, phaseDiff = 3.0f, phaseMax = 19.0f, fps = 40.0f;
    // Larger files are refused by every well.
    static constexpr qint64 maxDroppedFileBytes = qint64(512) << 20;
    // Decoded images may take at most this many megabytes.
    static constexpr int imageAllocationLimitMB = 1024;

    explicit RNFileWell(QWidget* parent = nullptr);
    ~RNFileWell() override;

    QObject* t1() const { return t1_; }
    void setT1(QObject* t1) { t1_ = t1; }
    bool isEditable() const { return editable_; }
    bool editable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    float phase() const { return phase_; }
    bool isAnimating() const { return animating_; }
    bool isDragging() const { return dragging_; }

    void startAnimation();
    void animateFrame();
    void stopAnimation();

    // The drag actions the well offers (copy, link, or any for the image well).
    virtual Qt::DropActions wellOperations() const { return Qt::CopyAction; }
    // Whether the well would take a drag offering these actions and this data.
    bool acceptsDrag(Qt::DropActions offered, const QMimeData* data) const;
    // The drag entered (true when the well takes it: dragging and the dashes start).
    bool draggingEntered(Qt::DropActions offered, const QMimeData* data);
    void draggingExited();
    // Takes the value from the data; false (old value kept, dashes stopped) when it cannot.
    bool performDragOperation(const QMimeData* data);
    // Ends an accepted drop: the dashes stop and t1 hears forceAction: with the well.
    void concludeDragOperation();

    // The value as a variant (an image, movie bytes, a file value or a path).
    virtual QVariant objectValue() const = 0;
    virtual void setObjectValue(const QVariant& value) = 0;

    // The 80 x 80 outline square, centred in a well of that size.
    static QRectF outlineRect(const QSizeF& size);
    // Strokes the outline at a dash phase.
    static void drawOutline(QPainter& painter, const QSizeF& size, float phase);

    // Reading outside files: nothing for a missing, unreadable or too large file.
    static std::optional<QByteArray> readDroppedFile(const QString& path);
    // An image from bytes or a file, decoded within the allocation limit; null when none.
    static QImage imageFromData(const QByteArray& bytes);
    static QImage imageFromFile(const QString& path);
    // The local files a drag names, in order.
    static QStringList droppedPaths(const QMimeData* data);

signals:
    void valueChanged();

protected:
    // Whether the data holds something of a kind the well takes (before the drop).
    virtual bool hasUsableType(const QMimeData* data) const = 0;
    // Sets the value from the data; false when no value can be made (the old one stays).
    virtual bool takeValue(const QMimeData* data) = 0;

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QObject> t1_;
    float phase_ = startPhase + phaseDiff;
    bool animating_ = false;
    bool editable_ = true;
    bool dragging_ = false;
};
