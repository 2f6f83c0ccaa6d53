#pragma once

#include <QString>
#include <QStringList>

namespace vesk {

// The Excellon files and drill reports in directory (not below it) that this
// tool wrote, by their first lines: the ones a wash may take. A .drl or .drr
// that another program wrote is never among them.
QStringList ownDrillOutputsIn(const QString &directory);

} // namespace vesk
