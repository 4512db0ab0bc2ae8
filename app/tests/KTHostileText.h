#pragma once
// Random text of the shapes that cost Qt's HTML reader and text layout the most, from a seed: nested
// HTML (tables with wide spans, lists of many items, paragraphs, pictures with their sizes) under a
// style sheet (descendant, child, class-chain, attribute and structural selectors; sizes, margins,
// paddings and line heights from nothing to past what a layout holds), its characters drawn from
// plain words, long words, isolates and embeddings, letters of alternating directions and scripts,
// long trains of combining marks, tabs and the report language's formulas. The same characters come
// as plain text and as a title in runs of fonts.
//
// A shape is a tree whose parts say how often they repeat, so that a shape of megabytes is written
// short (describe()) and shrinks a part at a time (smaller()) to the least that is still slow.

#include "platform/KTAttributedString.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class KTHostileText {
public:
    enum class Size {
        Small,  // a few thousand characters: for the tests' short walk
        Full,   // up to a few million
    };

    // The parts of a shape.
    struct Node {
        QString tag;                                      // empty for text
        QList<std::pair<QString, QString>> attributes;
        QList<Node> children;
        int repeat = 1;                                   // written so many times in a row
        QString unit;                                     // text: the unit ...
        int count = 0;                                    // ... so many times
    };
    struct Rule {
        QString selector;
        QStringList declarations;
    };

    KTHostileText(quint64 seed, Size size);

    quint64 seed() const { return seed_; }
    // The text as an HTML document with its style sheet.
    QString html() const;
    // Its characters as plain text: the text leaves in order, a line for each block.
    QString plain() const;
    // Its characters as a title in runs of fonts, sizes and colours.
    KTAttributedString title() const;
    // The shape written short: a part repeated n times as "×n", text as its unit and count.
    QString describe() const;
    // The shapes one step smaller: each leaves a part out, halves a count or takes a part's
    // children in its place.
    QList<KTHostileText> smaller() const;

private:
    KTHostileText() = default;

    static void writeHtml(const Node& node, QString* out);
    static void writePlain(const Node& node, QString* out);
    static void writeShort(const Node& node, QString* out);
    static int partCount(const Node& node);
    // The variants of the tree where part `index` (counted in writing order) is changed.
    static bool changePart(Node* node, int* index, int how);

    quint64 seed_ = 0;
    Node body_;
    QList<Rule> rules_;
};
