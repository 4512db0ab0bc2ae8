#include "platform/KTAttributedString.h"

KTAttributedString::KTAttributedString(const QString& string, const KTDict& attributes)
    : string_(string)
    , attributes_(attributes)
{
}

bool KTAttributedString::operator==(const KTAttributedString& other) const
{
    return string_ == other.string_ && attributes_ == other.attributes_;
}
