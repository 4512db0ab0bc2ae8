#include "core/document/MyDocument.h"

MyDocument::MyDocument(QObject* parent)
    : QObject(parent)
{
}

MyDocument::~MyDocument() = default;

KTDict MyDocument::relationships()
{
    if (relationships_.isNull())
        relationships_ = KTDict::make();
    return relationships_;
}

void MyDocument::setChanged(bool changed)
{
    const bool was = edited_;
    edited_ = changed;
    if (was != changed)
        emit editedChanged(changed);
}
