#pragma once
// How a shape's formatted title (runs of fonts, sizes, colours) is shown. Such a title comes from
// outside (a stored form, a template, a form's controls pasted): what Qt's layout and drawing
// take for it is measured first in the reader process (KTTextReadJob), laid out as a title (one
// line for each paragraph, centred) in the shape's font. Only a title laid out and drawn there
// within the title budget is laid out here, on the window's thread, and drawn in its formatting;
// one that took longer is drawn from the picture the reader made of it; one taller than a layout
// holds, past the bounds, not done by the deadline or not read is shown as its plain characters,
// and word() says why. Until the reader has answered, the title shows as its plain characters.
//
// Titles alike (characters, runs and the shape's font) share one: the copies of a shape, the
// designer's undo and a form of many alike shapes try the title once.

#include "platform/KTAttributedString.h"

#include <QFont>
#include <QImage>
#include <QObject>
#include <memory>

class KTTextReadJob;
class QPainter;
class QTextDocument;

class FDShapeTitle : public QObject {
    Q_OBJECT
public:
    enum class Shown {
        Reading,    // not measured yet: plain characters meanwhile
        Formatted,  // laid out here
        Picture,    // drawn from the reader's picture
        Plain,      // plain characters, with a word
    };

    // The shown title of a formatted title in the shape's font (shared by titles alike).
    static std::shared_ptr<FDShapeTitle> of(const KTAttributedString& title, const QFont& font);
    ~FDShapeTitle() override;

    const QFont& font() const { return font_; }
    // Starts the reader, once (at the first showing).
    void read();
    Shown shown() const { return shown_; }
    // Formatted or Picture: draws the title in a room of that size, centred, or from its top-left
    // corner on a side where the room is smaller than the title.
    void draw(QPainter& painter, const QSizeF& room, const QColor& text) const;
    // Plain: why the title is shown as its plain characters.
    QString word() const { return word_; }

    // The most milliseconds of the reader's processor time for laying out and drawing a title
    // that is then laid out here (25 by default; more in the sanitizer build).
    static int budget();
    static void setBudget(int milliseconds);
    // Titles kept for reuse (tests).
    static void forgetAll();

signals:
    void changed();

private:
    FDShapeTitle(const KTAttributedString& title, const QFont& font, const QByteArray& archived);
    void tried();

    KTAttributedString title_;
    QFont font_;
    QByteArray archived_;
    std::unique_ptr<KTTextReadJob> job_;
    Shown shown_ = Shown::Reading;
    std::unique_ptr<QTextDocument> document_;
    QImage picture_;
    QSizeF size_;
    QString word_;
};
