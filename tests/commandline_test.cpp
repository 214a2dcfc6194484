// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's command line: --help and --version answered and the game's options refused
// without a window, Qt's own options let through to Qt. The real program is run with no
// display it could open: had it started Qt first, it would abort instead of answering.
#include "commandline.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QTest>

using namespace lork;

// Tests the command line at two levels: readsTheArguments calls readCommandLine directly on a
// table of argument lists, while the other two tests start the built program through runGame and
// check its exit code and output. Each slot ending in _data fills the table that its namesake
// fetches by column name, so the names and types must match in both. The tests share no state, and
// each program run gets an environment of its own.
class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void readsTheArguments_data();
    void readsTheArguments();
    void programAnswersWithNoDisplay_data();
    void programAnswersWithNoDisplay();
    void refusalIsInTheTerminalsEncoding();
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
Run runGame(const QStringList &arguments, const QString &locale = QStringLiteral("C.UTF-8"))
{
    // Starts from the full environment, so that whatever else the program needs to run is kept,
    // and takes out only what would offer a display or another language.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "LANG", "LANGUAGE", "LC_ALL"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // LC_ALL overrides LANG and the other LC_ variables, so this one setting decides the program's
    // encoding.
    environment.insert(QStringLiteral("LC_ALL"), locale);
    QProcess game;
    game.setProcessEnvironment(environment);
    game.start(QStringLiteral(LORK_GAME), arguments);
    Run run;
    // Also false when the program could not be started. After kill() the second wait lets the
    // process end before the QProcess is destroyed.
    if (!game.waitForFinished(30000)) {
        game.kill();
        game.waitForFinished();
        return run;
    }
    // The exit code means something only after a normal exit, so callers look at crashed first.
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
}

void CommandLineTest::programAnswersWithNoDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(bool, outContinues);
    QFETCH(QByteArray, err);

    const Run run = runGame(arguments);
    QVERIFY2(!run.crashed, run.err.constData());
    QCOMPARE(run.status, status);
    // The size check demands that something follows the first line; startsWith alone would accept
    // a help text cut off after it.
    if (outContinues)
        QVERIFY2(run.out.startsWith(out) && run.out.size() > out.size(), run.out.constData());
    else
        QCOMPARE(run.out, out);
    // Compared whole, so even a stray warning on standard error fails a run that should be silent
    // there.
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

// Runs the tests under a QCoreApplication, so the test program needs no display either.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "commandline_test.moc"
