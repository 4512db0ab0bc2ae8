#pragma once
// Display text with attributes: the characters and a record of text attributes (font, colour
// and the like, as a field's "Text Attributes" holds them). Views apply the attributes they
// know when they draw the text.

#include "platform/KTDict.h"

#include <QMetaType>
#include <QString>

class KTAttributedString {
public:
    KTAttributedString() = default;
    explicit KTAttributedString(const QString& string, const KTDict& attributes = KTDict());

    QString string() const { return string_; }
    // The attributes; a null record when the text has none.
    KTDict attributes() const { return attributes_; }
    bool hasAttributes() const { return !attributes_.isNull() && !attributes_.isEmpty(); }

    bool operator==(const KTAttributedString& other) const;

private:
    QString string_;
    KTDict attributes_;
};

Q_DECLARE_METATYPE(KTAttributedString)
