#pragma once
// The document controller that the welcome window's New button talks to: a new document, then
// the welcome window closes. It never becomes the shared controller; documents are always made
// by the shared KTDocumentController.

#include "platform/KTDocumentControllerBase.h"

class DVDocumentController : public KTDocumentControllerBase {
    Q_OBJECT
public:
    explicit DVDocumentController(QObject* parent = nullptr);
    KTDocumentBase* newDocument() override;
};
