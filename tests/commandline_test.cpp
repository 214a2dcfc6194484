// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's command line: --help and --version answered and the game's options refused
// without a window, Qt's own options let through to Qt. The real program is run with no
// display it could open: had it started Qt first, it would abort instead of answering.
#include "commandline.h"
#include "systemconsole.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QTest>

#include <clocale>

using namespace lork;

class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void readsTheArguments_data();
    void readsTheArguments();
    void programAnswersWithNoDisplay_data();
    void programAnswersWithNoDisplay();
    void refusalIsInTheTerminalsEncoding();
    void helpNamesThePlayersFolder();
    void launchersWordsAreReadInTheLocalesEncoding_data();
    void launchersWordsAreReadInTheLocalesEncoding();
    void lostAnswerIsAFailure_data();
    void lostAnswerIsAFailure();
};

void CommandLineTest::readsTheArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLineAction>("action");
    QTest::addColumn<int>("status");
    // A piece the text must contain, not the whole of it. Empty means that the text itself must be
    // empty.
    QTest::addColumn<QString>("says");

    const auto play = CommandLineAction::Play;
    const auto tell = CommandLineAction::Tell;
    const auto refuse = CommandLineAction::Refuse;
    QTest::newRow("nothing") << QStringList() << play << 0 << QString();
    QTest::newRow("help") << QStringList{"--help"} << tell << 0 << "Использование: lork";
    QTest::newRow("short help") << QStringList{"-h"} << tell << 0 << "pict/code.dat";
    QTest::newRow("version") << QStringList{"--version"} << tell << 0 << "lork 1.0\n";
    // "fusion" has to be consumed as the value of -style. Read on its own it would be refused as
    // an extra argument before --help was reached.
    QTest::newRow("help after a Qt option")
        << QStringList{"-style", "fusion", "--help"} << tell << 0 << "Использование: lork";
    // Covers the spellings together: one dash or two, a value in the next argument or joined with
    // "=", and -reverse, which takes no value.
    QTest::newRow("Qt's options") << QStringList{"-platform", "offscreen", "--style", "fusion",
                                                 "-reverse", "-stylesheet=a.qss", "-display", ":1"}
                                  << play << 0 << QString();
    // --version stands where the title's value belongs, so it is swallowed as that value and the
    // game plays.
    QTest::newRow("a Qt option's value is not an option")
        << QStringList{"-qwindowtitle", "--version"} << play << 0 << QString();
    QTest::newRow("unknown option") << QStringList{"--fullscreen"} << refuse << 2
                                    << "lork: неизвестный параметр «--fullscreen»";
    // The first argument that settles the matter wins: -x is refused although --help follows it.
    QTest::newRow("unknown before help") << QStringList{"-x", "--help"} << refuse << 2
                                         << "неизвестный параметр «-x»";
    QTest::newRow("single-dash version") << QStringList{"-version"} << refuse << 2
                                         << "неизвестный параметр «-version»";
    QTest::newRow("a file") << QStringList{"pict/code.dat"} << refuse << 2
                            << "лишний аргумент «pict/code.dat»";
    QTest::newRow("end of options") << QStringList{"--"} << refuse << 2 << "лишний аргумент «--»";
    QTest::newRow("Qt option without its value") << QStringList{"-platform"} << refuse << 2
                                                 << "у параметра «-platform» нет значения";
    // What would turn the terminal's line or text around is written as its code.
    QTest::newRow("reversing character")
        << QStringList{QStringLiteral("--a\u202Eb\nc")} << refuse << 2
        << QStringLiteral("«--a\\x{202E}b\\x{000A}c»");
}

void CommandLineTest::readsTheArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLineAction, action);
    QFETCH(int, status);
    QFETCH(QString, says);

    const CommandLine line = readCommandLine(arguments);
    QCOMPARE(line.action, action);
    QCOMPARE(line.exitStatus, status);
    // Every string contains the empty one, so contains() would pass on any text here; the empty
    // case needs its own check.
    if (says.isEmpty())
        QVERIFY(line.text.isEmpty());
    else
        QVERIFY2(line.text.contains(says), qPrintable(line.text));
    if (action == CommandLineAction::Refuse)
        QVERIFY(line.text.endsWith(QStringLiteral("Справка: lork --help\n")));
}

