// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Puts the whole process into a locale for one test, so that the system words its errors
// in that language and encoding; the locale the test started in comes back at the end.
#pragma once

#include "mount.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <optional>

class LocaleSwitch
{
public:
    LocaleSwitch()
        : m_old(std::setlocale(LC_ALL, nullptr))
        , m_language(qgetenv("LANGUAGE"))
    {
        // LANGUAGE would choose the messages' language over the locale.
        qunsetenv("LANGUAGE");
    }
    ~LocaleSwitch()
    {
        std::setlocale(LC_ALL, m_old.constData());
        if (!m_language.isNull())
            qputenv("LANGUAGE", m_language);
    }
    LocaleSwitch(const LocaleSwitch &) = delete;
    LocaleSwitch &operator=(const LocaleSwitch &) = delete;

    // Switches to name ("ru_RU.UTF-8", "ru_RU.CP1251"), generating the locale first when it
    // is missing. Says why not when it cannot, or when the system would still speak
    // English there.
    std::optional<QString> use(const QString &name)
    {
        std::setlocale(LC_ALL, "C");
        const QByteArray english = std::strerror(ENOSPC);
        if (!switchTo(name))
            return QStringLiteral("the locale %1 is missing and localedef could not make it "
                                  "(Debian package locales)").arg(name);
        if (!name.startsWith(QLatin1String("C.")) && english == std::strerror(ENOSPC))
            return QStringLiteral("the system's own messages are not installed for %1 (Debian "
                                  "package libc-l10n), so this row would repeat C.UTF-8").arg(name);
        return std::nullopt;
    }

private:
    static bool switchTo(const QString &name)
    {
        if (std::setlocale(LC_ALL, qPrintable(name)))
            return true;
        const QString source = name.section(u'.', 0, 0);
        const QString charmap = name.section(u'.', 1);
        return runProgram(QStringLiteral("localedef"), {"-i", source, "-f", charmap, name})
            && std::setlocale(LC_ALL, qPrintable(name));
    }

    QByteArray m_old;
    QByteArray m_language;
};
