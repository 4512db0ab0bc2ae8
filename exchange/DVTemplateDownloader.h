#pragma once
// What is left of the older template system's downloader: the welcome window asks it for the
// older catalogue (a kind of template to its names), which is always empty now, and its
// download by name does nothing. Templates come from the template service through
// KTTemplateDownloader.

#include "platform/KTDict.h"

#include <QString>

class QObject;

class DVTemplateDownloader {
public:
    // A new, empty, changeable catalogue, every time (as DVTemplateController::templates()).
    static KTDict templates();
    // Does nothing.
    static void downloadTemplateNamed(const QString& name, const QString& catagory, QObject* delegate);
};