namespace {

struct Run {
    // Stays -1 when the program did not start or finish in time. Since crashed is false then too,
    // it is the comparison of the status that fails the test.
    int status = -1;
    QByteArray out;
    QByteArray err;
    bool crashed = false;
};

// The game with no display to open: no X server, no Wayland, and a platform that cannot
// start here, so that any window it tried to make would end it at once.
Run runGame(const QStringList &arguments, const QString &locale = QStringLiteral("C.UTF-8"),
            const QString &outputFile = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "LANG", "LANGUAGE", "LC_ALL"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("LC_ALL"), locale);
    QProcess game;
    game.setProcessEnvironment(environment);
    if (!outputFile.isEmpty())
        game.setStandardOutputFile(outputFile);
    game.start(QStringLiteral(LORK_GAME), arguments);
    Run run;
    if (!game.waitForFinished(30000)) {
        game.kill();
        game.waitForFinished();
        return run;
    }
    run.crashed = game.exitStatus() != QProcess::NormalExit;
    run.status = game.exitCode();
    run.out = game.readAllStandardOutput();
    run.err = game.readAllStandardError();
    return run;
}

} // namespace

void CommandLineTest::programAnswersWithNoDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<bool>("outContinues"); // out is only the output's first line
    QTest::addColumn<QByteArray>("err");

    QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("lork 1.0\n")
                             << false << QByteArray();
    QTest::newRow("help") << QStringList{"--help"} << 0
                          << QStringLiteral("Использование: lork [--help | --version]\n").toUtf8()
                          << true << QByteArray();
    QTest::newRow("unknown option")
        << QStringList{"--fullscreen"} << 2 << QByteArray() << false
        << QStringLiteral("lork: неизвестный параметр «--fullscreen»\nСправка: lork --help\n").toUtf8();
    // Asked to play where no window can open: said in Russian, a failure, no crash.
    const QByteArray noScreen = QStringLiteral(
        "lork: игре негде открыть окно: нет экрана, к которому можно подключиться (ни DISPLAY, "
        "ни WAYLAND_DISPLAY не ведут к работающему экрану, или его платформа не "
        "запускается)\n").toUtf8();
    QTest::newRow("play") << QStringList() << 1 << QByteArray() << false << noScreen;
    QTest::newRow("help as a Qt option's value")
        << QStringList{"-style", "--help"} << 1 << QByteArray() << false << noScreen;
}

void CommandLineTest::programAnswersWithNoDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(bool, outContinues);
    QFETCH(QByteArray, err);

    // Windows always has its screen, and Qt there shows a platform that cannot start in a
    // box of its own before the game hears of it.
    if (err.startsWith("lork: игре негде") && QSysInfo::kernelType() != QLatin1String("linux"))
        QSKIP("only Linux can be without a display");
    const Run run = runGame(arguments);
    QVERIFY2(!run.crashed, run.err.constData());
    QCOMPARE(run.status, status);
    if (outContinues)
        QVERIFY2(run.out.startsWith(out) && run.out.size() > out.size(), run.out.constData());
    else
        QCOMPARE(run.out, out);
    QCOMPARE(run.err, err);
}

