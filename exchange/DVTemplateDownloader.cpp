/*
 * Answers requests for older templates with a fresh empty catalogue and no download.
 */
#include "exchange/DVTemplateDownloader.h"

KTDict DVTemplateDownloader::templates() { return KTDict::make(); }

void DVTemplateDownloader::downloadTemplateNamed(const QString&, const QString&, QObject*) {}
