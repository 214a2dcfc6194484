// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "launchererror.h"

#include "fittingbox.h"
#include "fonts.h"
#include "form1.h"
#include "systemfile.h"

#include <QMessageBox>

namespace lork {

bool showLauncherError(const QString &reason)
{
    if (reason.isEmpty())
        return false;
    // The reason names a folder, whose name may hold anything a file name may.
    FittingBox box(QMessageBox::Warning, kProgramTitle, QString(), QMessageBox::Ok);
    box.setFont(captionFont());
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(reason));
    box.exec();
    return true;
}

} // namespace lork