void CommandLineTest::refusalIsInTheTerminalsEncoding()
{
    // A terminal in KOI8-R reads the Russian words in KOI8-R, not as UTF-8 bytes.
    if (QSysInfo::kernelType() != QLatin1String("linux"))
        QSKIP("only a POSIX terminal has a locale's encoding; Windows' console takes UTF-16");
    QProcess locales;
    locales.start(QStringLiteral("locale"), {QStringLiteral("-a")});
    // The list spells the codeset "koi8r", while the locale is requested below as "KOI8-R". A
    // missing locale command skips the test as well.
    if (!locales.waitForFinished() || !locales.readAllStandardOutput().contains("ru_RU.koi8r"))
        QSKIP("the ru_RU.KOI8-R locale is not installed here");
    const Run run = runGame({QStringLiteral("--fullscreen")}, QStringLiteral("ru_RU.KOI8-R"));
    QCOMPARE(run.status, 2);
    // One byte for each Russian letter, where UTF-8 would take two. The comparison stops before
    // the quotation marks, which KOI8-R has no byte for. A failure prints the output in hex, since
    // the raw bytes would not be readable as UTF-8.
    QVERIFY2(run.err.startsWith("lork: \xce\xc5\xc9\xda\xd7\xc5\xd3\xd4\xce\xd9\xca "
                                "\xd0\xc1\xd2\xc1\xcd\xc5\xd4\xd2"),
             run.err.toHex(' ').constData());
}

void CommandLineTest::helpNamesThePlayersFolder()
{
    const QString folder = QStringLiteral("/home/игрок/.local/state/lork");
    const CommandLine line = readCommandLine({QStringLiteral("--help")}, folder);
    QCOMPARE(line.action, CommandLineAction::Tell);
    QVERIFY2(line.text.startsWith(readCommandLine({QStringLiteral("--help")}).text)
                 && line.text.endsWith(QStringLiteral("в папке\n%1, у каждого игрока своей.\n").arg(folder)),
             qPrintable(line.text));
}

void CommandLineTest::launchersWordsAreReadInTheLocalesEncoding_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("bytes");
    // "Игре негде играть" in each encoding.
    QTest::newRow("UTF-8") << QByteArray("C.UTF-8")
                           << QStringLiteral("Игре негде играть").toUtf8();
    QTest::newRow("KOI8-R") << QByteArray("ru_RU.KOI8-R")
                            << QByteArray("\xe9\xc7\xd2\xc5 \xce\xc5\xc7\xc4\xc5 "
                                          "\xc9\xc7\xd2\xc1\xd4\xd8");
    QTest::newRow("CP1251") << QByteArray("ru_RU.CP1251")
                            << QByteArray("\xc8\xe3\xf0\xe5 \xed\xe5\xe3\xe4\xe5 "
                                          "\xe8\xe3\xf0\xe0\xf2\xfc");
}

void CommandLineTest::launchersWordsAreReadInTheLocalesEncoding()
{
    // The launcher and the system's tools write in the locale's encoding, which on Linux
    // Qt does not read (it takes UTF-8 there whatever the locale).
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, bytes);
    if (QSysInfo::kernelType() != QLatin1String("linux"))
        QSKIP("only the POSIX launcher hands the game its words");
    const QByteArray before = qgetenv("LC_ALL");
    qputenv("LC_ALL", locale);
    const char *taken = std::setlocale(LC_CTYPE, "");
    const QString read = fromConsoleEncoding(bytes);
    if (before.isEmpty())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", before);
    std::setlocale(LC_CTYPE, "C");
    if (!taken)
        QSKIP("the locale is not installed here");
    QCOMPARE(read, QStringLiteral("Игре негде играть"));
}

void CommandLineTest::lostAnswerIsAFailure_data()
{
    QTest::addColumn<QString>("argument");
    QTest::newRow("help") << QStringLiteral("--help");
    QTest::newRow("version") << QStringLiteral("--version");
}

void CommandLineTest::lostAnswerIsAFailure()
{
    // An output with no room left takes nothing: the answer is lost, and that is said.
    QFETCH(QString, argument);
    if (QSysInfo::kernelType() != QLatin1String("linux"))
        QSKIP("only Linux has /dev/full, an output that is always full");
    const Run run = runGame({argument}, QStringLiteral("C.UTF-8"), QStringLiteral("/dev/full"));
    QVERIFY2(!run.crashed, run.err.constData());
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.startsWith(QStringLiteral("lork: ответ не записан в стандартный вывод: "
                                               "на диске нет места").toUtf8()),
             run.err.constData());
}

// Runs the tests under a QCoreApplication, so the test program needs no display either.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "commandline_test.moc"
