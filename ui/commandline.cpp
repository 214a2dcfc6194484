// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include "systemfile.h"

#include <algorithm>

namespace lork {

namespace {

// Ends in a newline, so the paragraph about the player's folder, which opens with a newline of its
// own, follows after one blank line.
const QString kHelp = QStringLiteral(
    "Использование: lork [--help | --version]\n"
    "\n"
    "Лорк — головоломка: замок из шестнадцати ручек на поле четыре на четыре. Щелчок по\n"
    "ручке поворачивает все ручки её столбца и её строки; замок открывается, когда все\n"
    "ручки смотрят в одну сторону.\n"
    "\n"
    "Игра идёт в папке, в которой её запустили: картинки ручек она берёт из папки pict в\n"
    "ней, а замок между ходами хранит там же, в файле pict/code.dat.\n"
    "\n"
    "  -h, --help     показать эту справку и выйти\n"
    "      --version  показать версию и выйти\n");

// Qt's own options (QCoreApplication's, QGuiApplication's with the X11 ones, and
// QApplication's), which Qt takes out of the command line itself. Each either takes the
// next argument as its value or stands alone; "-style=fusion" carries its value in it.
const QStringList kQtOptionsWithValue = {
    QStringLiteral("-platform"), QStringLiteral("-platformpluginpath"),
    QStringLiteral("-platformtheme"), QStringLiteral("-plugin"),
    QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowtitle"),
    QStringLiteral("-qwindowicon"), QStringLiteral("-geometry"), QStringLiteral("-title"),
    QStringLiteral("-icon"), QStringLiteral("-display"), QStringLiteral("-name"),
    QStringLiteral("-visual"), QStringLiteral("-session"), QStringLiteral("-style"),
    QStringLiteral("-stylesheet"), QStringLiteral("-qmljsdebugger"),
};
const QStringList kQtOptionsAlone = {
    QStringLiteral("-reverse"), QStringLiteral("-nograb"), QStringLiteral("-dograb"),
    QStringLiteral("-testability"), QStringLiteral("-widgetcount"), QStringLiteral("-qdevel"),
    QStringLiteral("-qdebug"),
};
// Matched as prefixes, equals sign included: "-style=fusion" passes and "-styles=fusion" does not.
// "-stylesheet=" needs its own entry, since "-style=" is no prefix of it.
const QStringList kQtOptionsJoined = {
    QStringLiteral("-style="), QStringLiteral("-stylesheet="), QStringLiteral("-qmljsdebugger="),
};

// Puts what between the program's name and the pointer to the help. A "%1" typed by the player
// inside what stays as it is, because arg() does not scan the text it has just put in.
CommandLine refusal(const QString &what)
{
    return {CommandLineAction::Refuse,
            QStringLiteral("lork: %1\nСправка: lork --help\n").arg(what), kUsageExitStatus};
}

} // namespace

// Reads the arguments once from left to right, and the first one that settles the matter ends the
// reading: "--version --help" tells the version, while "--bogus --help" is refused.
CommandLine readCommandLine(const QStringList &arguments, const QString &playerFolder)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            if (playerFolder.isEmpty())
                return {CommandLineAction::Tell, kHelp, 0};
            // arg() binds to the added paragraph alone, before the joining, so kHelp is never
            // searched for place markers.
            return {CommandLineAction::Tell,
                    kHelp
                        + QStringLiteral("\nИз меню и командой lork игра запускается в папке\n"
                                         "%1, у каждого игрока своей.\n")
                              .arg(displayText(playerFolder)),
                    0};
        }
        if (argument == QLatin1String("--version"))
            return {CommandLineAction::Tell, QStringLiteral("lork " LORK_VERSION "\n"), 0};
        // An empty argument has no dash in front and is refused here too. "-" and "--" are named
        // apart because they would otherwise be reported as unknown options.
        if (!argument.startsWith(u'-') || argument == QLatin1String("-")
            || argument == QLatin1String("--")) {
            return refusal(QStringLiteral("лишний аргумент «%1»: игра не берёт ни файлов, ни папок")
                               .arg(displayText(argument)));
        }
        // Qt reads its options with one dash or two.
        const QString qtForm = argument.startsWith(QLatin1String("--")) ? argument.mid(1) : argument;
        if (kQtOptionsAlone.contains(qtForm))
            continue;
        if (kQtOptionsWithValue.contains(qtForm)) {
            // With "-platform" as the sole argument, i is 0 and the size is 1, so there is no
            // value left to take.
            if (i + 1 == arguments.size())
                return refusal(QStringLiteral("у параметра «%1» нет значения").arg(displayText(argument)));
            // The value is stepped over unread, whatever it looks like: in "-title --help" the
            // second word is the title, and no help is shown.
            ++i;
            continue;
        }
        if (std::any_of(kQtOptionsJoined.begin(), kQtOptionsJoined.end(),
                        [&](const QString &joined) { return qtForm.startsWith(joined); })) {
            continue;
        }
        // Quotes the argument as typed, with both its dashes, and not qtForm.
        return refusal(QStringLiteral("неизвестный параметр «%1»").arg(displayText(argument)));
    }
    // Nothing but Qt's options, or no arguments at all: the defaults of CommandLine mean Play,
    // with no text and status 0.
    return {};
}

} // namespace lork
