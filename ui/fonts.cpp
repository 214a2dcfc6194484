// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "fonts.h"

#include <QString>
#include <QStringList>

namespace lork {

QFont captionFont()
{
    // Captions are sized for a compact sans that has Cyrillic letters: Liberation Sans on
    // Linux, and on Windows Arial, whose letters Liberation Sans was drawn to match in
    // width. Where the system has only a wider one, a caption that would not fit its place
    // is set smaller.
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(11);
    return font;
}

QFont titleFont()
{
    // 13.5 points at 96 dots per inch, in pixels like every other caption, so that no dpi
    // setting makes the title outgrow its place. Windows has MS Sans Serif at this size.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans")});
    font.setPixelSize(18);
    font.setBold(true);
    return font;
}

} // namespace lork
