#pragma once
// A report's page setup: paper size, orientation and margins, in points. A report record keeps
// its own under "Print Info" (a dictionary); a report without one uses the application-wide
// default, which is US Letter portrait with 72-point side and 90-point top and bottom margins.

#include "platform/KTDict.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QSizeF>

class DVReportPageSetup {
public:
    QSizeF paperSize{612.0, 792.0};  // as the paper lies (landscape swaps the sides)
    QMarginsF margins{72.0, 90.0, 72.0, 90.0};

    QSizeF contentSize() const;

    // The application-wide default page setup; resetDefault() replaces it with a fresh one.
    static DVReportPageSetup& applicationDefault();
    static void resetDefault();

    // Stored form under a report's "Print Info". fromDict answers the default for a missing or
    // unusable record (sizes out of range, margins that leave no room).
    KTDict toDict() const;
    static DVReportPageSetup fromDict(const KTDict& dict, bool* valid = nullptr);
    static DVReportPageSetup fromVariant(const QVariant& value, bool* valid = nullptr);

    QPageLayout pageLayout() const;
    static DVReportPageSetup fromPageLayout(const QPageLayout& layout);

    bool operator==(const DVReportPageSetup& other) const = default;
};
